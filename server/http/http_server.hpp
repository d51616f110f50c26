#pragma once

#include <QAbstractHttpServer>
#include <functional>
#include <memory>

class QWebSocket;

namespace kavo::server {

class ApiRouter;

// The one listening port: HTTP requests go to the router, web-socket upgrades
// to the collaboration server. Main thread only.
class HttpServer : public QAbstractHttpServer {
public:
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

    HttpServer(ApiRouter& router, SocketHandler onSocket);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    ApiRouter& router_;
    SocketHandler onSocket_;
};

}  // namespace kavo::server
