#pragma once

#include <functional>
#include <optional>
#include <string>

#include "utilities/environment/session_cookie.hpp"
#include "utilities/logging/log_level.hpp"

class QNetworkAccessManager;

namespace kavo::utilities {

struct LogRecord;
class ErrorReportLimiter;
class SentryLogger;
class TelemetrySender;

// One console line: level, local time, message, error and stack trace, joined by ": ".
std::string formatConsoleLine(const LogRecord& record);

struct LogRoutingLevels {
    Level sentry = Level::SEVERE;
    Level telemetry = Level::INFO;
};

// Routes each record to the console, the error reporter (within the report limits) and
// the telemetry sender, by level.
class LogRouter {
public:
    using Console = std::function<void(const std::string&)>;

    LogRouter(LogRoutingLevels levels, ErrorReportLimiter& limiter, SentryLogger& errorLogger,
              TelemetrySender& sender, Console console);

    void handle(const LogRecord& record) const;

private:
    LogRoutingLevels levels_;
    ErrorReportLimiter& limiter_;
    SentryLogger& errorLogger_;
    TelemetrySender& sender_;
    Console console_;
};

// Sets the root level from LOG_LEVEL, starts the telemetry sender with the client, the
// cookie provider and the application-support directory, and routes every record.
// Only the first call has an effect.
void configureLogger(QNetworkAccessManager* client,
                     std::function<std::optional<SessionCookie>()> cookieProvider,
                     std::optional<std::string> directory);

}  // namespace kavo::utilities
