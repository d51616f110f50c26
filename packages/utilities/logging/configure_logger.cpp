#include "utilities/logging/configure_logger.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "utilities/environment/configuration.hpp"
#include "utilities/logging/error_logger.hpp"
#include "utilities/logging/error_report_limiter.hpp"
#include "utilities/logging/error_reporting_client.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/telemetry/telemetry_sender.hpp"

namespace kavo::utilities {

std::string formatConsoleLine(const LogRecord& record) {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(record.time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    long fraction = static_cast<long>(us % 1000000);
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[64];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  fraction);
    std::string line(record.level.name);
    line += ": ";
    line += time;
    line += ": ";
    line += record.message;
    line += ": ";
    if (record.error) line += record.error->description;
    line += ": ";
    if (record.stackTrace) line += *record.stackTrace;
    return line;
}

LogRouter::LogRouter(LogRoutingLevels levels, ErrorReportLimiter& limiter,
                     SentryLogger& errorLogger, TelemetrySender& sender, Console console)
    : levels_(levels),
      limiter_(limiter),
      errorLogger_(errorLogger),
      sender_(sender),
      console_(std::move(console)) {}

void LogRouter::handle(const LogRecord& record) const {
    if (console_) console_(formatConsoleLine(record));

    if (record.level >= levels_.sentry) {
        const bool hasError = record.error.has_value() && record.stackTrace.has_value();
        const bool isNetworkError =
            hasError && ErrorLogger::isNetworkConnectivityError(*record.error);
        const std::string& key = record.error ? record.error->description : record.message;
        if (isNetworkError || limiter_.allow(key)) {
            if (hasError) {
                errorLogger_.reportException(*record.error, record.stackTrace);
            } else {
                captureMessage(record.message, record.level);
            }
        }
    }

    if (record.level >= levels_.telemetry) sender_.addLog(record);
}

void configureLogger(QNetworkAccessManager* client,
                     std::function<std::optional<SessionCookie>()> cookieProvider,
                     std::optional<std::string> directory) {
    static bool configured = false;
    if (configured) return;
    configured = true;

    LogDispatch::setRootLevel(logLevel());
    TelemetrySender::instance().initialize(client, std::move(cookieProvider), std::move(directory));
    auto router = std::make_shared<LogRouter>(
        LogRoutingLevels{sentryLogLevel(), telemetryLogLevel()}, ErrorReportLimiter::instance(),
        SentryLogger::instance(), TelemetrySender::instance(),
        enableConsoleLog() ? LogRouter::Console([](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
        })
                           : LogRouter::Console());
    LogDispatch::addListener([router](const LogRecord& record) { router->handle(record); });
}

}  // namespace kavo::utilities
