#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>

#include "utilities/logging/error_info.hpp"
#include "utilities/logging/error_logger.hpp"

namespace kavo::utilities {

class ErrorReportLimiter;
class TelemetrySender;

// Entry point for reporting an exception to both the error reporter and telemetry.
// Never throws.
class Telemetry {
public:
    static Telemetry& instance();

    Telemetry(ErrorReportLimiter& limiter, SentryLogger& errorLogger, TelemetrySender& sender)
        : limiter_(limiter), errorLogger_(errorLogger), sender_(sender) {}

    // False when the report limiter refused it. Network-connectivity errors bypass the
    // limiter and go to telemetry only.
    bool reportException(const ErrorInfo& error, std::optional<std::string> stackTrace) noexcept;
    bool reportException(const std::exception& error,
                         std::optional<std::string> stackTrace = std::nullopt) noexcept;

    void dropCrumb(const std::string& category, const std::string& message,
                   CrumbSeverity severity = CrumbSeverity::info,
                   const std::map<std::string, std::string>& data = {}) noexcept;

private:
    ErrorReportLimiter& limiter_;
    SentryLogger& errorLogger_;
    TelemetrySender& sender_;
};

}  // namespace kavo::utilities
