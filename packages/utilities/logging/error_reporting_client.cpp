#include "utilities/logging/error_reporting_client.hpp"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include "utilities/environment/configuration.hpp"
#include "utilities/json/deserialize_helper.hpp"
#include "utilities/telemetry/log_persistence.hpp"

namespace kavo::utilities {

std::string_view errorReportLevelName(ErrorReportLevel level) {
    switch (level) {
        case ErrorReportLevel::debug:
            return "debug";
        case ErrorReportLevel::info:
            return "info";
        case ErrorReportLevel::warning:
            return "warning";
        case ErrorReportLevel::error:
            return "error";
        case ErrorReportLevel::fatal:
            return "fatal";
    }
    return "debug";
}

ErrorReportLevel errorReportLevelOf(Level level) {
    switch (level.value) {
        case 800:
            return ErrorReportLevel::info;
        case 900:
            return ErrorReportLevel::warning;
        case 1000:
            return ErrorReportLevel::error;
        case 1200:
            return ErrorReportLevel::fatal;
        default:
            return ErrorReportLevel::debug;
    }
}

bool isNetworkErrorTypeName(std::string_view name) {
    return name == "WebSocketChannelException" || name == "IOException" ||
           name == "HttpException" || name == "SocketException";
}

std::optional<ErrorEvent> filterErrorEvent(ErrorEvent event, bool disabled) {
    if (disabled) return std::nullopt;
    if (event.exceptions.empty() &&
        (!event.level ||
         static_cast<int>(*event.level) < static_cast<int>(ErrorReportLevel::error))) {
        return std::nullopt;
    }
    for (const auto& exception : event.exceptions) {
        if (isNetworkErrorTypeName(exception.type)) return std::nullopt;
    }
    return event;
}

nlohmann::json ErrorEvent::toJson() const {
    nlohmann::json json = {
        {"event_id", eventId},        {"timestamp", formatIsoDateTimeUtc(timestamp)},
        {"platform", "native"},       {"release", release},
        {"environment", environment},
    };
    if (level) json["level"] = errorReportLevelName(*level);
    if (message) json["message"] = {{"formatted", *message}};
    if (!exceptions.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& exception : exceptions) {
            nlohmann::json value = {{"type", exception.type}, {"value", exception.value}};
            if (exception.stackTrace)
                value["mechanism"] = {{"type", "generic"},
                                      {"data", {{"stack_trace", *exception.stackTrace}}}};
            values.push_back(std::move(value));
        }
        json["exception"] = {{"values", std::move(values)}};
    }
    if (userId || userIpAddress) {
        nlohmann::json user = nlohmann::json::object();
        if (userId) user["id"] = *userId;
        if (userIpAddress) user["ip_address"] = *userIpAddress;
        json["user"] = std::move(user);
    }
    if (!tags.empty()) json["tags"] = tags;
    if (!breadcrumbs.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& crumb : breadcrumbs) {
            values.push_back({{"message", crumb.message},
                              {"category", crumb.category},
                              {"type", crumb.type},
                              {"data", crumb.data},
                              {"timestamp", formatIsoDateTimeUtc(crumb.timestamp)},
                              {"level", errorReportLevelName(crumb.level)}});
        }
        json["breadcrumbs"] = {{"values", std::move(values)}};
    }
    return json;
}

struct HttpErrorReportSender::Impl {
    QPointer<QNetworkAccessManager> client;
    std::unique_ptr<QNetworkAccessManager> ownClient;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
};

HttpErrorReportSender::HttpErrorReportSender(std::string_view endpointAddress,
                                             QNetworkAccessManager* client)
    : impl_(std::make_unique<Impl>()) {
    impl_->client = client;
    const QUrl url(
        QString::fromUtf8(endpointAddress.data(), static_cast<qsizetype>(endpointAddress.size())),
        QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = slash >= 0 ? path.mid(slash + 1) : QString();
    if (!url.isValid() || url.host().isEmpty() || url.userName().isEmpty() || project.isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;  // not a usable address: the sender stays invalid
    }
    publicKey_ = url.userName().toStdString();
    QUrl store;
    store.setScheme(scheme);
    store.setHost(url.host());
    store.setPort(url.port());
    store.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/store/"));
    storeUrl_ = store.toString().toStdString();
}

HttpErrorReportSender::~HttpErrorReportSender() {
    impl_->context.reset();
    impl_->ownClient.reset();
}

std::string HttpErrorReportSender::authHeader() const {
    return "Sentry sentry_version=7, sentry_client=kavo/" + std::string(kEditorVersion) +
           ", sentry_key=" + publicKey_;
}

void HttpErrorReportSender::send(const ErrorEvent& event) {
    if (!valid() || !impl_->context) return;
    if (QThread::currentThread() != impl_->context->thread()) {
        QMetaObject::invokeMethod(
            impl_->context.get(), [this, event] { send(event); }, Qt::QueuedConnection);
        return;
    }
    QNetworkAccessManager* client = impl_->client.data();
    if (client == nullptr) {
        if (!impl_->ownClient) impl_->ownClient = std::make_unique<QNetworkAccessManager>();
        client = impl_->ownClient.get();
    }
    QNetworkRequest request(QUrl(QString::fromStdString(storeUrl_)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", QByteArray::fromStdString(authHeader()));
    request.setTransferTimeout(30000);
    const std::string body =
        event.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QNetworkReply* reply = client->post(request, QByteArray::fromStdString(body));
    QObject::connect(reply, &QNetworkReply::finished, impl_->context.get(), [reply] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
            // Console only: logging this would report again.
            printTelemetryConsole("ErrorReporter: Failed to send event. Status: " +
                                  std::to_string(status.isValid() ? status.toInt() : 0));
        }
    });
}

ErrorReportingClient& ErrorReportingClient::instance() {
    static ErrorReportingClient client;
    return client;
}

void ErrorReportingClient::init(ErrorReportingOptions options,
                                std::unique_ptr<ErrorReportSender> sender) {
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
    sender_ = std::move(sender);
}

void ErrorReportingClient::close() {
    std::lock_guard lock(mutex_);
    options_ = ErrorReportingOptions{};
    sender_.reset();
    userId_.reset();
    userIpAddress_.reset();
    tags_.clear();
    breadcrumbs_.clear();
}

bool ErrorReportingClient::enabled() const {
    std::lock_guard lock(mutex_);
    return sender_ != nullptr;
}

void ErrorReportingClient::captureException(const ErrorInfo& error,
                                            std::optional<std::string> stackTrace) {
    ErrorEvent event;
    event.level = ErrorReportLevel::error;
    event.exceptions.push_back({error.typeName, error.description, std::move(stackTrace)});
    capture(std::move(event));
}

void ErrorReportingClient::captureMessage(std::string_view message, ErrorReportLevel level) {
    ErrorEvent event;
    event.level = level;
    event.message = std::string(message);
    capture(std::move(event));
}

void ErrorReportingClient::capture(ErrorEvent event) {
    std::shared_ptr<ErrorReportSender> sender;
    std::function<std::optional<ErrorEvent>(ErrorEvent)> beforeSend;
    {
        std::lock_guard lock(mutex_);
        if (!sender_) return;
        sender = sender_;
        beforeSend = options_.beforeSend;
        event.eventId = QUuid::createUuid().toString(QUuid::Id128).toStdString();
        event.release = options_.release;
        event.environment = options_.environment;
        event.userId = userId_;
        event.userIpAddress = userIpAddress_;
        event.tags = tags_;
        event.breadcrumbs = breadcrumbs_;
    }
    std::optional<ErrorEvent> filtered =
        beforeSend ? beforeSend(std::move(event)) : std::move(event);
    if (filtered) sender->send(*filtered);
}

void ErrorReportingClient::addBreadcrumb(Breadcrumb breadcrumb) {
    std::lock_guard lock(mutex_);
    if (!sender_) return;
    breadcrumbs_.push_back(std::move(breadcrumb));
    if (breadcrumbs_.size() > options_.maxBreadcrumbs) {
        breadcrumbs_.erase(
            breadcrumbs_.begin(),
            breadcrumbs_.begin() +
                static_cast<std::ptrdiff_t>(breadcrumbs_.size() - options_.maxBreadcrumbs));
    }
}

void ErrorReportingClient::setUser(std::optional<std::string> id,
                                   std::optional<std::string> ipAddress) {
    std::lock_guard lock(mutex_);
    userId_ = std::move(id);
    userIpAddress_ = std::move(ipAddress);
}

void ErrorReportingClient::setTag(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    tags_[key] = value;
}

std::optional<std::string> ErrorReportingClient::userId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

std::map<std::string, std::string> ErrorReportingClient::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

std::vector<Breadcrumb> ErrorReportingClient::breadcrumbs() const {
    std::lock_guard lock(mutex_);
    return breadcrumbs_;
}

bool initializeSentry(const std::string& release, const std::string& environment,
                      const std::string& endpointAddress,
                      std::unique_ptr<ErrorReportSender> sender) {
    if (disableSentry() || endpointAddress.empty()) return false;
    if (!sender) {
        auto http = std::make_unique<HttpErrorReportSender>(endpointAddress);
        if (!http->valid()) {
            printTelemetryConsole("ErrorReporter: The configured endpoint address is not usable");
            return false;
        }
        sender = std::move(http);
    }
    ErrorReportingOptions options;
    options.release = release;
    options.environment = environment;
    options.beforeSend = [](ErrorEvent event) {
        return filterErrorEvent(std::move(event), disableSentry());
    };
    ErrorReportingClient::instance().init(std::move(options), std::move(sender));
    return true;
}

void captureMessage(std::string_view message, Level level) {
    ErrorReportingClient::instance().captureMessage(message, errorReportLevelOf(level));
}

}  // namespace kavo::utilities
