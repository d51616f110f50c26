#include "utilities/telemetry/telemetry.hpp"

#include "utilities/logging/error_report_limiter.hpp"
#include "utilities/telemetry/telemetry_sender.hpp"

namespace kavo::utilities {

Telemetry& Telemetry::instance() {
    static Telemetry telemetry(ErrorReportLimiter::instance(), SentryLogger::instance(),
                               TelemetrySender::instance());
    return telemetry;
}

bool Telemetry::reportException(const ErrorInfo& error,
                                std::optional<std::string> stackTrace) noexcept {
    try {
        if (!ErrorLogger::isNetworkConnectivityError(error) && !limiter_.allow(error.description)) {
            return false;
        }
    } catch (...) {
        return false;
    }
    try {
        errorLogger_.reportException(error, stackTrace);
    } catch (...) {
    }
    try {
        sender_.addException(error, std::move(stackTrace));
    } catch (...) {
    }
    return true;
}

bool Telemetry::reportException(const std::exception& error,
                                std::optional<std::string> stackTrace) noexcept {
    try {
        return reportException(ErrorInfo::from(error), std::move(stackTrace));
    } catch (...) {
        return false;
    }
}

void Telemetry::dropCrumb(const std::string& category, const std::string& message,
                          CrumbSeverity severity,
                          const std::map<std::string, std::string>& data) noexcept {
    try {
        errorLogger_.dropCrumb(category, data, message, severity);
    } catch (...) {
    }
}

}  // namespace kavo::utilities
