#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "core/collab/coop_reader.hpp"
#include "core/collab/coop_types.hpp"
#include "core/collab/coop_writer.hpp"
#include "core/websocket/completion.hpp"
#include "core/websocket/socket_deleter.hpp"

class QWebSocket;

namespace kavo::core {

class ChangeSet;

// What the client tells the store; every member may be left empty.
struct CoopClientCallbacks {
    std::function<void(const std::shared_ptr<ChangeSet>&)> changesAccepted;
    std::function<void(const std::shared_ptr<ChangeSet>&)> changesRejected;
    // An accept or reject whose number is not the change set in flight (for
    // example a set resent by the sync after a drop): the store matches it by number.
    std::function<void(int64_t changeSetNumber)> acceptedByNumber;
    std::function<void(int64_t changeSetNumber)> rejectedByNumber;
    std::function<void(const std::shared_ptr<ChangeSet>&)> changesReceived;
    std::function<void()> wipe;
    std::function<void(int64_t clientId)> clientId;
    std::function<QCoro::Task<std::vector<std::shared_ptr<ChangeSet>>>()> offlineChanges;
    std::function<void(const std::vector<CoopPlayerRecord>&)> players;
    std::function<void(const std::vector<PlayerData>&)> playerData;
    std::function<void(const CoopConnectionStatus&)> connectionStateChanged;
    std::function<void()> startIncrementalSync;
    std::function<void(const SyncProgress&)> syncProgress;
    std::function<void()> completeIncrementalSync;
    // The connection dropped between a sync header and its ready.
    std::function<void()> abortIncrementalSync;
    std::function<void(const SyncTiming&)> syncTiming;
    std::function<void(int64_t)> bytesRead;
    std::function<void(int64_t)> bytesWritten;
};

struct CoopClientOptions {
    // Uniform in [0, 1); replaced by tests to pin the reconnect delays.
    std::function<double()> random;
    std::chrono::milliseconds pingInterval{30000};
    // Connect to a local collaboration server (USE_LOCAL_COOP).
    bool useLocalCoop = false;
    // Plain web-socket address of the local server, ending in "/".
    std::string localCoopAddress = "ws://127.0.0.1:8001/";
};

// Keeps one open document connected to the collaboration server: builds the
// address, opens the socket, decodes frames one after the other, sends the
// document's change sets one at a time, pings, and reconnects with a growing,
// capped delay. Knows nothing of documents; everything goes to the callbacks.
// Timers come from the shared timer source (tests fire them by hand).
// Made and owned through shared_ptr (its coroutines keep it alive while they
// wait); dispose() stops it. UI thread only.
class CoopClient : public CoopReader, public std::enable_shared_from_this<CoopClient> {
public:
    static std::shared_ptr<CoopClient> make(std::string host, std::string fileId, int64_t clientId,
                                            std::optional<std::string> linkId,
                                            std::optional<std::string> sessionCookie,
                                            CoopClientCallbacks callbacks,
                                            CoopClientOptions options = {});
    ~CoopClient() override;

    // Opens the connection; completes once this attempt is connected or has failed.
    QCoro::Task<ConnectResult> connect();
    // Schedules a reconnect when disconnected or waiting; `now` restarts the back-off.
    void reconnect(bool now);
    QCoro::Task<bool> disconnect();
    // Stops everything without waiting; the client is inert afterwards.
    void dispose();

    void queueChanges(std::shared_ptr<ChangeSet> changeSet);
    // Puts one frame on the socket when there is one; always counts the bytes.
    void write(std::span<const uint8_t> bytes);
    // Sent only while connected.
    void writePlayerData(int64_t kind, std::span<const uint8_t> bytes);

    int64_t clientId() const { return clientId_; }
    const CoopConnectionStatus& status() const { return status_; }
    std::optional<int64_t> lastServerChangeId() const { return lastServerChangeId_; }
    void setLastServerChangeId(std::optional<int64_t> id) { lastServerChangeId_ = id; }

    // The address of the next connection, built from the current client id.
    std::string address() const;
    // Delay in seconds before reconnect attempt `attempt` (0 for the first),
    // given a uniform random number r in [0, 1); never above 60.
    static int64_t reconnectDelaySeconds(int64_t attempt, double r);
    int64_t reconnectAttempt() const { return reconnectAttempt_; }
    const std::shared_ptr<ChangeSet>& inFlight() const { return inFlight_; }
    std::size_t queuedCount() const { return queue_.size(); }

protected:
    QCoro::Task<void> recvHello(int64_t clientId, std::optional<int64_t> serverChangeId,
                                std::optional<int64_t> protocolVersion) override;
    void recvReady() override;
    QCoro::Task<void> recvGoodbye() override;
    QCoro::Task<void> recvWipe() override;
    void recvAccept(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) override;
    void recvReject(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) override;
    void recvPlayers(std::vector<CoopPlayerRecord> players) override;
    void recvPlayerData(std::vector<PlayerData> entries) override;
    void recvSyncHeader(int64_t totalChangeSets) override;
    void recvSyncProgress(SyncProgress progress) override;
    void recvChange(std::shared_ptr<ChangeSet> changeSet) override;
    QCoro::Task<void> recvSyncComplete() override;
    void recvSyncTiming(SyncTiming timing) override;
    void recvSyncAborted() override;

private:
    CoopClient(std::string host, std::string fileId, int64_t clientId,
               std::optional<std::string> linkId, std::optional<std::string> sessionCookie,
               CoopClientCallbacks callbacks, CoopClientOptions options);

    void setState(CoopConnectionState state,
                  std::optional<std::chrono::system_clock::time_point> nextAttempt = std::nullopt);
    void completeConnect(ConnectResult result);
    void onSocketEnded(QWebSocket* socket, const std::string& reason);
    void markDisconnected();
    void scheduleReconnect();
    void sendFreshChanges();
    void ping();
    void onFrame(std::vector<uint8_t> frame);
    QCoro::Task<void> drainFrames();
    void closeSocket();
    void cancelReconnectTimer();
    void cancelPingTimer();

    std::string host_;
    std::string fileId_;
    std::optional<std::string> linkId_;
    std::optional<std::string> sessionCookie_;
    CoopClientCallbacks callbacks_;
    CoopClientOptions options_;
    CoopWriter writer_;

    std::unique_ptr<QWebSocket, SocketDeleter> socket_;
    // Raised on every connect and drop; a coroutine resumed across a change stops.
    uint64_t generation_ = 0;
    CoopConnectionStatus status_;
    int64_t reconnectAttempt_ = 0;
    std::optional<uint64_t> reconnectTimer_;
    std::optional<uint64_t> pingTimer_;
    int64_t clientId_;
    bool shouldReconnect_ = true;
    bool disposed_ = false;
    std::optional<int64_t> lastServerChangeId_;
    std::deque<std::shared_ptr<ChangeSet>> queue_;
    std::shared_ptr<ChangeSet> inFlight_;
    // Numbers of the unsent sets the last sync carried; ready confirms them.
    std::vector<int64_t> syncedNumbers_;
    std::optional<Completion<ConnectResult>> pendingConnect_;
    std::deque<std::vector<uint8_t>> frames_;
    bool draining_ = false;
};

}  // namespace kavo::core
