#include "core/websocket/socket_deleter.hpp"

#include <QWebSocket>

namespace kavo::core {

void SocketDeleter::operator()(QWebSocket* socket) const {
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

}  // namespace kavo::core
