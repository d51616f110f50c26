#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorofwd.h>

#include "core/websocket/completion.hpp"
#include "core/websocket/connection_state.hpp"

class QNetworkProxy;

namespace kavo::utilities {
class TimerSource;
}

namespace kavo::core {

class KavoWebSocketChannel;

struct ReconnectingWebsocketOptions {
    // Uniform in [0, 1): the random part of each reconnect wait. Tests pin it.
    std::function<double()> random;
    std::chrono::milliseconds pingInterval{120000};
    std::chrono::milliseconds openTimeout{30000};
    // Timers of reconnects and pings; null means the process's timer source.
    utilities::TimerSource* timers = nullptr;
};

// A text-frame web socket that connects one attempt at a time, pings, and reconnects
// with a short capped back-off (0, 1, 2, 3, 4, 5, 5, ... seconds plus up to 999 ms) until a
// message comes in. Subclasses give the address, what to do once open, how to handle a
// message and the ping text. Made and owned through shared_ptr: an attempt in progress
// keeps the client alive until it finishes. UI thread only.
class ReconnectingWebsocketClient
    : public std::enable_shared_from_this<ReconnectingWebsocketClient> {
public:
    virtual ~ReconnectingWebsocketClient();

    // Concurrent callers share the attempt that is running; completes when it ends.
    // Network failures never escape: they are printed and followed by a reconnect.
    QCoro::Task<void> connect();
    // Stops reconnecting and closes the socket; an attempt in progress stops at its next step.
    QCoro::Task<bool> disconnect();
    // True when the text was put on the socket; false without a socket or while closed.
    bool write(std::string_view text);

    ConnectionState state() const { return state_; }
    // Seconds of the next reconnect wait before its random part.
    int64_t reconnectDelaySeconds() const { return reconnectDelay_; }

protected:
    explicit ReconnectingWebsocketClient(ReconnectingWebsocketOptions options = {});

    virtual QCoro::Task<std::string> getUrl() = 0;
    // Called once the socket is open.
    virtual QCoro::Task<void> onConnect() = 0;
    virtual QCoro::Task<void> handleData(std::string message) = 0;
    virtual std::string pingMessage() const = 0;
    virtual void onStateChange(ConnectionState /*state*/) {}
    // The proxy for an address; the application-wide setting unless overridden.
    virtual QCoro::Task<QNetworkProxy> proxyForUrl(std::string url);

private:
    QCoro::Task<void> attempt(uint64_t generation, Completion<bool> done);
    QCoro::Task<void> onMessage(std::string message);
    void onChannelEnded(uint64_t generation);
    void markDisconnected();
    void reconnect();
    void ping();
    void setState(ConnectionState state);
    void cancelReconnectTimer();
    void cancelPingTimer();
    utilities::TimerSource& timers() const;

    ReconnectingWebsocketOptions options_;
    std::unique_ptr<KavoWebSocketChannel> channel_;
    bool closed_ = false;
    int64_t reconnectDelay_ = 0;
    std::optional<uint64_t> reconnectTimer_;
    std::optional<uint64_t> pingTimer_;
    bool shouldReconnect_ = true;
    ConnectionState state_ = ConnectionState::disconnected;
    std::optional<Completion<bool>> pendingConnect_;
    uint64_t generation_ = 0;
};

}  // namespace kavo::core
