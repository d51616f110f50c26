#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "core/collab/coop_protocol.hpp"
#include "core/collab/coop_types.hpp"

namespace kavo::core {

class ChangeSet;

// Decodes incoming collaboration frames and hands each message to the receive
// operations, keeping the state of an incremental sync (announced and received
// counts, the stopwatch). The client implements the receive operations.
// UI thread only; frames must be read one after the other.
class CoopReader {
public:
    virtual ~CoopReader() = default;

    // Reads one frame. A frame that cannot be decoded throws before any receive
    // operation runs.
    QCoro::Task<void> read(std::vector<uint8_t> frame);

    bool isSyncing() const { return syncing_; }
    int64_t announcedChangeSets() const { return announcedChangeSets_; }
    int64_t receivedChangeSets() const { return receivedChangeSets_; }
    int64_t announcedObjects() const { return announcedObjects_; }

protected:
    // Forgets any incremental sync in progress.
    void resetSyncState();

    virtual QCoro::Task<void> recvHello(int64_t clientId, std::optional<int64_t> serverChangeId,
                                        std::optional<int64_t> protocolVersion) = 0;
    virtual void recvReady() = 0;
    virtual QCoro::Task<void> recvGoodbye() = 0;
    virtual QCoro::Task<void> recvWipe() = 0;
    virtual void recvAccept(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) = 0;
    virtual void recvReject(int64_t changeSetNumber, std::optional<int64_t> serverChangeId) = 0;
    virtual void recvPlayers(std::vector<CoopPlayerRecord> players) = 0;
    virtual void recvPlayerData(std::vector<PlayerData> entries) = 0;
    virtual void recvSyncHeader(int64_t totalChangeSets) = 0;
    virtual void recvSyncProgress(SyncProgress progress) = 0;
    virtual void recvChange(std::shared_ptr<ChangeSet> changeSet) = 0;
    virtual QCoro::Task<void> recvSyncComplete() = 0;
    virtual void recvSyncTiming(SyncTiming timing) = 0;
    // An incremental sync ended without its ready (a wipe came in meanwhile).
    virtual void recvSyncAborted() {}

private:
    int64_t announcedChangeSets_ = 0;
    int64_t receivedChangeSets_ = 0;
    int64_t announcedObjects_ = 0;
    bool syncing_ = false;
    std::chrono::steady_clock::time_point syncStarted_;
};

}  // namespace kavo::core
