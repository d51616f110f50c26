#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qt_event_loop_support.hpp"

namespace kavo::test_support {

// A minimal HTTP/1.1 endpoint on 127.0.0.1 with a free port, for tests. It records each
// request and answers with the status queued for it (200 when none is queued).
class LocalHttpEndpoint {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
    };

    LocalHttpEndpoint() {
        ensureCoreApplication();
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    tryAnswer(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    std::string baseUrl() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort());
    }
    int port() const { return server_.serverPort(); }

    void queueResponse(int status, std::string body = {}) {
        responses_.push_back({status, std::move(body)});
    }
    // Requests are held without an answer until release() (a hanging endpoint).
    void holdResponses(bool hold) { hold_ = hold; }
    void release() {
        hold_ = false;
        auto held = std::move(held_);
        for (auto& socket : held) {
            if (socket) answer(socket.data());
        }
    }

    const std::vector<Request>& requests() const { return requests_; }

private:
    struct Response {
        int status;
        std::string body;
    };

    void tryAnswer(QTcpSocket* socket, QByteArray& buffer) {
        const int headerEnd = static_cast<int>(buffer.indexOf("\r\n\r\n"));
        if (headerEnd < 0) return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0).toStdString();
        request.path = first.value(1).toStdString();
        std::size_t length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = static_cast<int>(line.indexOf(':'));
            if (colon < 0) continue;
            const std::string name = line.left(colon).trimmed().toLower().toStdString();
            const std::string value = line.mid(colon + 1).trimmed().toStdString();
            request.headers[name] = value;
            if (name == "content-length") length = std::stoul(value);
        }
        const auto bodyStart = static_cast<qsizetype>(headerEnd + 4);
        if (buffer.size() - bodyStart < static_cast<qsizetype>(length)) return;
        request.body = buffer.mid(bodyStart, static_cast<qsizetype>(length)).toStdString();
        buffer.clear();
        requests_.push_back(std::move(request));
        if (hold_) {
            held_.emplace_back(socket);
            return;
        }
        answer(socket);
    }

    void answer(QTcpSocket* socket) {
        Response response{200, {}};
        if (!responses_.empty()) {
            response = responses_.front();
            responses_.erase(responses_.begin());
        }
        const std::string head = "HTTP/1.1 " + std::to_string(response.status) +
                                 " Status\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                 "Content-Length: " +
                                 std::to_string(response.body.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        socket->write(QByteArray::fromStdString(head + response.body));
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::vector<Response> responses_;
    std::vector<Request> requests_;
    bool hold_ = false;
    std::vector<QPointer<QTcpSocket>> held_;
};

}  // namespace kavo::test_support
