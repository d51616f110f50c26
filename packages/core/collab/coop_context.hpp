#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "core/collab/coop_types.hpp"
#include "core/journal/restore_callback.hpp"
#include "core/store/core_context.hpp"
#include "core/store/linked_map.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::core {

class CoopClient;
struct CoopClientOptions;
class IntSettings;
class KavoPersist;
class Player;

// ---- Local change sets ----

enum class LocalChangeSetResult { applied, unchanged, readOnly, refused };
enum class LocalChangeSetRecovery { notStarted, kept, rolledBack, abandoned };

std::string toString(LocalChangeSetResult result);
std::string toString(LocalChangeSetRecovery recovery);

// A local change set that failed half-way: the first error, how far the
// recovery got, and the object being applied when it happened.
class LocalChangeSetFailure : public std::runtime_error {
public:
    LocalChangeSetFailure(std::string error, LocalChangeSetRecovery recovery,
                          std::optional<Id> objectId);

    const std::string& error() const { return error_; }
    LocalChangeSetRecovery recovery() const { return recovery_; }
    const std::optional<Id>& objectId() const { return objectId_; }

private:
    std::string error_;
    LocalChangeSetRecovery recovery_;
    std::optional<Id> objectId_;
};

// A capture declined to record the pending changes.
class LocalChangeSetDeclined : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The collaboration end of the object store: makes the collaboration client
// with its own operations as callbacks, turns captured operations into change
// sets, applies what the server sends, tracks its own unconfirmed changes,
// follows the other players, and applies local change sets as one undoable
// edit. The document model extends it and fills in the hooks. UI thread only.
class CoopContext : public CoreContext {
public:
    static constexpr int64_t firstOwnChangeSetNumber = 32;
    static constexpr const char* clientIdSetting = "clientId";

    explicit CoopContext(std::shared_ptr<const CoreDefinitions> definitions = nullptr);
    ~CoopContext() override;

    // ---- Connection ----
    QCoro::Task<ConnectResult> connect(std::string host, std::string fileId,
                                       std::optional<std::string> linkId = std::nullopt,
                                       std::optional<int64_t> fastOpenServerChangeId = std::nullopt,
                                       std::optional<std::string> sessionCookie = std::nullopt);
    QCoro::Task<bool> disconnect();
    void reconnect(bool now);
    const std::shared_ptr<CoopClient>& coopClient() const { return client_; }
    std::optional<int64_t> coopClientId() const;
    std::optional<int64_t> serverChangeId() const;
    // Options of the clients this store makes (tests pin timings and randomness).
    void setCoopClientOptions(std::shared_ptr<const CoopClientOptions> options) {
        clientOptions_ = std::move(options);
    }
    // Where the unsent change sets are kept between sessions (none by default):
    // new sets are added, answered ones removed, a wipe empties it, and every
    // connection's sync resends what it holds.
    void setPersist(std::shared_ptr<KavoPersist> persist) { persist_ = std::move(persist); }
    const std::shared_ptr<KavoPersist>& persist() const { return persist_; }
    // Where "clientId" is kept; the platform key-value store by default.
    void setIntSettings(std::shared_ptr<IntSettings> settings) {
        intSettings_ = std::move(settings);
    }

    std::vector<std::shared_ptr<Player>> players() const;
    bool hasOtherPlayers() const { return players_.size() > 1; }
    bool hasUnsyncedChanges() const;
    const utilities::ValueNotifier<std::optional<SyncProgress>>& syncProgress() const {
        return syncProgress_;
    }
    int64_t changeSetCounter() const { return changeSetCounter_; }
    // Sent change sets the server has not answered yet.
    std::size_t freshChangeCount() const { return fresh_.size(); }
    // How many unconfirmed change sets touch the key (additions count under key 1).
    int64_t inFlightCount(const Id& objectId, PropertyKey propertyKey) const;
    bool isIncrementalSync() const { return incrementalSync_; }

    // ---- Change sets ----
    std::shared_ptr<ChangeSet> coopMakeChangeSet(const CorePropertyChanges& changes,
                                                 bool isUndo) override;
    // A failure leaves recording, the applying mark and the batch as they
    // were and passes to the caller; the client's road then resyncs.
    void receiveCoopChanges(const std::shared_ptr<ChangeSet>& changeSet, bool record = false);
    void receiveCoopObjectChanges(ObjectChanges& changes);
    void onUnknownObject(const Id& id, int64_t rangeLength = 1);
    // The editor's document adds its own handling after this one.
    virtual void changesAccepted(const std::shared_ptr<ChangeSet>& changeSet);
    QCoro::Task<void> changesRejected(std::shared_ptr<ChangeSet> changeSet);
    // Accepts and rejects that name no change set in flight, matched by number.
    void changesAcceptedByNumber(int64_t changeSetNumber);
    void changesRejectedByNumber(int64_t changeSetNumber);

    virtual void connectionStateChanged(const CoopConnectionStatus& status);
    void reinitializeNextObjectId();
    void startIncrementalSync();
    void completeIncrementalSync();
    // Ends a sync cut short by a drop; the last server change id stays where it was.
    void abortIncrementalSync();
    // A cached snapshot's change set and the change sets that followed it,
    // each applied as an incremental sync of its own.
    void applyFastOpenState(const ChangeSetList& changeSets);

    // ---- Players ----
    void writePlayerData(int64_t kind, std::span<const uint8_t> bytes);
    void cursorMoved(double x, double y);
    void chat(std::string_view text);

    // ---- Local change sets ----
    // Applies a change set made outside the object model as one undoable
    // journal entry named "Commit WUM"; rolls back on failure.
    LocalChangeSetResult applyLocalChangeSet(const ChangeSet& changeSet);
    // On while a local change set changes the objects: hooks that rebuild
    // dependent state queue their work for the end of the batch instead.
    bool isDeferringHooks() const { return deferHooks_; }

    void dispose() override;

protected:
    // ---- Hooks of the document ----
    virtual void onWipe() {}
    virtual void onPlayersChanged() {}
    virtual void onPlayerAdded(const std::shared_ptr<Player>& /*player*/) {}
    virtual void onPlayerRemoved(const std::shared_ptr<Player>& /*player*/) {}
    virtual std::shared_ptr<Player> makeClientSidePlayer(const CoopPlayerRecord& record,
                                                         bool isSelf);
    virtual void readBytes(int64_t /*count*/) {}
    virtual void wroteBytes(int64_t /*count*/) {}
    // The unsent change sets kept on disk; without persistence, those still unanswered in memory.
    virtual QCoro::Task<ChangeSetList> getOfflineChanges();
    // A new change set was made and queued: keep it until the server answers.
    virtual void persistChanges(const std::shared_ptr<ChangeSet>& changeSet);
    // The server answered a change set: stop keeping it.
    virtual void abandonChanges(int64_t changeSetNumber);
    virtual std::optional<int64_t> getIntSetting(const std::string& name);
    virtual void setIntSetting(const std::string& name, int64_t value);
    // The collaboration bytes of one recorded value (the type key as a varuint
    // for keys 1 and 2, else the field type's form); none when it has no such form.
    virtual std::optional<ChangeValue> makeCoopChange(PropertyKey propertyKey,
                                                      const CoreValue& value);
    // Applies one object's received changes: key 2 removes it, key 1 is
    // skipped, other keys go to applyCoopProperty.
    virtual void applyCoopChanges(const ObjectChanges& changes);
    // Sets one property from its collaboration bytes through its field type and
    // the core setter (no animation routing); unknown keys are skipped.
    virtual void applyCoopProperty(Core& object, PropertyKey propertyKey, const Bytes& value);
    void coopCheckChangeSet(const CorePropertyChanges& changes, bool isUndo) override;
    virtual bool isTestEnvironment() const;
    virtual bool isTestOrDevelopmentEnvironment() const;

private:
    // A step's change set before it is numbered and sent.
    struct EncodedChanges {
        std::vector<ObjectChanges> objects;
        std::vector<std::pair<Id, PropertyKey>> counted;
    };
    struct FreshChange {
        std::shared_ptr<ChangeSet> changeSet;
        // The keys this set counts in flight; empty once released.
        std::vector<std::pair<Id, PropertyKey>> countedKeys;
    };

    void wipe();
    void disposeClient();
    // A new connection whose sync replaces what the document holds; unsent
    // change sets travel in it.
    QCoro::Task<void> resync();
    EncodedChanges encodeChanges(const CorePropertyChanges& changes, bool isUndo);
    void updatePlayers(const std::vector<CoopPlayerRecord>& records);
    void receivePlayerData(const std::vector<PlayerData>& entries);
    void sendLastCursor();
    void releaseInFlightKeys();
    void releaseKeys(FreshChange& fresh);
    void endIncrementalSync(bool completed);
    FreshChange* findFresh(int64_t changeSetNumber);

    // Local change sets.
    LocalChangeSetResult applyLocalChangeSetSteps(const ChangeSet& changeSet);
    LocalChangeSetRecovery rollBackLocalChangeSet(
        const std::shared_ptr<CorePropertyChanges>& setAsideAux);
    LocalChangeSetRecovery revertLocalChanges(const std::shared_ptr<CorePropertyChanges>& changes,
                                              PropertyKeySets& keys);
    void restorePendingAux(std::shared_ptr<CorePropertyChanges> setAside,
                           const PropertyKeySets& leaveOut = {});

    std::shared_ptr<CoopClient> client_;
    // False once the store is destroyed; read by coroutines that outlive a call.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<const CoopClientOptions> clientOptions_;
    std::shared_ptr<IntSettings> intSettings_;
    std::shared_ptr<KavoPersist> persist_;
    utilities::ValueNotifier<std::optional<SyncProgress>> syncProgress_;
    int64_t changeSetCounter_ = firstOwnChangeSetNumber;
    LinkedMap<const ChangeSet*, FreshChange> fresh_;
    std::unordered_map<Id, std::unordered_map<PropertyKey, int64_t>> inFlight_;
    LinkedMap<int64_t, std::shared_ptr<Player>> players_;
    double cursorX_ = 0;
    double cursorY_ = 0;
    std::shared_ptr<const std::function<void()>> sendCursorCallback_;
    bool incrementalSync_ = false;
    std::optional<int64_t> lastSyncedNumber_;
    // The switches of an incremental sync, from its header to its end.
    std::optional<SwitchScope> syncScope_;
    int64_t highestUnknownObject_ = 0;
    bool deferHooks_ = false;
};

}  // namespace kavo::core
