#include "utilities/logging/error_logger.hpp"

#include "utilities/environment/configuration.hpp"
#include "utilities/logging/error_reporting_client.hpp"

namespace kavo::utilities {
namespace {

class HubSink final : public IdentitySink {
public:
    void applyIdentity(const std::optional<ErrorLogUser>& user) override {
        ErrorReportingClient::instance().setUser(user ? std::optional(user->id) : std::nullopt,
                                                 "{{auto}}");
    }
    void applySessionId(const std::string& sessionId) override {
        ErrorReportingClient::instance().setTag("kavo.session_id", sessionId);
    }
};

ErrorReportLevel crumbLevel(CrumbSeverity severity) {
    switch (severity) {
        case CrumbSeverity::fatal:
            return ErrorReportLevel::fatal;
        case CrumbSeverity::error:
            return ErrorReportLevel::error;
        case CrumbSeverity::warning:
            return ErrorReportLevel::warning;
        case CrumbSeverity::info:
            return ErrorReportLevel::info;
        case CrumbSeverity::debug:
            return ErrorReportLevel::debug;
    }
    return ErrorReportLevel::debug;
}

}  // namespace

bool ErrorLogger::isNetworkErrorTypeName(std::string_view name) {
    return kavo::utilities::isNetworkErrorTypeName(name);
}

bool ErrorLogger::isNetworkConnectivityError(const ErrorInfo& error) {
    return isNetworkErrorTypeName(error.typeName);
}

void ErrorLogger::setUser(std::optional<ErrorLogUser> user) {
    if (user == user_) return;
    user_ = std::move(user);
    for (const auto& sink : sinks_) sink->applyIdentity(user_);
}

void ErrorLogger::setSessionId(const std::string& sessionId) {
    if (sessionId.empty() || sessionId_ == sessionId) return;
    sessionId_ = sessionId;
    for (const auto& sink : sinks_) sink->applySessionId(sessionId);
}

void ErrorLogger::registerIdentitySink(std::unique_ptr<IdentitySink> sink) {
    if (!sink) return;
    IdentitySink& added = *sink;
    sinks_.push_back(std::move(sink));
    if (sessionId_) added.applySessionId(*sessionId_);
    added.applyIdentity(user_);
}

void ErrorLogger::dropCrumb(const std::string& category,
                            const std::map<std::string, std::string>& data,
                            const std::string& message, CrumbSeverity severity) {
    Breadcrumb crumb;
    crumb.message = message;
    crumb.category = category;
    crumb.data = data;
    crumb.level = crumbLevel(severity);
    ErrorReportingClient::instance().addBreadcrumb(std::move(crumb));
}

SentryLogger& SentryLogger::instance() {
    static SentryLogger logger;
    return logger;
}

SentryLogger::SentryLogger() {
    registerIdentitySink(std::make_unique<HubSink>());
}

void SentryLogger::reportException(const ErrorInfo& error,
                                   const std::optional<std::string>& stackTrace) {
    if (disableSentry() || isNetworkConnectivityError(error)) return;
    ErrorReportingClient::instance().captureException(error, stackTrace);
}

}  // namespace kavo::utilities
