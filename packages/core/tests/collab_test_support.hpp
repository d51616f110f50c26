#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utilities/async/timer_source.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::core::test {

// Lets coroutines that were answered late (by a dispose, say) finish and
// deferred deletions run, so nothing is left suspended when a test ends.
inline void drainEventLoop() {
    for (int i = 0; i < 5; i++) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Timers that fire only when the test says so; installed for the life of the object.
class ManualTimers : public utilities::TimerSource {
public:
    ManualTimers() { utilities::setTimerSource(this); }
    ~ManualTimers() override { utilities::setTimerSource(nullptr); }

    utilities::TimerHandle start(std::chrono::milliseconds duration,
                                 std::function<void()> callback) override {
        auto handle = ++last_;
        pending_[handle] = Entry{duration, std::move(callback)};
        return handle;
    }
    void cancel(utilities::TimerHandle handle) override { pending_.erase(handle); }

    // Fires the oldest pending timer of that duration; false when there is none.
    bool fire(std::chrono::milliseconds duration) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.duration != duration) continue;
            auto callback = std::move(it->second.callback);
            pending_.erase(it);
            callback();
            return true;
        }
        return false;
    }
    bool has(std::chrono::milliseconds duration) const {
        for (const auto& [handle, entry] : pending_) {
            if (entry.duration == duration) return true;
        }
        return false;
    }
    std::vector<std::chrono::milliseconds> durations() const {
        std::vector<std::chrono::milliseconds> result;
        for (const auto& [handle, entry] : pending_) result.push_back(entry.duration);
        return result;
    }

private:
    struct Entry {
        std::chrono::milliseconds duration;
        std::function<void()> callback;
    };
    std::map<utilities::TimerHandle, Entry> pending_;
    utilities::TimerHandle last_ = 0;
};

// A collaboration peer on 127.0.0.1 that the test scripts frame by frame.
class ScriptedPeer {
public:
    ScriptedPeer() : server_("scripted peer", QWebSocketServer::NonSecureMode) {
        test_support::ensureCoreApplication();
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                paths.push_back(socket->requestUrl().path().toStdString());
                queries.push_back(socket->requestUrl().query(QUrl::FullyDecoded).toStdString());
                cookies.push_back(socket->request().rawHeader("Cookie").toStdString());
                permissions.push_back(
                    socket->request().rawHeader("kavo-file-permissions").toStdString());
                QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                                 [this](const QByteArray& frame) {
                                     received.emplace_back(frame.begin(), frame.end());
                                 });
                sockets_.emplace_back(socket);
            }
        });
    }

    std::string host() const { return "ws://127.0.0.1:" + std::to_string(server_.serverPort()); }

    bool waitForConnections(std::size_t count) {
        return test_support::processEventsUntil([&] { return sockets_.size() >= count; });
    }
    bool waitForFrames(std::size_t count) {
        return test_support::processEventsUntil([&] { return received.size() >= count; });
    }
    void send(const std::vector<uint8_t>& frame) {
        sockets_.back()->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(frame.data()),
                                                      static_cast<qsizetype>(frame.size())));
        sockets_.back()->flush();
    }
    // Drops the latest connection as a network failure would.
    void drop() { sockets_.back()->abort(); }
    void stopListening() { server_.close(); }

    std::vector<std::string> paths;
    std::vector<std::string> queries;
    std::vector<std::string> cookies;
    std::vector<std::string> permissions;
    std::vector<std::vector<uint8_t>> received;

private:
    QWebSocketServer server_;
    std::vector<std::unique_ptr<QWebSocket>> sockets_;
};

}  // namespace kavo::core::test
