#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <qcoro/qcorofwd.h>

#include "core/websocket/completion.hpp"
#include "core/websocket/socket_deleter.hpp"
#include "utilities/environment/session_cookie.hpp"

class QNetworkProxy;
class QWebSocket;
class QTimer;

namespace kavo::core {

// A web socket that could not be opened or failed. Counted as a network-connectivity
// error: logged, never sent to the error reporter.
class WebSocketChannelException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One text-frame web socket. Opening starts at construction; ready() tells how it went.
// Handlers run on the UI thread; the channel may be destroyed from inside any of them.
class KavoWebSocketChannel {
public:
    struct Handlers {
        std::function<void(const std::string& message)> onMessage;
        std::function<void(const std::string& error)> onError;
        std::function<void()> onDone;
    };

    // Opens a socket to url through the proxy. The session cookie is sent only when it
    // belongs to url's origin; extraHeaders are sent as given.
    static std::unique_ptr<KavoWebSocketChannel> connect(
        const std::string& url, const std::optional<utilities::SessionCookie>& session,
        const QNetworkProxy& proxy, const std::map<std::string, std::string>& extraHeaders = {},
        std::chrono::milliseconds openTimeout = std::chrono::seconds(30));

    ~KavoWebSocketChannel();
    KavoWebSocketChannel(const KavoWebSocketChannel&) = delete;
    KavoWebSocketChannel& operator=(const KavoWebSocketChannel&) = delete;

    // Completes once the socket is open; throws WebSocketChannelException when opening
    // failed, timed out or the channel was destroyed first.
    QCoro::Task<void> ready();

    // Messages, errors and the end of the socket after it opened.
    void listen(Handlers handlers);
    void cancelSubscription();

    // False when the socket is not open.
    bool write(std::string_view text);
    // Closes the sink; the done handler is not called for it.
    void close();
    bool isOpen() const { return open_; }

private:
    KavoWebSocketChannel();


    void failOpen(const std::string& reason);

    std::unique_ptr<QWebSocket, SocketDeleter> socket_;
    std::unique_ptr<QTimer> openTimer_;
    // Empty on success, else the reason it did not open.
    Completion<std::optional<std::string>> opened_;
    Handlers handlers_;
    bool open_ = false;
};

}  // namespace kavo::core
