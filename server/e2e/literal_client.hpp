#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e_client.hpp"

class QWebSocket;

namespace kavo::core {
class ChangeSet;
class IntSettings;
}  // namespace kavo::core

namespace kavo::server::e2e {

// A collaboration client and store written only from the protocol's rules for
// clients, with none of the own client's extra repairs: the address is built
// once per connect (a first run asks for client id 0 on every reconnection),
// an accept settles only the change set in flight, unsent change sets leave
// the disk only through that accept, a rejection or a wipe, and reconnection
// delays grow as specified (in tenths of a second here, to keep tests short).
class LiteralClient : public E2eClient {
public:
    LiteralClient(const std::string& directory, std::shared_ptr<core::IntSettings> settings);
    ~LiteralClient() override;

    void connect(const std::string& host, int64_t fileId, std::optional<int64_t> lastServerChangeId,
                 const std::string& cookie) override;
    void disconnect() override;
    void reconnectNow() override;

    core::Id addNode(const std::string& name) override;
    void addNodes(const std::string& prefix, int count) override;
    void setCount(const core::Id& id, int64_t count) override;

    std::optional<int64_t> countOf(const core::Id& id) const override;
    Contents contents() const override;
    std::optional<int64_t> serverChangeId() const override { return lastServerChangeId_; }
    bool isConnected() const override { return state_ == State::connected; }
    int64_t connectionsLost() const override { return connectionsLost_; }
    bool isIncrementalSync() const override { return incrementalSync_; }
    bool isSettled() const override;
    bool hasNoFreshChanges() const override { return fresh_.empty(); }
    size_t unsentOnDisk() override { return readDisk().size(); }
    void flushDisk() override {}

private:
    enum class State { disconnected, connecting, reconnectTimeout, handshaking, connected };
    struct Node {
        int64_t type = 0;
        std::string name;
        int64_t count = 0;
    };
    using Key = std::pair<int64_t, int64_t>;
    using ChangeSetPtr = std::shared_ptr<core::ChangeSet>;

    // Connection.
    void openSocket();
    void releaseSocket(bool graceful);
    void onFrame(const QByteArray& frame);
    void onClosed();
    void scheduleReconnect();
    void markDisconnected();
    void sendFresh();
    void ping();
    void write(const std::vector<uint8_t>& bytes);

    // Store.
    void makeChangeSet(
        std::vector<std::pair<core::Id, std::vector<std::pair<int64_t, std::vector<uint8_t>>>>>
            objects);
    void receive(const ChangeSetPtr& changeSet);
    void accepted(const ChangeSetPtr& changeSet);
    void rejected(const ChangeSetPtr& changeSet);
    void wipe();
    void rebase();
    core::Id nextObjectId();

    // Disk of unsent change sets, in the order they were made.
    std::vector<ChangeSetPtr> readDisk() const;
    void writeDisk(const std::vector<ChangeSetPtr>& sets) const;
    void diskAdd(const ChangeSetPtr& set) const;
    void diskRemove(int64_t number) const;

    std::string diskPath_;
    std::shared_ptr<core::IntSettings> settings_;

    std::string host_;
    int64_t fileId_ = 0;
    std::string cookie_;
    int64_t addressClientId_ = 0;
    std::unique_ptr<QWebSocket> socket_;
    State state_ = State::disconnected;
    int64_t connectionsLost_ = 0;
    bool shouldReconnect_ = true;
    int64_t attempts_ = 0;
    QTimer reconnectTimer_;
    QTimer pingTimer_;
    int64_t clientId_ = 0;
    std::optional<int64_t> lastServerChangeId_;
    std::deque<ChangeSetPtr> queue_;
    ChangeSetPtr inFlight_;
    int64_t announced_ = 0;
    int64_t received_ = 0;
    bool syncing_ = false;

    std::map<Key, Node> objects_;
    int64_t counter_ = 32;
    std::map<int64_t, ChangeSetPtr> fresh_;
    std::map<Key, std::map<int64_t, int64_t>> inFlightKeys_;
    bool incrementalSync_ = false;
    std::optional<int64_t> lastSyncedNumber_;
    int64_t nextObject_ = 1;
    int64_t highestUnknown_ = 0;
    QObject context_;
};

}  // namespace kavo::server::e2e
