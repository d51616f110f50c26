#include "core/websocket/reconnecting_websocket_client.hpp"

#include <QNetworkProxy>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

#include <qcoro/qcorotask.h>

#include "core/websocket/kavo_web_socket_channel.hpp"
#include "utilities/async/timer_source.hpp"
#include "utilities/logging/log_redaction.hpp"
#include "utilities/telemetry/telemetry.hpp"

namespace kavo::core {
namespace {

constexpr int64_t kMaxReconnectDelaySeconds = 5;

void printConsole(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

ReconnectingWebsocketClient::ReconnectingWebsocketClient(ReconnectingWebsocketOptions options)
    : options_(std::move(options)) {
    if (!options_.random) {
        options_.random = [] { return QRandomGenerator::global()->generateDouble(); };
    }
}

ReconnectingWebsocketClient::~ReconnectingWebsocketClient() {
    cancelReconnectTimer();
    cancelPingTimer();
}

utilities::TimerSource& ReconnectingWebsocketClient::timers() const {
    return options_.timers != nullptr ? *options_.timers : utilities::timerSource();
}

QCoro::Task<QNetworkProxy> ReconnectingWebsocketClient::proxyForUrl(std::string /*url*/) {
    co_return QNetworkProxy(QNetworkProxy::DefaultProxy);
}

QCoro::Task<void> ReconnectingWebsocketClient::connect() {
    auto self = shared_from_this();
    if (pendingConnect_) {
        auto pending = *pendingConnect_;
        co_await pending;
        co_return;
    }
    Completion<bool> done;
    pendingConnect_ = done;
    attempt(generation_, done);  // runs on its own (maybe to the end at once); done tells when
    co_await done;
}

QCoro::Task<void> ReconnectingWebsocketClient::attempt(uint64_t generation, Completion<bool> done) {
    auto self = shared_from_this();
    // Whatever way this attempt ends, its callers resume and it stops being the pending one.
    struct Finish {
        ReconnectingWebsocketClient* client;
        Completion<bool> done;
        ~Finish() {
            if (client->pendingConnect_ && client->pendingConnect_->sharesStateWith(done)) {
                client->pendingConnect_.reset();
            }
            done.complete(true);
        }
    } finish{this, done};

    if (state_ == ConnectionState::connecting) co_return;
    setState(ConnectionState::connecting);
    shouldReconnect_ = true;

    try {
        const std::string url = co_await getUrl();
        cancelReconnectTimer();
        const QNetworkProxy proxy = co_await proxyForUrl(url);
        if (channel_) channel_->cancelSubscription();
        if (generation != generation_) co_return;

        channel_ =
            KavoWebSocketChannel::connect(url, std::nullopt, proxy, {}, options_.openTimeout);
        closed_ = false;
        co_await channel_->ready();
        if (generation != generation_ || !channel_) co_return;

        channel_->listen(KavoWebSocketChannel::Handlers{
            [this](const std::string& message) { onMessage(message); },
            [this, generation](const std::string&) { onChannelEnded(generation); },
            [this, generation] { onChannelEnded(generation); },
        });

        setState(ConnectionState::connected);
        co_await onConnect();
        if (generation != generation_ || state_ != ConnectionState::connected) co_return;
        ping();
    } catch (const std::exception& e) {
        printConsole(std::string("Failed to establish a websocket connection: ") +
                     utilities::truncateForLog(e.what()));
        if (generation == generation_) {
            markDisconnected();
            if (shouldReconnect_) reconnect();
        }
    } catch (...) {
        printConsole("Failed to establish a websocket connection: unknown error");
        if (generation == generation_) {
            markDisconnected();
            if (shouldReconnect_) reconnect();
        }
    }
}

QCoro::Task<void> ReconnectingWebsocketClient::onMessage(std::string message) {
    auto self = shared_from_this();
    reconnectDelay_ = 0;  // any message proves the connection works
    try {
        co_await handleData(std::move(message));
    } catch (const std::exception& e) {
        utilities::Telemetry::instance().reportException(e);
    } catch (...) {
        utilities::Telemetry::instance().reportException(
            utilities::ErrorInfo::fromCurrentException(), std::nullopt);
    }
}

void ReconnectingWebsocketClient::onChannelEnded(uint64_t generation) {
    if (generation != generation_) return;
    markDisconnected();
    if (shouldReconnect_) reconnect();
}

void ReconnectingWebsocketClient::markDisconnected() {
    closed_ = true;
    setState(ConnectionState::disconnected);
    if (channel_) {
        channel_->cancelSubscription();
        channel_->close();
        channel_.reset();
    }
}

void ReconnectingWebsocketClient::reconnect() {
    cancelReconnectTimer();
    cancelPingTimer();
    printConsole("reconnecting in " + std::to_string(reconnectDelay_) + " seconds");
    const auto jitter = std::clamp<int64_t>(static_cast<int64_t>(options_.random() * 1000), 0, 999);
    const std::chrono::milliseconds wait(reconnectDelay_ * 1000 + jitter);
    std::weak_ptr<ReconnectingWebsocketClient> weak = weak_from_this();
    reconnectTimer_ = timers().start(wait, [weak] {
        if (auto client = weak.lock()) {
            client->reconnectTimer_.reset();
            client->connect();
        }
    });
    reconnectDelay_ =
        reconnectDelay_ == 0 ? 1 : std::min(reconnectDelay_ + 1, kMaxReconnectDelaySeconds);
}

void ReconnectingWebsocketClient::ping() {
    if (state_ != ConnectionState::connected) return;
    if (!write(pingMessage())) return;
    cancelPingTimer();
    std::weak_ptr<ReconnectingWebsocketClient> weak = weak_from_this();
    pingTimer_ = timers().start(options_.pingInterval, [weak] {
        if (auto client = weak.lock()) {
            client->pingTimer_.reset();
            client->ping();
        }
    });
}

bool ReconnectingWebsocketClient::write(std::string_view text) {
    if (!channel_ || closed_) return false;
    return channel_->write(text);
}

QCoro::Task<bool> ReconnectingWebsocketClient::disconnect() {
    auto self = shared_from_this();
    shouldReconnect_ = false;
    cancelReconnectTimer();
    ++generation_;
    pendingConnect_.reset();
    closed_ = true;
    if (channel_) {
        channel_->close();
        channel_->cancelSubscription();
    }
    cancelPingTimer();
    markDisconnected();
    co_return true;
}

void ReconnectingWebsocketClient::setState(ConnectionState state) {
    if (state == state_) return;
    state_ = state;
    onStateChange(state);
}

void ReconnectingWebsocketClient::cancelReconnectTimer() {
    if (reconnectTimer_) timers().cancel(*reconnectTimer_);
    reconnectTimer_.reset();
}

void ReconnectingWebsocketClient::cancelPingTimer() {
    if (pingTimer_) timers().cancel(*pingTimer_);
    pingTimer_.reset();
}

}  // namespace kavo::core
