#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utilities/environment/session_cookie.hpp"

class QNetworkAccessManager;
class QNetworkReply;

namespace kavo::api {

using JsonHandler = std::function<void(const nlohmann::json&)>;
using ErrorHandler = std::function<void(std::exception_ptr)>;

// HTTP proxy settings from the command line.
struct ProxySettings {
    std::string httpProxy;
    std::string httpsProxy;
    std::vector<std::string> noProxy;
    friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

// "--http-proxy=", "--https-proxy=" and "--no-proxy=" (comma separated); others ignored.
ProxySettings parseProxyArguments(const std::vector<std::string>& arguments);

// The one client of the backend's REST endpoints. Keeps the session cookie in memory and
// sends it only to the origin that issued it. Main thread only.
class WebServiceClient {
public:
    // host: scheme, host and port, no trailing "/"; cookieName: the session cookie's name.
    WebServiceClient(std::string host, std::string cookieName);
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // The app-wide client over WEB_HOST and COOKIE_NAME, made on first use.
    static WebServiceClient& instance();

    // False when no backend host is configured.
    bool initialize();

    const std::string& host() const { return host_; }
    const std::string& cookieName() const { return cookieName_; }
    void addToRequestHeader(const std::string& name, const std::string& value);
    const std::map<std::string, std::string>& requestHeaders() const { return headers_; }

    // The session cookie, when the backend issued one (or a parent handed one over).
    std::optional<utilities::SessionCookie> sessionCookie() const;
    void setSessionToken(const std::string& token);
    void clearSession();

    void configureProxy(ProxySettings settings);
    const ProxySettings& proxy() const { return proxy_; }
    // Open connections are dropped so the next requests look the proxy up again.
    void invalidateProxyCache();
    int proxyInvalidations() const { return proxyInvalidations_; }

    // JSON requests. onJson gets the parsed body of a 2xx answer (null for an empty one);
    // onError an ApiException for other statuses or an HttpException when no answer came.
    void get(const std::string& path, JsonHandler onJson, ErrorHandler onError);
    void post(const std::string& path, const nlohmann::json& body, JsonHandler onJson,
              ErrorHandler onError);

    QNetworkAccessManager& network() const { return *network_; }

private:
    void send(const std::string& method, const std::string& path, const std::string* body,
              JsonHandler onJson, ErrorHandler onError);
    void finish(QNetworkReply* reply, const JsonHandler& onJson, const ErrorHandler& onError);

    std::string host_;
    std::string cookieName_;
    std::optional<std::string> session_;
    std::map<std::string, std::string> headers_;
    ProxySettings proxy_;
    int proxyInvalidations_ = 0;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace kavo::api
