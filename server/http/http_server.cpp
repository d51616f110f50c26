#include "server/http/http_server.hpp"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>
#include <QWebSocket>

#include "server/http/api_router.hpp"

namespace kavo::server {

namespace {

std::string methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        default:
            return "OTHER";
    }
}

HttpRequest convert(const QHttpServerRequest& request) {
    HttpRequest out;
    out.method = methodName(request.method());
    out.path = request.url().path().toStdString();
    for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded)) {
        out.query.emplace_back(key.toStdString(), value.toStdString());
    }
    for (const auto& [key, value] : request.headers())
        out.headers.emplace_back(key.toStdString(), value.toStdString());
    out.body = request.body().toStdString();
    return out;
}

}  // namespace

HttpServer::HttpServer(ApiRouter& router, SocketHandler onSocket)
    : router_(router), onSocket_(std::move(onSocket)) {
    QObject::connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections()) {
            if (auto socket = nextPendingWebSocketConnection()) onSocket_(std::move(socket));
        }
    });
}

bool HttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // An upgrade answered as handled, with nothing written, goes to the web-socket server.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
    HttpResponse response = router_.handle(convert(request));
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", QByteArray::fromStdString(response.contentType));
    responder.writeHeader("Content-Length",
                          QByteArray::number(static_cast<qsizetype>(response.body.size())));
    for (const auto& [key, value] : response.headers) {
        responder.writeHeader(QByteArray::fromStdString(key), QByteArray::fromStdString(value));
    }
    responder.writeBody(response.body.data(), static_cast<qint64>(response.body.size()));
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket*) {
    // Every request is answered by handleRequest.
}

}  // namespace kavo::server
