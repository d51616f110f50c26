#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "utilities/logging/error_info.hpp"

namespace kavo::utilities {

// The signed-in user's identity for error reports.
struct ErrorLogUser {
    std::string id;

    std::string toString() const { return "ErrorLogUser(" + id + ")"; }
    friend bool operator==(const ErrorLogUser&, const ErrorLogUser&) = default;
};

enum class CrumbSeverity { fatal, error, warning, info, debug };

// Receives the user and session identity whenever they change.
class IdentitySink {
public:
    virtual ~IdentitySink() = default;
    virtual void applyIdentity(const std::optional<ErrorLogUser>& user) = 0;
    virtual void applySessionId(const std::string& /*sessionId*/) {}
};

// Glue around the error-reporting client: identity sinks, breadcrumbs, network-error test.
class ErrorLogger {
public:
    virtual ~ErrorLogger() = default;

    // The error's runtime type is one of the network-connectivity errors (exact name).
    static bool isNetworkConnectivityError(const ErrorInfo& error);
    static bool isNetworkErrorTypeName(std::string_view name);

    const std::optional<ErrorLogUser>& user() const { return user_; }
    void setUser(std::optional<ErrorLogUser> user);
    const std::optional<std::string>& sessionId() const { return sessionId_; }
    void setSessionId(const std::string& sessionId);

    // Takes the sink and tells it the identity known so far.
    void registerIdentitySink(std::unique_ptr<IdentitySink> sink);

    void dropCrumb(const std::string& category, const std::map<std::string, std::string>& data,
                   const std::string& message, CrumbSeverity severity);

private:
    std::vector<std::unique_ptr<IdentitySink>> sinks_;
    std::optional<ErrorLogUser> user_;
    std::optional<std::string> sessionId_;
};

// The error logger of the error-reporting client; writes identity into the client's scope.
class SentryLogger : public ErrorLogger {
public:
    static SentryLogger& instance();

    SentryLogger();

    // Captures the exception unless reporting is disabled or it is a network error.
    void reportException(const ErrorInfo& error, const std::optional<std::string>& stackTrace);
};

}  // namespace kavo::utilities
