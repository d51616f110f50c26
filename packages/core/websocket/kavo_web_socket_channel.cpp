#include "core/websocket/kavo_web_socket_channel.hpp"

#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

#include "utilities/logging/log_redaction.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

KavoWebSocketChannel::KavoWebSocketChannel() = default;

std::unique_ptr<KavoWebSocketChannel> KavoWebSocketChannel::connect(
    const std::string& url, const std::optional<utilities::SessionCookie>& session,
    const QNetworkProxy& proxy, const std::map<std::string, std::string>& extraHeaders,
    std::chrono::milliseconds openTimeout) {
    std::unique_ptr<KavoWebSocketChannel> channel(new KavoWebSocketChannel());
    channel->socket_.reset(new QWebSocket());
    QWebSocket* socket = channel->socket_.get();
    KavoWebSocketChannel* self = channel.get();
    socket->setProxy(proxy);

    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    if (session && !session->empty()) {
        if (utilities::cookieMatchesOrigin(session->origin, url)) {
            request.setRawHeader("Cookie", QByteArray::fromStdString(session->headerValue()));
        } else {
            utilities::Logger::get("WebSocket")
                .warning("Not sending the session cookie to another origin: " +
                         utilities::redactUrl(url));
        }
    }
    for (const auto& [name, value] : extraHeaders) {
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }

    QObject::connect(socket, &QWebSocket::connected, socket, [self] {
        self->openTimer_.reset();
        self->open_ = true;
        self->opened_.complete(std::nullopt);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [self](const QString& message) {
                         if (self->handlers_.onMessage)
                             self->handlers_.onMessage(message.toStdString());
                     });
    QObject::connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
        [self, socket](QAbstractSocket::SocketError) {
            const std::string reason = utilities::redactUrl(socket->errorString().toStdString());
            if (!self->opened_.isCompleted()) {
                self->failOpen(reason);
                return;
            }
            if (self->open_ && self->handlers_.onError) {
                auto onError = self->handlers_.onError;  // the handler may destroy the channel
                onError(reason);
            }
        });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [self] {
        if (!self->opened_.isCompleted()) {
            self->failOpen("closed before it opened");
            return;
        }
        if (!self->open_) return;
        self->open_ = false;
        if (self->handlers_.onDone) {
            auto onDone = self->handlers_.onDone;
            onDone();
        }
    });

    channel->openTimer_ = std::make_unique<QTimer>();
    channel->openTimer_->setSingleShot(true);
    QObject::connect(channel->openTimer_.get(), &QTimer::timeout, socket,
                     [self] { self->failOpen("timed out"); });
    channel->openTimer_->start(openTimeout);
    socket->open(request);
    return channel;
}

KavoWebSocketChannel::~KavoWebSocketChannel() {
    opened_.complete(std::string("closed"));
}

void KavoWebSocketChannel::failOpen(const std::string& reason) {
    if (opened_.isCompleted()) return;
    opened_.complete(reason);
    if (socket_) socket_->abort();
}

QCoro::Task<void> KavoWebSocketChannel::ready() {
    // The channel may be gone when this resumes: only the shared completion is used.
    auto opened = opened_;
    const std::optional<std::string> failure = co_await opened;
    if (failure) throw WebSocketChannelException("WebSocketChannelException: " + *failure);
}

void KavoWebSocketChannel::listen(Handlers handlers) {
    handlers_ = std::move(handlers);
}

void KavoWebSocketChannel::cancelSubscription() {
    handlers_ = {};
}

bool KavoWebSocketChannel::write(std::string_view text) {
    if (!open_ || !socket_) return false;
    socket_->sendTextMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

void KavoWebSocketChannel::close() {
    if (!socket_) return;
    open_ = false;
    handlers_ = {};
    socket_->close();
}

}  // namespace kavo::core
