#include "kavo_api/api/web_service_client.hpp"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "kavo_api/api/api_exception.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"

namespace kavo::api {

namespace {

std::optional<std::string> argumentValue(const std::string& argument, std::string_view prefix) {
    if (argument.rfind(prefix, 0) != 0) return std::nullopt;
    return argument.substr(prefix.size());
}

std::vector<std::string> splitCommaList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (!item.empty()) out.push_back(item);
        start = end + 1;
    }
    return out;
}

QNetworkProxy proxyFromText(const std::string& text) {
    QUrl url = QUrl::fromUserInput(QString::fromStdString(text));
    if (!url.isValid() || url.host().isEmpty()) return QNetworkProxy(QNetworkProxy::DefaultProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), static_cast<quint16>(url.port(8080)));
}

// The session token from a Set-Cookie header, when it names our cookie.
std::optional<std::string> sessionFromSetCookie(const QByteArray& header, const std::string& name) {
    for (const QByteArray& line : header.split('\n')) {
        QByteArray pair = line.left(line.indexOf(';')).trimmed();
        int eq = pair.indexOf('=');
        if (eq <= 0 || pair.left(eq).toStdString() != name) continue;
        return pair.mid(eq + 1).toStdString();
    }
    return std::nullopt;
}

}  // namespace

ProxySettings parseProxyArguments(const std::vector<std::string>& arguments) {
    ProxySettings settings;
    for (const auto& argument : arguments) {
        if (auto v = argumentValue(argument, "--http-proxy=")) {
            settings.httpProxy = *v;
        } else if (auto v2 = argumentValue(argument, "--https-proxy=")) {
            settings.httpsProxy = *v2;
        } else if (auto v3 = argumentValue(argument, "--no-proxy=")) {
            settings.noProxy = splitCommaList(*v3);
        }
    }
    return settings;
}

WebServiceClient::WebServiceClient(std::string host, std::string cookieName)
    : host_(std::move(host)),
      cookieName_(std::move(cookieName)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    while (!host_.empty() && host_.back() == '/') host_.pop_back();
}

WebServiceClient::~WebServiceClient() = default;

WebServiceClient& WebServiceClient::instance() {
    static WebServiceClient client(utilities::getVariable("WEB_HOST"), utilities::cookieName());
    return client;
}

bool WebServiceClient::initialize() {
    return QUrl(QString::fromStdString(host_)).isValid() && !host_.empty();
}

void WebServiceClient::addToRequestHeader(const std::string& name, const std::string& value) {
    headers_[name] = value;
}

std::optional<utilities::SessionCookie> WebServiceClient::sessionCookie() const {
    if (!session_) return std::nullopt;
    return utilities::SessionCookie{cookieName_, *session_, host_};
}

void WebServiceClient::setSessionToken(const std::string& token) {
    session_ = token;
}

void WebServiceClient::clearSession() {
    session_.reset();
}

void WebServiceClient::configureProxy(ProxySettings settings) {
    proxy_ = std::move(settings);
}

void WebServiceClient::invalidateProxyCache() {
    ++proxyInvalidations_;
    network_->clearConnectionCache();
}

void WebServiceClient::get(const std::string& path, JsonHandler onJson, ErrorHandler onError) {
    send("GET", path, nullptr, std::move(onJson), std::move(onError));
}

void WebServiceClient::post(const std::string& path, const nlohmann::json& body,
                            JsonHandler onJson, ErrorHandler onError) {
    std::string text = body.dump();
    send("POST", path, &text, std::move(onJson), std::move(onError));
}

void WebServiceClient::send(const std::string& method, const std::string& path,
                            const std::string* body, JsonHandler onJson, ErrorHandler onError) {
    QUrl url(QString::fromStdString(host_ + path));
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    for (const auto& [name, value] : headers_) {
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    if (auto cookie = sessionCookie();
        cookie && utilities::cookieMatchesOrigin(cookie->origin, url.toString().toStdString())) {
        request.setRawHeader("Cookie", QByteArray::fromStdString(cookie->headerValue()));
    }
    bool secure = url.scheme() == "https";
    const std::string& proxyText = secure ? proxy_.httpsProxy : proxy_.httpProxy;
    bool bypass = false;
    for (const auto& host : proxy_.noProxy) bypass |= url.host().toStdString() == host;
    if (!proxyText.empty()) {
        network_->setProxy(bypass ? QNetworkProxy(QNetworkProxy::NoProxy) : proxyFromText(proxyText));
    }
    QNetworkReply* reply = nullptr;
    if (body != nullptr) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = network_->sendCustomRequest(request, QByteArray::fromStdString(method),
                                            QByteArray::fromStdString(*body));
    } else {
        reply = network_->sendCustomRequest(request, QByteArray::fromStdString(method));
    }
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, onJson = std::move(onJson), onError = std::move(onError)] {
                         finish(reply, onJson, onError);
                     });
}

void WebServiceClient::finish(QNetworkReply* reply, const JsonHandler& onJson,
                              const ErrorHandler& onError) {
    reply->deleteLater();
    QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        onError(std::make_exception_ptr(HttpException(reply->errorString().toStdString())));
        return;
    }
    int status = statusAttribute.toInt();
    if (auto token = sessionFromSetCookie(reply->rawHeader("Set-Cookie"), cookieName_)) {
        if (token->empty()) {
            clearSession();
        } else {
            setSessionToken(*token);
        }
    }
    QByteArray bytes = reply->readAll();
    if (status < 200 || status >= 300) {
        std::string message = "HTTP " + std::to_string(status);
        auto parsed = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
        if (parsed.is_object() && parsed.contains("error")) {
            const auto& error = parsed["error"];
            if (error.is_string()) message = error.get<std::string>();
            if (error.is_object() && error.contains("message") && error["message"].is_string())
                message = error["message"].get<std::string>();
        }
        onError(std::make_exception_ptr(ApiException(status, message)));
        return;
    }
    nlohmann::json parsed = bytes.isEmpty()
                                ? nlohmann::json()
                                : nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        onError(std::make_exception_ptr(ApiException(status, "The answer is not JSON")));
        return;
    }
    onJson(parsed);
}

}  // namespace kavo::api
