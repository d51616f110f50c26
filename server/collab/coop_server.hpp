#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class QWebSocket;
class QByteArray;

namespace kavo::native {
class BinaryReader;
}

namespace kavo::server {

class AccountStore;
class DocumentStore;
struct TestHooks;

struct CoopOptions {
    std::string cookieName = "_vantor_prod";
    // A connection that sends nothing for this long is closed (clients ping every 30 s).
    int64_t idleTimeoutMs = 90'000;
    int64_t maxFrameBytes = 64LL << 20;
};

// The collaboration server (protocol version 8) over web sockets. It
// authenticates each connection from its session cookie, gives it a client id,
// brings it up to date, commits its change sets durably before accepting them
// and forwards them renumbered to the other ready clients of the file.
// Connections are owned here; everything runs on the main thread.
class CoopServer {
public:
    using Clock = std::function<int64_t()>;  // monotonic milliseconds

    CoopServer(AccountStore& accounts, DocumentStore& documents, CoopOptions options,
               TestHooks* hooks, Clock clock);
    ~CoopServer();
    CoopServer(const CoopServer&) = delete;
    CoopServer& operator=(const CoopServer&) = delete;

    void accept(std::unique_ptr<QWebSocket> socket);
    // Closes every connection without a goodbye, so clients reconnect.
    void closeAll();
    // Closes connections idle past the time-out; also run by a timer.
    void checkIdle();

    size_t connectionCount() const;
    // Client ids of the ready connections of a file.
    std::vector<int64_t> readyClients(int64_t fileId) const;

private:
    struct Connection;

    void onBinary(Connection& connection, const QByteArray& message);
    void handleSync(Connection& connection, native::BinaryReader& reader);
    void handleChangeSet(Connection& connection, uint64_t number, std::span<const uint8_t> frame);
    // Commits every live change set read since the last call in one
    // transaction, then sends the accepts and forwards the sets.
    void commitQueued();
    void onFrame(QWebSocket* socket, const QByteArray& frame, bool isLastFrame);
    void rejectSet(Connection& connection, int64_t number, const std::string& why);
    // Sends the state after the client's last server change id; false when a
    // test hook dropped the connection on the way.
    bool sendCatchUp(Connection& connection, int64_t lastServerChangeId, bool wipe);
    void forward(const Connection& sender, int64_t fileId, std::span<const uint8_t> body);
    // To every ready client of the file but the sender (none when it is gone).
    void forwardFrom(const Connection* sender, int64_t fileId, std::span<const uint8_t> body);
    void broadcastPlayers(int64_t fileId);
    void send(Connection& connection, std::span<const uint8_t> bytes);
    void drop(Connection& connection, int closeCode, const QString& reason, bool abort);
    void onDisconnected(QWebSocket* socket);
    bool isLive(int64_t fileId, int64_t clientId) const;

    AccountStore& accounts_;
    DocumentStore& documents_;
    CoopOptions options_;
    TestHooks* hooks_;
    Clock clock_;
    std::unordered_map<QWebSocket*, std::unique_ptr<Connection>> connections_;
    struct QueuedSet;
    std::vector<QueuedSet> queued_;
    bool commitScheduled_ = false;
    uint64_t lastSerial_ = 0;
    // Parent of queued calls and the idle timer, so none outlives the server.
    QObject context_;
    QTimer idleTimer_;
};

}  // namespace kavo::server
