#include "core/collab/coop_context.hpp"

#include <qcoro/task.h>

#include <iostream>

#include "core/codec/core_field_type.hpp"
#include "core/codec/wire_reading.hpp"
#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/collab/player.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/environment/environment.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::core {

namespace {

utilities::Logger& contextLog() {
    static auto& logger = utilities::Logger::get("Core");
    return logger;
}

constexpr int cursorDebounceMs = 25;

// A type key's change value, built on the stack: one per added or removed
// object, so it should not cost a writer's buffer and a byte vector.
ChangeValue varUintBytes(int64_t value) {
    auto v = static_cast<uint64_t>(value);
    if (v >= (uint64_t{1} << 56)) {
        // Out of the varuint range: the writer's own error.
        native::BinaryWriter(1).writeVarUint(v);
    }
    uint8_t bytes[8];
    size_t n = 0;
    for (; v >= 0x80; v >>= 7) bytes[n++] = static_cast<uint8_t>(v | 0x80);
    bytes[n++] = static_cast<uint8_t>(v);
    return ChangeValue(std::span<const uint8_t>(bytes, n));
}

std::optional<int64_t> intValue(const CoreValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) return *number;
    return std::nullopt;
}

// Key 2 stands for the object's life as key 1 does in the in-flight counts.
PropertyKey lifeKey(int64_t key) {
    return key == removedPropertyKey ? addedPropertyKey : static_cast<PropertyKey>(key);
}

}  // namespace

CoopContext::CoopContext(std::shared_ptr<const CoreDefinitions> definitions)
    : CoreContext(std::move(definitions)) {}

CoopContext::~CoopContext() {
    *alive_ = false;
    // No hooks run now: the sync's scope goes with the store and abandons its batch.
    if (client_) client_->dispose();
    if (sendCursorCallback_) utilities::cancelDebounce(sendCursorCallback_);
}

// ---- Connection ----

QCoro::Task<ConnectResult> CoopContext::connect(std::string host, std::string fileId,
                                                std::optional<std::string> linkId,
                                                std::optional<int64_t> fastOpenServerChangeId,
                                                std::optional<std::string> sessionCookie) {
    int64_t clientId = getIntSetting(clientIdSetting).value_or(0);
    disposeClient();

    CoopClientCallbacks callbacks;
    callbacks.changesAccepted = [this](const std::shared_ptr<ChangeSet>& changeSet) {
        changesAccepted(changeSet);
    };
    callbacks.changesRejected = [this](const std::shared_ptr<ChangeSet>& changeSet) {
        (void)changesRejected(changeSet);
    };
    callbacks.acceptedByNumber = [this](int64_t number) { changesAcceptedByNumber(number); };
    callbacks.rejectedByNumber = [this](int64_t number) { changesRejectedByNumber(number); };
    callbacks.changesReceived = [this](const std::shared_ptr<ChangeSet>& changeSet) {
        try {
            receiveCoopChanges(changeSet, false);
        } catch (...) {
            // Part of the set may be in the document and the rest not: the
            // server's sync on a new connection brings the two back in line.
            (void)resync();
            throw;
        }
    };
    callbacks.wipe = [this] { wipe(); };
    callbacks.clientId = [this](int64_t id) { setIntSetting(clientIdSetting, id); };
    callbacks.offlineChanges = [this, alive = alive_]() -> QCoro::Task<ChangeSetList> {
        ChangeSetList offline = co_await getOfflineChanges();
        // The store may have gone while the disk was read.
        if (!*alive) co_return ChangeSetList{};
        for (const auto& changeSet : offline) {
            if (changeSet && changeSet->id() + 1 > changeSetCounter_)
                changeSetCounter_ = changeSet->id() + 1;
        }
        co_return offline;
    };
    callbacks.players = [this](const std::vector<CoopPlayerRecord>& records) {
        updatePlayers(records);
    };
    callbacks.playerData = [this](const std::vector<PlayerData>& entries) {
        receivePlayerData(entries);
    };
    callbacks.connectionStateChanged = [this](const CoopConnectionStatus& status) {
        connectionStateChanged(status);
    };
    callbacks.startIncrementalSync = [this] { startIncrementalSync(); };
    callbacks.syncProgress = [this](const SyncProgress& progress) {
        syncProgress_.setValue(progress);
    };
    callbacks.completeIncrementalSync = [this] { completeIncrementalSync(); };
    callbacks.abortIncrementalSync = [this] { abortIncrementalSync(); };
    callbacks.bytesRead = [this](int64_t count) { readBytes(count); };
    callbacks.bytesWritten = [this](int64_t count) { wroteBytes(count); };

    CoopClientOptions options;
    if (clientOptions_) {
        options = *clientOptions_;
    } else {
        options.useLocalCoop = utilities::getBoolVariable("USE_LOCAL_COOP", false);
    }
    client_ = CoopClient::make(std::move(host), std::move(fileId), clientId, std::move(linkId),
                               std::move(sessionCookie), std::move(callbacks), std::move(options));
    if (fastOpenServerChangeId) client_->setLastServerChangeId(fastOpenServerChangeId);
    auto client = client_;
    co_return co_await client->connect();
}

QCoro::Task<bool> CoopContext::disconnect() {
    if (!client_) co_return false;
    auto client = client_;
    co_return co_await client->disconnect();
}

void CoopContext::disposeClient() {
    if (!client_) return;
    // A sync the old client was inside ends as a drop would end it.
    abortIncrementalSync();
    client_->dispose();
}

void CoopContext::reconnect(bool now) {
    if (client_) client_->reconnect(now);
}

std::optional<int64_t> CoopContext::coopClientId() const {
    if (!client_) return std::nullopt;
    return client_->clientId();
}

std::optional<int64_t> CoopContext::serverChangeId() const {
    if (!client_) return std::nullopt;
    return client_->lastServerChangeId();
}

std::vector<std::shared_ptr<Player>> CoopContext::players() const {
    std::vector<std::shared_ptr<Player>> list;
    list.reserve(players_.size());
    for (const auto& [clientId, player] : players_) list.push_back(player);
    return list;
}

bool CoopContext::hasUnsyncedChanges() const {
    const auto& pending = pendingChanges();
    if (!pending) return false;
    for (const auto& [id, changes] : pending->changes()) {
        for (const auto& [key, entry] : changes->changes()) {
            if (key == addedPropertyKey || key == removedPropertyKey || isCoopProperty(key))
                return true;
        }
    }
    return false;
}

int64_t CoopContext::inFlightCount(const Id& objectId, PropertyKey propertyKey) const {
    auto object = inFlight_.find(objectId);
    if (object == inFlight_.end()) return 0;
    auto key = object->second.find(propertyKey);
    return key == object->second.end() ? 0 : key->second;
}

QCoro::Task<ChangeSetList> CoopContext::getOfflineChanges() {
    if (!persist_) {
        // Without a disk the sets the server never answered are still in
        // memory; the sync carries them so that no edit is lost.
        ChangeSetList unanswered;
        for (const auto& [key, fresh] : fresh_) unanswered.push_back(fresh.changeSet);
        co_return unanswered;
    }
    auto persist = persist_;
    co_return co_await persist->changes();
}

void CoopContext::persistChanges(const std::shared_ptr<ChangeSet>& changeSet) {
    if (persist_) persist_->add(changeSet);
}

void CoopContext::abandonChanges(int64_t changeSetNumber) {
    if (persist_) persist_->remove(changeSetNumber);
}

std::optional<int64_t> CoopContext::getIntSetting(const std::string& name) {
    if (!intSettings_) intSettings_ = IntSettings::platform();
    return intSettings_->get(name);
}

void CoopContext::setIntSetting(const std::string& name, int64_t value) {
    if (!intSettings_) intSettings_ = IntSettings::platform();
    intSettings_->set(name, value);
}

bool CoopContext::isTestEnvironment() const {
    return utilities::kavoEnvironment() == "uat";
}

bool CoopContext::isTestOrDevelopmentEnvironment() const {
    auto environment = utilities::kavoEnvironment();
    return environment == "uat" || environment == "development";
}

// ---- Making change sets ----

std::optional<ChangeValue> CoopContext::makeCoopChange(PropertyKey propertyKey,
                                                      const CoreValue& value) {
    if (propertyKey == addedPropertyKey || propertyKey == removedPropertyKey) {
        auto number = intValue(value);
        if (!number) return std::nullopt;
        return varUintBytes(*number);
    }
    const AnyCoreFieldType* type = coreType(propertyKey);
    if (!type) return std::nullopt;
    return type->serializeChangeValue(value);
}

void CoopContext::applyCoopProperty(Core& object, PropertyKey propertyKey, const Bytes& value) {
    const AnyCoreFieldType* type = coreType(propertyKey);
    if (!type) return;
    native::BinaryReader reader(value);
    setObjectPropertyCore(object, propertyKey, type->deserializeValue(reader));
}

CoopContext::EncodedChanges CoopContext::encodeChanges(const CorePropertyChanges& changes,
                                                      bool isUndo) {
    const CorePropertyChanges* source = &changes;
    std::shared_ptr<CorePropertyChanges> filtered;
    if (changes.hasPartialEntries()) {
        filtered = makeJournalEntry();
        filtered->filter(changes, false, true);
        source = filtered.get();
    }

    const PropertyKey addKey = isUndo ? removedPropertyKey : addedPropertyKey;
    const PropertyKey removeKey = isUndo ? addedPropertyKey : removedPropertyKey;

    EncodedChanges encoded;
    for (const auto& [id, propertyChanges] : source->changes()) {
        // Local-only objects never leave this client.
        if (id.client() < 0) continue;
        ObjectChanges objectChanges;
        objectChanges.objectId = id;
        if (const ChangeEntry* removal = propertyChanges->changes().find(removeKey)) {
            if (auto typeKey = intValue(isUndo ? removal->from : removal->to)) {
                objectChanges.changes.push_back(Change{removedPropertyKey, varUintBytes(*typeKey)});
                // The server commits this removal after any addition of the id
                // received meanwhile, so such an addition must not bring the
                // object back here: the removal holds the object's life in flight.
                encoded.counted.emplace_back(id, addedPropertyKey);
            }
        } else {
            for (const auto& [key, entry] : propertyChanges->changes()) {
                if (key != addedPropertyKey && key != removedPropertyKey && !isCoopProperty(key))
                    continue;
                if (key == addKey) {
                    auto typeKey = intValue(entry.to);
                    if (!typeKey) continue;
                    objectChanges.changes.push_back(
                        Change{addedPropertyKey, varUintBytes(*typeKey)});
                    encoded.counted.emplace_back(id, addedPropertyKey);
                } else if (key == removeKey) {
                    continue;
                } else {
                    auto value = makeCoopChange(key, isUndo ? entry.from : entry.to);
                    if (!value) continue;
                    objectChanges.changes.push_back(Change{key, std::move(*value)});
                    encoded.counted.emplace_back(id, key);
                }
            }
        }
        if (!objectChanges.changes.empty()) encoded.objects.push_back(std::move(objectChanges));
    }
    return encoded;
}

void CoopContext::coopCheckChangeSet(const CorePropertyChanges& changes, bool isUndo) {
    (void)encodeChanges(changes, isUndo);
}

std::shared_ptr<ChangeSet> CoopContext::coopMakeChangeSet(const CorePropertyChanges& changes,
                                                          bool isUndo) {
    EncodedChanges encoded = encodeChanges(changes, isUndo);
    auto changeSet = std::make_shared<ChangeSet>(changeSetCounter_++, std::move(encoded.objects));
    if (changeSet->objects().empty()) return changeSet;

    for (const auto& [id, key] : encoded.counted) inFlight_[id][key]++;
    fresh_.insertOrAssign(changeSet.get(), FreshChange{changeSet, std::move(encoded.counted)});
    if (client_) client_->queueChanges(changeSet);
    persistChanges(changeSet);
    return changeSet;
}

// ---- Receiving change sets ----

void CoopContext::receiveCoopChanges(const std::shared_ptr<ChangeSet>& changeSet, bool record) {
    if (!changeSet) return;
    const bool syncing = incrementalSync_;
    const bool wasRecording = isRecording();
    // Outside a sync the set is a batch of its own; the scope puts recording,
    // the applying flag and auto-keying back also when applying or completing
    // throws, so that later edits are still journaled and sent.
    SwitchScope scope(*this);
    if (!syncing) {
        scope.startBatch();
        scope.setRecording(record);
        scope.setApplyingJournalEntry(true);
    }
    try {
        for (auto& object : changeSet->objects()) {
            if (!syncing) {
                auto inFlight = inFlight_.find(object.objectId);
                if (inFlight != inFlight_.end()) {
                    std::erase_if(object.changes, [&](const Change& change) {
                        auto count = inFlight->second.find(lifeKey(change.key));
                        if (count == inFlight->second.end() || count->second <= 0) return false;
                        std::cout << "skipping inflight change for object "
                                  << object.objectId.toString() << " " << change.key << std::endl;
                        return true;
                    });
                }
            }
            receiveCoopObjectChanges(object);
        }
        if (!syncing) scope.suppressAutoKey();
        for (const auto& object : changeSet->objects()) applyCoopChanges(object);
    } catch (...) {
        // What was applied still completes.
        scope.completeBatch(wasRecording);
        throw;
    }
    scope.completeBatch(wasRecording);
    if (syncing) {
        lastSyncedNumber_ = changeSet->id();
    } else if (client_) {
        client_->setLastServerChangeId(changeSet->id());
    }
}

void CoopContext::receiveCoopObjectChanges(ObjectChanges& changes) {
    if (has(changes.objectId)) return;
    const Change* addition = nullptr;
    for (const auto& change : changes.changes) {
        if (change.key == addedPropertyKey) {
            addition = &change;
            break;
        }
    }
    if (!addition) return;
    native::BinaryReader reader(addition->value);
    auto typeKey = static_cast<TypeKey>(readKey(reader, "Added type"));
    auto object = makeCoreInstance(typeKey);
    if (typeKey == 1) {
        // An artboard's x and y under their older keys give way to the newer ones.
        auto hasKey = [&](int64_t key) {
            return std::any_of(changes.changes.begin(), changes.changes.end(),
                               [key](const Change& change) { return change.key == key; });
        };
        if (hasKey(9) && hasKey(13))
            std::erase_if(changes.changes, [](const Change& c) { return c.key == 9; });
        if (hasKey(10) && hasKey(14))
            std::erase_if(changes.changes, [](const Change& c) { return c.key == 10; });
    }
    if (!object) {
        onUnknownObject(changes.objectId);
        return;
    }
    object->setId(changes.objectId);
    addObject(object);
}

void CoopContext::applyCoopChanges(const ObjectChanges& changes) {
    auto object = resolve(changes.objectId);
    if (!object) return;
    for (const auto& change : changes.changes) {
        if (change.key == addedPropertyKey) continue;
        if (change.key == removedPropertyKey) {
            removeObject(*object);
            return;
        }
        applyCoopProperty(*object, static_cast<PropertyKey>(change.key), change.value);
    }
}

void CoopContext::onUnknownObject(const Id& id, int64_t rangeLength) {
    if (client_ && id.client() != client_->clientId()) return;
    highestUnknownObject_ = std::max(highestUnknownObject_, id.object() + rangeLength - 1);
}

// ---- Verdicts ----

void CoopContext::releaseKeys(FreshChange& fresh) {
    for (const auto& [id, key] : fresh.countedKeys) {
        auto object = inFlight_.find(id);
        if (object == inFlight_.end()) continue;
        auto count = object->second.find(key);
        if (count == object->second.end()) continue;
        if (--count->second <= 0) object->second.erase(count);
        if (object->second.empty()) inFlight_.erase(object);
    }
    fresh.countedKeys.clear();
}

void CoopContext::releaseInFlightKeys() {
    for (auto& [changeSet, fresh] : fresh_) fresh.countedKeys.clear();
    inFlight_.clear();
}

CoopContext::FreshChange* CoopContext::findFresh(int64_t changeSetNumber) {
    for (auto& [changeSet, fresh] : fresh_) {
        if (changeSet->id() == changeSetNumber) return &fresh;
    }
    return nullptr;
}

void CoopContext::changesAccepted(const std::shared_ptr<ChangeSet>& changeSet) {
    if (!changeSet) return;
    if (FreshChange* fresh = fresh_.find(changeSet.get())) {
        releaseKeys(*fresh);
        fresh_.erase(changeSet.get());
        if (isTestEnvironment()) std::cout << changeSet->toString() << std::endl;
    }
    abandonChanges(changeSet->id());
}

void CoopContext::changesAcceptedByNumber(int64_t changeSetNumber) {
    if (FreshChange* fresh = findFresh(changeSetNumber)) {
        auto changeSet = fresh->changeSet;
        changesAccepted(changeSet);
        return;
    }
    // A set resent from disk by the sync: the server has it now.
    abandonChanges(changeSetNumber);
}

QCoro::Task<void> CoopContext::changesRejected(std::shared_ptr<ChangeSet> changeSet) {
    auto alive = alive_;
    auto client = client_;
    if (client) co_await client->disconnect();
    if (!*alive) co_return;
    contextLog().info("Changes Rejected!");
    contextLog().warning("Abandoning rejected changeset " + std::to_string(changeSet->id()) +
                         " with " + std::to_string(changeSet->objects().size()) +
                         " object changes.");
    abandonChanges(changeSet->id());
    if (FreshChange* fresh = fresh_.find(changeSet.get())) {
        releaseKeys(*fresh);
        fresh_.erase(changeSet.get());
    }
    if (isTestOrDevelopmentEnvironment()) {
        for (const auto& [journalId, journal] : journals()) {
            for (const auto& entry : journal.entries) debugPrintChanges(entry.get());
        }
    }
    clearJournal();
    releaseInFlightKeys();
    // The server's sync replaces the rejected state.
    if (client && client == client_) co_await client->connect();
}

QCoro::Task<void> CoopContext::resync() {
    auto alive = alive_;
    auto client = client_;
    if (!client) co_return;
    contextLog().warning("Resyncing after a change set that could not be applied");
    co_await client->disconnect();
    if (!*alive) co_return;
    if (client == client_) co_await client->connect();
}

void CoopContext::changesRejectedByNumber(int64_t changeSetNumber) {
    if (FreshChange* fresh = findFresh(changeSetNumber)) {
        (void)changesRejected(fresh->changeSet);
        return;
    }
    contextLog().warning("Abandoning rejected offline changeset " +
                         std::to_string(changeSetNumber) + ".");
    abandonChanges(changeSetNumber);
}

// ---- Connection state and syncs ----

void CoopContext::connectionStateChanged(const CoopConnectionStatus& status) {
    if (status.state == CoopConnectionState::connecting) {
        // Unconfirmed sets go out again with the sync; their keys must not
        // keep other users' changes away for the rest of the session.
        releaseInFlightKeys();
    } else if (status.state == CoopConnectionState::connected) {
        reinitializeNextObjectId();
        syncProgress_.setValue(std::nullopt);
    }
}

void CoopContext::reinitializeNextObjectId() {
    const int64_t client = client_ ? client_->clientId() : 0;
    Id next(client, peekNextObjectId().object());
    for (const auto& [id, object] : objects()) {
        if (id.client() != client) continue;
        int64_t last = id.object() + object->implicitIdCount() - 1;
        if (last >= next.object()) next = Id(client, id.object() + object->implicitIdCount());
    }
    setNextObjectId(next);
    if (highestUnknownObject_ > 0) fastForwardObjectId(Id(client, highestUnknownObject_));
}

void CoopContext::startIncrementalSync() {
    if (incrementalSync_) return;
    incrementalSync_ = true;
    syncScope_.emplace(*this);
    syncScope_->startBatch();
    syncScope_->setRecording(false);
    syncScope_->setApplyingJournalEntry(true);
    syncScope_->suppressAutoKey();
}

void CoopContext::completeIncrementalSync() {
    endIncrementalSync(true);
}

void CoopContext::abortIncrementalSync() {
    endIncrementalSync(false);
}

void CoopContext::endIncrementalSync(bool completed) {
    if (!incrementalSync_) return;
    incrementalSync_ = false;
    auto lastSynced = std::exchange(lastSyncedNumber_, std::nullopt);
    // The sync's switches are put back whether or not completing it throws.
    ScopeExit leave([this] { syncScope_.reset(); });
    reinitializeNextObjectId();
    syncScope_->completeBatch(true);
    if (completed && lastSynced && client_) client_->setLastServerChangeId(lastSynced);
}

void CoopContext::applyFastOpenState(const ChangeSetList& changeSets) {
    for (const auto& changeSet : changeSets) {
        startIncrementalSync();
        try {
            receiveCoopChanges(changeSet);
        } catch (...) {
            abortIncrementalSync();
            throw;
        }
        completeIncrementalSync();
    }
}

// ---- Wipe and players ----

void CoopContext::wipe() {
    onWipe();
    if (persist_) persist_->wipe();
    players_.clear();
    std::vector<std::shared_ptr<Core>> held;
    held.reserve(objects().size());
    for (const auto& [id, object] : objects()) held.push_back(object);
    {
        SwitchScope scope(*this);
        scope.setApplyingJournalEntry(true);
        scope.setRecording(false);
        for (const auto& object : held) removeObject(*object);
    }
    fresh_.clear();
    inFlight_.clear();
}

std::shared_ptr<Player> CoopContext::makeClientSidePlayer(const CoopPlayerRecord& record,
                                                          bool /*isSelf*/) {
    return std::make_shared<Player>(record.clientId, record.userId);
}

void CoopContext::updatePlayers(const std::vector<CoopPlayerRecord>& records) {
    if (!client_) return;
    bool changed = false;
    std::unordered_map<int64_t, bool> listed;
    for (const auto& record : records) {
        listed[record.clientId] = true;
        if (players_.contains(record.clientId)) continue;
        auto player = makeClientSidePlayer(record, record.clientId == client_->clientId());
        if (!player) continue;
        players_.insertOrAssign(record.clientId, player);
        onPlayerAdded(player);
        changed = true;
    }
    std::vector<int64_t> gone;
    for (const auto& [clientId, player] : players_) {
        if (!listed.contains(clientId)) gone.push_back(clientId);
    }
    for (int64_t clientId : gone) {
        auto player = *players_.find(clientId);
        players_.erase(clientId);
        onPlayerRemoved(player);
        changed = true;
    }
    if (changed) onPlayersChanged();
}

void CoopContext::receivePlayerData(const std::vector<PlayerData>& entries) {
    for (const auto& entry : entries) {
        if (auto* player = players_.find(entry.clientId)) (*player)->receivePlayerData(entry);
    }
}

void CoopContext::writePlayerData(int64_t kind, std::span<const uint8_t> bytes) {
    if (client_) client_->writePlayerData(kind, bytes);
}

void CoopContext::cursorMoved(double x, double y) {
    cursorX_ = x;
    cursorY_ = y;
    if (!sendCursorCallback_)
        sendCursorCallback_ = utilities::makeDebounceCallback([this] { sendLastCursor(); });
    // Not restarted: one message per 25 ms at most, with the latest position.
    utilities::debounce(sendCursorCallback_, std::chrono::milliseconds(cursorDebounceMs), false);
}

void CoopContext::sendLastCursor() {
    if (!client_ || client_->status().state != CoopConnectionState::connected || !hasOtherPlayers())
        return;
    auto payload = encodeCursorPayload(cursorX_, cursorY_);
    client_->writePlayerData(playerDataCursor, payload);
}

void CoopContext::chat(std::string_view text) {
    auto payload = encodeChatPayload(text);
    writePlayerData(playerDataChat, payload);
}

void CoopContext::dispose() {
    disposeClient();
    client_.reset();
    if (sendCursorCallback_) utilities::cancelDebounce(sendCursorCallback_);
    players_.clear();
    fresh_.clear();
    inFlight_.clear();
    CoreContext::dispose();
}

}  // namespace kavo::core
