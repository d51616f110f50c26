#include "server/collab/document_store.hpp"

#include <algorithm>
#include <climits>
#include <deque>
#include <set>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/credentials.hpp"
#include "server/store/database.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::server {

namespace {

// The writer's varuints stop below 2^56; keys and type keys are ints in the model.
constexpr int64_t kVarUintLimit = int64_t{1} << 56;
constexpr int64_t kModelKeyLimit = INT_MAX;

bool fitsWire(int64_t value) {
    return value >= 0 && value < kVarUintLimit;
}

bool fitsModelKey(int64_t value) {
    return value >= 0 && value <= kModelKeyLimit;
}

bool fitsId(const core::Id& id) {
    return fitsWire(id.client()) && fitsWire(id.object());
}

bool idBefore(const core::Id& a, const core::Id& b) {
    return a.client() < b.client() || (a.client() == b.client() && a.object() < b.object());
}

const utilities::Logger& storeLog() {
    static auto& logger = utilities::Logger::get("Document Store");
    return logger;
}

std::vector<uint8_t> digestOf(std::span<const uint8_t> bytes) {
    return sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

uint64_t typeKeyOf(const std::vector<uint8_t>& value) {
    native::BinaryReader reader(value);
    return reader.readVarUint();
}

// Objects of one change set, the artboard's older x and y dropped where the
// newer keys come in the addition that creates it (as a receiving client does).
class AppliedObjects {
public:
    explicit AppliedObjects(const core::ChangeSet& changeSet) : changeSet_(changeSet) {
        for (const auto& object : changeSet.objects()) lists_.push_back(&object.changes);
    }
    const std::vector<core::Change>& changes(size_t index) const { return *lists_[index]; }

    void dropOlderArtboardKeys(size_t index) {
        const auto& original = changeSet_.objects()[index].changes;
        auto has = [&](int64_t key) {
            return std::any_of(original.begin(), original.end(),
                               [key](const core::Change& change) { return change.key == key; });
        };
        const bool dropX = has(9) && has(13);
        const bool dropY = has(10) && has(14);
        if (!dropX && !dropY) return;
        auto& copy = filtered_.emplace_back(original);
        std::erase_if(copy, [&](const core::Change& change) {
            return (dropX && change.key == 9) || (dropY && change.key == 10);
        });
        lists_[index] = &copy;
    }

private:
    const core::ChangeSet& changeSet_;
    std::vector<const std::vector<core::Change>*> lists_;
    std::deque<std::vector<core::Change>> filtered_;
};

constexpr uint64_t kArtboardTypeKey = 1;

}  // namespace

std::optional<std::string> changeSetLimitError(const core::ChangeSet& changeSet) {
    if (changeSet.id() < core::firstChangeSetNumber || !fitsWire(changeSet.id()))
        return "change set number out of range";
    for (const auto& object : changeSet.objects()) {
        if (!fitsId(object.objectId))
            return "object id " + object.objectId.toString() + " too large";
        for (const auto& change : object.changes) {
            if (!fitsModelKey(change.key)) return "property key too large";
            if (change.key != 1 && change.key != 2) continue;
            native::BinaryReader value(change.value);
            uint64_t typeKey = 0;
            try {
                typeKey = value.readVarUint();
            } catch (const std::exception&) {
                return "addition or removal without a type key";
            }
            if (!value.isEOF()) return "type key with trailing bytes";
            if (typeKey > static_cast<uint64_t>(kModelKeyLimit)) return "type key too large";
        }
    }
    return std::nullopt;
}

DocumentStore::DocumentStore(Database& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

int64_t DocumentStore::head(int64_t fileId) const {
    auto stmt = db_.prepare("SELECT head FROM files WHERE id = ?");
    stmt.bind(1, fileId);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

int64_t DocumentStore::assignClientId(int64_t userId, int64_t requested,
                                      const std::function<bool(int64_t)>& isFree) {
    if (requested > 0) {
        auto stmt = db_.prepare("SELECT user_id FROM clients WHERE id = ?");
        stmt.bind(1, requested);
        if (stmt.step() && stmt.columnInt(0) == userId && isFree(requested)) return requested;
    }
    auto unused = db_.prepare("SELECT id FROM clients WHERE user_id = ? AND used = 0 ORDER BY id");
    unused.bind(1, userId);
    while (unused.step()) {
        int64_t id = unused.columnInt(0);
        if (isFree(id)) return id;
    }
    db_.prepare("INSERT INTO clients(user_id, created, used) VALUES(?, ?, 0)")
        .bind(1, userId)
        .bind(2, clock_())
        .run();
    return db_.lastInsertRowId();
}

void DocumentStore::markClientUsed(int64_t clientId) {
    db_.prepare("UPDATE clients SET used = 1 WHERE id = ? AND used = 0").bind(1, clientId).run();
}

int64_t DocumentStore::clientCount() const {
    auto stmt = db_.prepare("SELECT COUNT(*) FROM clients");
    return stmt.step() ? stmt.columnInt(0) : 0;
}

std::optional<int64_t> DocumentStore::findCommitted(int64_t fileId, int64_t userId, int64_t number,
                                                    std::span<const uint8_t> originalBytes,
                                                    int64_t after) const {
    auto digest = digestOf(originalBytes);
    auto stmt = db_.prepare(
        "SELECT server_change_id FROM change_sets WHERE file_id = ? AND user_id = ? AND "
        "client_number = ? AND origin_digest = ? AND server_change_id > ? AND confirmed = 0 "
        "ORDER BY server_change_id LIMIT 1");
    stmt.bind(1, fileId)
        .bind(2, userId)
        .bind(3, number)
        .bind(4, std::span<const uint8_t>(digest))
        .bind(5, after);
    if (stmt.step()) return stmt.columnInt(0);
    return std::nullopt;
}

CommitResult DocumentStore::commit(int64_t fileId, int64_t clientId, int64_t userId,
                                   const core::ChangeSet& changeSet,
                                   std::span<const uint8_t> originalBytes) {
    const PendingCommit pending{fileId, clientId, userId, &changeSet, originalBytes};
    return commitAll(std::span<const PendingCommit>(&pending, 1)).front();
}

std::vector<CommitResult> DocumentStore::commitAll(std::span<const PendingCommit> commits) {
    std::vector<CommitResult> results;
    if (commits.empty()) return results;
    results.reserve(commits.size());
    Transaction transaction(db_);
    for (const auto& pending : commits) results.push_back(commitOne(pending));
    transaction.commit();
    return results;
}

CommitResult DocumentStore::commitOne(const PendingCommit& pending) {
    const int64_t fileId = pending.fileId;
    const core::ChangeSet& changeSet = *pending.changeSet;
    int64_t serverChangeId = std::max(head(fileId) + 1, kFirstServerChangeId);

    core::ChangeSet renumbered(serverChangeId, changeSet.objects());

    CommitResult result{serverChangeId, core::encodeChangeSet(renumbered)};

    auto exists =
        db_.prepare("SELECT 1 FROM objects WHERE file_id = ? AND client = ? AND object = ?");
    auto addObject =
        db_.prepare("INSERT INTO objects(file_id, client, object, type_key) VALUES(?, ?, ?, ?)");
    auto removeObject =
        db_.prepare("DELETE FROM objects WHERE file_id = ? AND client = ? AND object = ?");
    auto removeProperties =
        db_.prepare("DELETE FROM properties WHERE file_id = ? AND client = ? AND object = ?");
    auto setProperty = db_.prepare(
        "INSERT INTO properties(file_id, client, object, key, value) VALUES(?, ?, ?, ?, ?) "
        "ON CONFLICT(file_id, client, object, key) DO UPDATE SET value = excluded.value");
    auto bindId = [&](Statement& stmt, const core::Id& id) -> Statement& {
        stmt.reset();
        return stmt.bind(1, fileId).bind(2, id.client()).bind(3, id.object());
    };

    // The same rules as a receiving client: first every entry that adds a
    // missing object creates it (from its first addition), then every entry's
    // changes run in order, each only while its object exists: a removal
    // deletes the object and ends the entry, the last write wins.
    const auto& objects = changeSet.objects();
    AppliedObjects applied(changeSet);
    std::set<std::pair<int64_t, int64_t>> distinct;
    for (size_t i = 0; i < objects.size(); i++) {
        const core::Id& id = objects[i].objectId;
        distinct.emplace(id.client(), id.object());
        if (bindId(exists, id).step()) continue;
        for (const auto& change : objects[i].changes) {
            if (change.key != 1) continue;
            const uint64_t typeKey = typeKeyOf(change.value);
            if (typeKey == kArtboardTypeKey) applied.dropOlderArtboardKeys(i);
            bindId(addObject, id).bind(4, static_cast<int64_t>(typeKey)).run();
            break;
        }
    }
    for (size_t i = 0; i < objects.size(); i++) {
        const core::Id& id = objects[i].objectId;
        if (!bindId(exists, id).step()) continue;
        for (const auto& change : applied.changes(i)) {
            if (change.key == 1) continue;
            if (change.key == 2) {
                bindId(removeProperties, id).run();
                bindId(removeObject, id).run();
                break;
            }
            bindId(setProperty, id)
                .bind(4, change.key)
                .bind(5, std::span<const uint8_t>(change.value))
                .run();
        }
    }

    db_.prepare(
           "INSERT INTO change_sets(file_id, server_change_id, client_id, client_number, "
           "origin_digest, user_id, "
           "object_count, body, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, fileId)
        .bind(2, serverChangeId)
        .bind(3, pending.clientId)
        .bind(4, changeSet.id())
        .bind(5, std::span<const uint8_t>(digestOf(pending.originalBytes)))
        .bind(6, pending.userId)
        .bind(7, static_cast<int64_t>(distinct.size()))
        .bind(8, std::span<const uint8_t>(result.body))
        .bind(9, clock_())
        .run();
    db_.prepare("UPDATE files SET head = ?, updated = ? WHERE id = ?")
        .bind(1, serverChangeId)
        .bind(2, clock_())
        .bind(3, fileId)
        .run();
    return result;
}

void DocumentStore::confirm(int64_t fileId, std::span<const int64_t> serverChangeIds) {
    if (serverChangeIds.empty()) return;
    auto stmt = db_.prepare(
        "UPDATE change_sets SET confirmed = 1 WHERE file_id = ? AND server_change_id = ?");
    for (int64_t id : serverChangeIds) {
        stmt.reset();
        stmt.bind(1, fileId).bind(2, id).run();
    }
}

std::vector<StoredChangeSet> DocumentStore::changeSets(int64_t fileId, int64_t from, int64_t to,
                                                       size_t maxCount, size_t maxBytes) const {
    std::vector<StoredChangeSet> sets;
    auto stmt = db_.prepare(
        "SELECT server_change_id, object_count, body FROM change_sets WHERE file_id = ? AND "
        "server_change_id >= ? "
        "AND server_change_id <= ? ORDER BY server_change_id");
    stmt.bind(1, fileId).bind(2, from).bind(3, to);
    size_t bytes = 0;
    while (sets.size() < maxCount && stmt.step()) {
        StoredChangeSet set{stmt.columnInt(0), stmt.columnInt(1), stmt.columnBlob(2)};
        if (!sets.empty() && bytes + set.body.size() > maxBytes) break;
        bytes += set.body.size();
        sets.push_back(std::move(set));
    }
    return sets;
}

int64_t DocumentStore::changeSetCount(int64_t fileId) const {
    auto stmt = db_.prepare("SELECT COUNT(*) FROM change_sets WHERE file_id = ?");
    stmt.bind(1, fileId);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

int64_t DocumentStore::duplicateCount(int64_t fileId) const {
    auto stmt = db_.prepare(
        "SELECT COALESCE(SUM(n - 1), 0) FROM (SELECT COUNT(*) AS n FROM change_sets WHERE file_id "
        "= ? "
        "GROUP BY user_id, client_number, origin_digest)");
    stmt.bind(1, fileId);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

std::shared_ptr<core::ChangeSet> DocumentStore::fullState(int64_t fileId) const {
    auto state =
        std::make_shared<core::ChangeSet>(head(fileId), std::vector<core::ObjectChanges>{});
    auto objects = db_.prepare(
        "SELECT client, object, type_key FROM objects WHERE file_id = ? ORDER BY client, object");
    objects.bind(1, fileId);
    while (objects.step()) {
        core::ObjectChanges addition;
        addition.objectId = core::Id(objects.columnInt(0), objects.columnInt(1));
        const int64_t typeKey = objects.columnInt(2);
        if (!fitsId(addition.objectId) || !fitsModelKey(typeKey)) {
            storeLog().warning("File " + std::to_string(fileId) + ": leaving out object " +
                               addition.objectId.toString() + " of type " +
                               std::to_string(typeKey) + ", which clients cannot hold");
            continue;
        }
        native::BinaryWriter typeKeyBytes(10);
        typeKeyBytes.writeVarUint(static_cast<uint64_t>(typeKey));
        addition.changes.push_back(core::Change{1, typeKeyBytes.toBytes()});
        state->objects().push_back(std::move(addition));
    }
    const size_t additions = state->objects().size();
    auto properties = db_.prepare(
        "SELECT client, object, key, value FROM properties WHERE file_id = ? ORDER BY client, "
        "object, key");
    properties.bind(1, fileId);
    size_t index = 0;
    while (properties.step()) {
        core::Id id(properties.columnInt(0), properties.columnInt(1));
        const int64_t key = properties.columnInt(2);
        // Objects come in the same order as the additions above; properties of
        // objects left out find none and are skipped.
        while (index < additions && idBefore(state->objects()[index].objectId, id)) index++;
        if (index == additions) break;
        if (state->objects()[index].objectId != id) continue;
        if (!fitsModelKey(key)) {
            storeLog().warning("File " + std::to_string(fileId) + ": leaving out key " +
                               std::to_string(key) + " of object " + id.toString());
            continue;
        }
        if (state->objects().size() == additions || state->objects().back().objectId != id) {
            state->objects().push_back(core::ObjectChanges{id, {}});
        }
        state->objects().back().changes.push_back(core::Change{key, properties.columnBlob(3)});
    }
    return state;
}

bool DocumentStore::needsWipe(int64_t fileId, int64_t userId) const {
    auto stmt = db_.prepare("SELECT needs_wipe FROM file_users WHERE file_id = ? AND user_id = ?");
    stmt.bind(1, fileId).bind(2, userId);
    return stmt.step() && stmt.columnInt(0) != 0;
}

int64_t DocumentStore::flagWipe(int64_t fileId, int64_t userId) {
    db_.prepare(
           "INSERT INTO file_users(file_id, user_id, needs_wipe, wipe_generation) VALUES(?, ?, 1, "
           "1) ON CONFLICT(file_id, user_id) DO UPDATE SET needs_wipe = 1, "
           "wipe_generation = wipe_generation + 1")
        .bind(1, fileId)
        .bind(2, userId)
        .run();
    auto stmt =
        db_.prepare("SELECT wipe_generation FROM file_users WHERE file_id = ? AND user_id = ?");
    stmt.bind(1, fileId).bind(2, userId);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

void DocumentStore::clearWipe(int64_t fileId, int64_t userId, int64_t generation) {
    db_.prepare(
           "UPDATE file_users SET needs_wipe = 0 WHERE file_id = ? AND user_id = ? AND "
           "wipe_generation = ?")
        .bind(1, fileId)
        .bind(2, userId)
        .bind(3, generation)
        .run();
}

}  // namespace kavo::server
