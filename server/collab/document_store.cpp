#include "server/collab/document_store.hpp"

#include <algorithm>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/credentials.hpp"
#include "server/store/database.hpp"

namespace kavo::server {

namespace {

std::vector<uint8_t> digestOf(std::span<const uint8_t> bytes) {
    return sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

uint64_t typeKeyOf(const std::vector<uint8_t>& value) {
    native::BinaryReader reader(value);
    return reader.readVarUint();
}

}  // namespace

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
    db_.prepare("INSERT INTO clients(user_id, created) VALUES(?, ?)")
        .bind(1, userId)
        .bind(2, clock_())
        .run();
    return db_.lastInsertRowId();
}

std::optional<int64_t> DocumentStore::findCommitted(int64_t fileId, int64_t userId,
                                                    std::span<const int64_t> clientIds,
                                                    int64_t number,
                                                    std::span<const uint8_t> originalBytes,
                                                    int64_t after) const {
    auto digest = digestOf(originalBytes);
    auto stmt = db_.prepare(
        "SELECT server_change_id, client_id FROM change_sets WHERE file_id = ? AND client_number = "
        "? "
        "AND user_id = ? AND origin_digest = ? AND server_change_id > ? AND confirmed = 0 ORDER BY "
        "server_change_id");
    stmt.bind(1, fileId)
        .bind(2, number)
        .bind(3, userId)
        .bind(4, std::span<const uint8_t>(digest))
        .bind(5, after);
    while (stmt.step()) {
        int64_t client = stmt.columnInt(1);
        for (int64_t id : clientIds) {
            if (id == client) return stmt.columnInt(0);
        }
    }
    return std::nullopt;
}

CommitResult DocumentStore::commit(int64_t fileId, int64_t clientId, int64_t userId,
                                   const core::ChangeSet& changeSet,
                                   std::span<const uint8_t> originalBytes) {
    Transaction transaction(db_);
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

    // The same rules as a receiving client: an object is created from its first
    // addition before its changes run; then, in order, a removal deletes it, an
    // addition is skipped and a property is set only while the object exists.
    for (const auto& object : changeSet.objects()) {
        bool present = bindId(exists, object.objectId).step();
        if (!present) {
            for (const auto& change : object.changes) {
                if (change.key != 1) continue;
                bindId(addObject, object.objectId)
                    .bind(4, static_cast<int64_t>(typeKeyOf(change.value)))
                    .run();
                present = true;
                break;
            }
        }
        for (const auto& change : object.changes) {
            if (change.key == 1) continue;
            if (change.key == 2) {
                if (present) {
                    bindId(removeProperties, object.objectId).run();
                    bindId(removeObject, object.objectId).run();
                    present = false;
                }
                continue;
            }
            if (!present) continue;
            bindId(setProperty, object.objectId)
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
        .bind(3, clientId)
        .bind(4, changeSet.id())
        .bind(5, std::span<const uint8_t>(digestOf(originalBytes)))
        .bind(6, userId)
        .bind(7, static_cast<int64_t>(changeSet.objects().size()))
        .bind(8, std::span<const uint8_t>(result.body))
        .bind(9, clock_())
        .run();
    db_.prepare("UPDATE files SET head = ?, updated = ? WHERE id = ?")
        .bind(1, serverChangeId)
        .bind(2, clock_())
        .bind(3, fileId)
        .run();
    transaction.commit();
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
        "GROUP BY client_id, client_number, origin_digest)");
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
        native::BinaryWriter typeKey(10);
        typeKey.writeVarUint(static_cast<uint64_t>(objects.columnInt(2)));
        addition.changes.push_back(core::Change{1, typeKey.toBytes()});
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
        // Objects come in the same order as the additions above.
        while (index < additions && state->objects()[index].objectId != id) index++;
        if (index == additions) break;
        if (state->objects().size() == additions || state->objects().back().objectId != id) {
            state->objects().push_back(core::ObjectChanges{id, {}});
        }
        state->objects().back().changes.push_back(
            core::Change{properties.columnInt(2), properties.columnBlob(3)});
    }
    return state;
}

bool DocumentStore::needsWipe(int64_t fileId, int64_t clientId) const {
    auto stmt =
        db_.prepare("SELECT needs_wipe FROM file_clients WHERE file_id = ? AND client_id = ?");
    stmt.bind(1, fileId).bind(2, clientId);
    return stmt.step() && stmt.columnInt(0) != 0;
}

void DocumentStore::setNeedsWipe(int64_t fileId, int64_t clientId, bool value) {
    db_.prepare(
           "INSERT INTO file_clients(file_id, client_id, needs_wipe) VALUES(?, ?, ?) "
           "ON CONFLICT(file_id, client_id) DO UPDATE SET needs_wipe = excluded.needs_wipe")
        .bind(1, fileId)
        .bind(2, clientId)
        .bind(3, static_cast<int64_t>(value ? 1 : 0))
        .run();
}

}  // namespace kavo::server
