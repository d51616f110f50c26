#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utilities/logging/error_info.hpp"
#include "utilities/logging/log_level.hpp"

class QNetworkAccessManager;

namespace kavo::utilities {

// Levels of the error-reporting service, ranked debug 1 to fatal 5.
enum class ErrorReportLevel { debug = 1, info = 2, warning = 3, error = 4, fatal = 5 };

std::string_view errorReportLevelName(ErrorReportLevel level);
// INFO -> info, WARNING -> warning, SEVERE -> error, SHOUT -> fatal, anything else -> debug.
ErrorReportLevel errorReportLevelOf(Level level);

struct ErrorReportException {
    std::string type;
    std::string value;
    std::optional<std::string> stackTrace;
};

struct Breadcrumb {
    std::string message;
    std::string category;
    std::string type = "default";
    std::map<std::string, std::string> data;
    std::chrono::system_clock::time_point timestamp = std::chrono::system_clock::now();
    ErrorReportLevel level = ErrorReportLevel::info;
};

// One event for the error-reporting service (a Sentry-compatible store endpoint).
struct ErrorEvent {
    std::string eventId;
    std::chrono::system_clock::time_point timestamp = std::chrono::system_clock::now();
    std::optional<ErrorReportLevel> level;
    std::optional<std::string> message;
    std::vector<ErrorReportException> exceptions;
    std::string release;
    std::string environment;
    std::optional<std::string> userId;
    std::optional<std::string> userIpAddress;
    std::map<std::string, std::string> tags;
    std::vector<Breadcrumb> breadcrumbs;

    nlohmann::json toJson() const;
};

// Names of the error types that mean the network is down; such errors are never reported.
bool isNetworkErrorTypeName(std::string_view name);

// The event filter: drops everything while disabled, events that are neither an exception
// nor at least error level, and network-connectivity exceptions.
std::optional<ErrorEvent> filterErrorEvent(ErrorEvent event, bool disabled);

// Where finished events go.
class ErrorReportSender {
public:
    virtual ~ErrorReportSender() = default;
    virtual void send(const ErrorEvent& event) = 0;
};

// Posts events to the store endpoint of a key-bearing address
// "scheme://<public key>@host[:port]/<project>". The key travels only in the auth header
// and is never logged.
class HttpErrorReportSender final : public ErrorReportSender {
public:
    // client may be null: a private one is made on first use.
    explicit HttpErrorReportSender(std::string_view endpointAddress,
                                   QNetworkAccessManager* client = nullptr);
    ~HttpErrorReportSender() override;

    bool valid() const { return !storeUrl_.empty(); }
    const std::string& storeUrl() const { return storeUrl_; }
    std::string authHeader() const;

    void send(const ErrorEvent& event) override;

private:
    struct Impl;
    std::string storeUrl_;
    std::string publicKey_;
    std::unique_ptr<Impl> impl_;
};

struct ErrorReportingOptions {
    std::string release;
    std::string environment;
    std::function<std::optional<ErrorEvent>(ErrorEvent)> beforeSend;
    std::size_t maxBreadcrumbs = 100;
};

// The error-reporting client: scope (user, tags, breadcrumbs) and capture. Does nothing
// until init; thread-safe.
class ErrorReportingClient {
public:
    static ErrorReportingClient& instance();

    void init(ErrorReportingOptions options, std::unique_ptr<ErrorReportSender> sender);
    // Back to the state before init.
    void close();
    bool enabled() const;

    void captureException(const ErrorInfo& error, std::optional<std::string> stackTrace);
    void captureMessage(std::string_view message, ErrorReportLevel level);
    void addBreadcrumb(Breadcrumb breadcrumb);

    void setUser(std::optional<std::string> id, std::optional<std::string> ipAddress);
    void setTag(const std::string& key, const std::string& value);

    std::optional<std::string> userId() const;
    std::map<std::string, std::string> tags() const;
    std::vector<Breadcrumb> breadcrumbs() const;

private:
    void capture(ErrorEvent event);

    mutable std::mutex mutex_;
    ErrorReportingOptions options_;
    std::shared_ptr<ErrorReportSender> sender_;
    std::optional<std::string> userId_;
    std::optional<std::string> userIpAddress_;
    std::map<std::string, std::string> tags_;
    std::vector<Breadcrumb> breadcrumbs_;
};

// Starts the error-reporting client with the release, the environment name and the
// endpoint address; stays off when DISABLE_SENTRY is set or no address is configured.
// Answers whether it started.
bool initializeSentry(const std::string& release, const std::string& environment,
                      const std::string& endpointAddress,
                      std::unique_ptr<ErrorReportSender> sender = nullptr);

// Sends a message event at the level mapped from a log level.
void captureMessage(std::string_view message, Level level);

}  // namespace kavo::utilities
