#pragma once

class QWebSocket;

namespace kavo::core {

// Owns a QWebSocket that may be let go inside one of its own signals: cuts it
// loose from every receiver, aborts it and deletes it later.
struct SocketDeleter {
    void operator()(QWebSocket* socket) const;
};

}  // namespace kavo::core
