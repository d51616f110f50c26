#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavo::core {
class ChangeSet;
}

namespace kavo::server {

class Database;

// The first server change id of every file: ids 0 to 11 are message kinds.
inline constexpr int64_t kFirstServerChangeId = 12;

// Why a change set cannot be stored or sent on, or nothing: every number, id
// and key must fit the wire's varuints (below 2^56) and the document model
// (keys and type keys are 32-bit), and an addition or removal carries exactly
// one varuint.
std::optional<std::string> changeSetLimitError(const core::ChangeSet& changeSet);

struct StoredChangeSet {
    int64_t serverChangeId = 0;
    int64_t objectCount = 0;
    // The change set numbered with its server change id, in the wire form.
    std::vector<uint8_t> body;
};

struct CommitResult {
    int64_t serverChangeId = 0;
    // The renumbered change set, ready to forward.
    std::vector<uint8_t> body;
};

// Durable collaboration state of every file: each accepted change set under its
// server change id, and the current objects and properties (what a fresh client
// receives). A commit is one SQLite transaction (WAL, synchronous FULL), so once
// commit() returns the change set survives a crash. Main thread only.
class DocumentStore {
public:
    using Clock = std::function<int64_t()>;

    DocumentStore(Database& db, Clock clock);

    // 0 while the file has no change set.
    int64_t head(int64_t fileId) const;

    // The requested id when it exists, belongs to the user and isFree says so;
    // else a free id of the user that never reached ready; otherwise a new id (>= 1).
    int64_t assignClientId(int64_t userId, int64_t requested,
                           const std::function<bool(int64_t)>& isFree);
    // The id reached ready: it may have made objects, so it is never handed to
    // another connection that did not ask for it.
    void markClientUsed(int64_t clientId);
    int64_t clientCount() const;

    // A change set already committed for this user (whatever its client id)
    // with this number and these exact bytes, after server change id `after`,
    // whose accept the client has not yet been seen to receive.
    std::optional<int64_t> findCommitted(int64_t fileId, int64_t userId, int64_t number,
                                         std::span<const uint8_t> originalBytes,
                                         int64_t after) const;

    // Stores the set under the next server change id and applies it to the
    // file's objects, all in one transaction. Throws DatabaseError when the
    // transaction fails (then nothing was stored). The set must be within
    // changeSetLimitError's limits.
    CommitResult commit(int64_t fileId, int64_t clientId, int64_t userId,
                        const core::ChangeSet& changeSet, std::span<const uint8_t> originalBytes);

    // Several commits in one transaction (one durable write for all); the
    // results in order. Throws DatabaseError when it fails: then none was stored.
    struct PendingCommit {
        int64_t fileId = 0;
        int64_t clientId = 0;
        int64_t userId = 0;
        const core::ChangeSet* changeSet = nullptr;
        std::span<const uint8_t> originalBytes;
    };
    std::vector<CommitResult> commitAll(std::span<const PendingCommit> commits);

    // The client got the accepts of these change sets: they are no longer resent.
    void confirm(int64_t fileId, std::span<const int64_t> serverChangeIds);

    // Change sets with from <= id <= to, in order, at most maxCount and (past the
    // first) maxBytes of bodies.
    std::vector<StoredChangeSet> changeSets(int64_t fileId, int64_t from, int64_t to,
                                            size_t maxCount, size_t maxBytes) const;
    int64_t changeSetCount(int64_t fileId) const;
    // Stored change sets that repeat another one of the same user (same number
    // and bytes under another server change id), whatever their client ids.
    int64_t duplicateCount(int64_t fileId) const;

    // One change set that recreates the file: every addition first, then every
    // object's properties by ascending key; numbered with the head. Stored data
    // that cannot be sent (see changeSetLimitError) is left out and logged.
    std::shared_ptr<core::ChangeSet> fullState(int64_t fileId) const;

    // The user's next connection to the file owes a full state. Flagging
    // returns a generation; clearing with it does nothing when the flag was
    // raised again since.
    bool needsWipe(int64_t fileId, int64_t userId) const;
    int64_t flagWipe(int64_t fileId, int64_t userId);
    void clearWipe(int64_t fileId, int64_t userId, int64_t generation);

private:
    CommitResult commitOne(const PendingCommit& pending);

    Database& db_;
    Clock clock_;
};

}  // namespace kavo::server
