#include "core/collab/coop_reader.hpp"

#include <qcoro/qcorotimer.h>
#include <qcoro/task.h>

#include <variant>

namespace kavo::core {

void CoopReader::resetSyncState() {
    announcedChangeSets_ = 0;
    receivedChangeSets_ = 0;
    announcedObjects_ = 0;
    syncing_ = false;
}

QCoro::Task<void> CoopReader::read(std::vector<uint8_t> frame) {
    CoopServerMessage message = decodeServerMessage(frame);

    if (auto* hello = std::get_if<CoopHello>(&message)) {
        co_await recvHello(hello->clientId, hello->serverChangeId, hello->protocolVersion);
    } else if (std::holds_alternative<CoopReady>(message)) {
        if (syncing_) {
            co_await recvSyncComplete();
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - syncStarted_);
            recvSyncTiming(SyncTiming{elapsed, announcedChangeSets_, announcedObjects_, true});
        }
        resetSyncState();
        recvReady();
    } else if (std::holds_alternative<CoopGoodbye>(message)) {
        co_await recvGoodbye();
    } else if (std::holds_alternative<CoopWipe>(message)) {
        bool wasSyncing = syncing_;
        resetSyncState();
        if (wasSyncing) recvSyncAborted();
        co_await recvWipe();
    } else if (auto* accept = std::get_if<CoopAccept>(&message)) {
        recvAccept(accept->changeSetNumber, accept->serverChangeId);
    } else if (auto* reject = std::get_if<CoopReject>(&message)) {
        recvReject(reject->changeSetNumber, reject->serverChangeId);
    } else if (auto* players = std::get_if<CoopPlayers>(&message)) {
        recvPlayers(std::move(players->players));
    } else if (auto* data = std::get_if<CoopPlayerDataList>(&message)) {
        recvPlayerData(std::move(data->entries));
    } else if (auto* header = std::get_if<CoopSyncHeader>(&message)) {
        announcedChangeSets_ = header->changeSetCount;
        announcedObjects_ = header->objectCount;
        receivedChangeSets_ = 0;
        syncing_ = true;
        syncStarted_ = std::chrono::steady_clock::now();
        recvSyncHeader(announcedChangeSets_);
    } else if (auto* change = std::get_if<CoopChangeSetMessage>(&message)) {
        if (syncing_) {
            receivedChangeSets_++;
            recvSyncProgress(SyncProgress{receivedChangeSets_, announcedChangeSets_});
            recvChange(std::move(change->changeSet));
            // Let the interface breathe between chunks of a long sync.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        } else {
            recvChange(std::move(change->changeSet));
        }
    }
    // Ping and reserved messages are ignored.
}

}  // namespace kavo::core
