#include "server/collab/document_store.hpp"

#include <gtest/gtest.h>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "server/accounts/account_store.hpp"
#include "server/store/database.hpp"

namespace kavo::server {
namespace {

using core::Change;
using core::ChangeSet;
using core::Id;
using core::ObjectChanges;

Change add(uint8_t typeKey) {
    return Change{1, {typeKey}};
}
Change removal(uint8_t typeKey) {
    return Change{2, {typeKey}};
}
Change prop(int64_t key, uint8_t value) {
    return Change{key, {value}};
}

class DocumentStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = accounts.createUser("ana", "pw", 1000);
        file =
            accounts.createFile(accounts.teamsOf(user)[0].projects[0].id, "Doc", std::nullopt).id;
    }

    CommitResult commit(int64_t number, std::vector<ObjectChanges> objects, int64_t client = 7) {
        ChangeSet set(number, std::move(objects));
        return documents.commit(file, client, user, set, core::encodeChangeSet(set));
    }

    // The file's state as "client-object:type{key=value,...}" in order.
    std::string state() {
        auto full = documents.fullState(file);
        std::string out;
        for (const auto& object : full->objects()) {
            out += std::to_string(object.objectId.client()) + "-" +
                   std::to_string(object.objectId.object()) + ":";
            for (const auto& change : object.changes) {
                out += std::to_string(change.key) + "=" +
                       std::to_string(change.value.empty() ? -1 : change.value[0]) + ",";
            }
            out += " ";
        }
        return out;
    }

    Database db{":memory:"};
    int64_t now = 100;
    AccountStore accounts{db, [this] { return now; }};
    DocumentStore documents{db, [this] { return now; }};
    int64_t user = 0;
    int64_t file = 0;
};

TEST_F(DocumentStoreTest, ServerChangeIdsAreDenseAndStartAfterTheMessageKinds) {
    EXPECT_EQ(documents.head(file), 0);
    EXPECT_EQ(commit(32, {}).serverChangeId, kFirstServerChangeId);
    EXPECT_EQ(commit(33, {}).serverChangeId, kFirstServerChangeId + 1);
    EXPECT_EQ(documents.head(file), kFirstServerChangeId + 1);
    EXPECT_EQ(accounts.file(file)->head, kFirstServerChangeId + 1);
}

TEST_F(DocumentStoreTest, CommitRenumbersTheStoredSet) {
    auto result = commit(40, {ObjectChanges{Id(7, 3), {add(1), prop(4, 0x41)}}});
    ChangeSet expected(result.serverChangeId, {ObjectChanges{Id(7, 3), {add(1), prop(4, 0x41)}}});
    EXPECT_EQ(result.body, core::encodeChangeSet(expected));
    auto stored = documents.changeSets(file, 1, 100, 10, 1 << 20);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].body, result.body);
    EXPECT_EQ(stored[0].objectCount, 1);
}

TEST_F(DocumentStoreTest, AppliesChangesAsAReceivingClientDoes) {
    struct Case {
        const char* name;
        std::vector<std::vector<ObjectChanges>> sets;
        std::string expected;
    };
    const Case cases[] = {
        {"add with properties",
         {{ObjectChanges{Id(7, 1), {add(3), prop(4, 9)}}}},
         "7-1:1=3, 7-1:4=9, "},
        {"property before the addition in one set",
         {{ObjectChanges{Id(7, 1), {prop(4, 9), add(3)}}}},
         "7-1:1=3, 7-1:4=9, "},
        {"property of a missing object is dropped", {{ObjectChanges{Id(7, 1), {prop(4, 9)}}}}, ""},
        {"a second addition keeps the first type",
         {{ObjectChanges{Id(7, 1), {add(3)}}}, {ObjectChanges{Id(7, 1), {add(5), prop(4, 1)}}}},
         "7-1:1=3, 7-1:4=1, "},
        {"removal drops the object and its properties",
         {{ObjectChanges{Id(7, 1), {add(3), prop(4, 9)}}}, {ObjectChanges{Id(7, 1), {removal(3)}}}},
         ""},
        {"changes after a removal in the same set are dropped",
         {{ObjectChanges{Id(7, 1), {add(3)}}}, {ObjectChanges{Id(7, 1), {removal(3), prop(4, 2)}}}},
         ""},
        {"last write wins",
         {{ObjectChanges{Id(7, 1), {add(3), prop(4, 1)}}}, {ObjectChanges{Id(7, 1), {prop(4, 2)}}}},
         "7-1:1=3, 7-1:4=2, "},
        {"entries of one set: every addition first, then the changes",
         {{ObjectChanges{Id(7, 1), {prop(4, 9)}}, ObjectChanges{Id(7, 1), {add(3)}}}},
         "7-1:1=3, 7-1:4=9, "},
        {"entries of one set: a removal between two additions",
         {{ObjectChanges{Id(7, 1), {add(3)}}, ObjectChanges{Id(7, 1), {removal(3)}},
           ObjectChanges{Id(7, 1), {add(3), prop(4, 1)}}}},
         ""},
        {"entries of one set: the removal ends its entry only",
         {{ObjectChanges{Id(7, 1), {add(3)}}},
          {ObjectChanges{Id(7, 2), {add(3)}}, ObjectChanges{Id(7, 1), {removal(3), prop(4, 2)}},
           ObjectChanges{Id(7, 2), {prop(4, 5)}}}},
         "7-2:1=3, 7-2:4=5, "},
        {"an artboard's older x and y give way to the newer keys in its addition",
         {{ObjectChanges{Id(7, 1), {add(1), prop(9, 1), prop(13, 2), prop(10, 3)}}}},
         "7-1:1=1, 7-1:10=3,13=2, "},
        {"the older keys stay on an existing artboard",
         {{ObjectChanges{Id(7, 1), {add(1)}}},
          {ObjectChanges{Id(7, 1), {add(1), prop(9, 1), prop(13, 2), prop(10, 3), prop(14, 4)}}}},
         "7-1:1=1, 7-1:9=1,10=3,13=2,14=4, "},
        {"other types keep them",
         {{ObjectChanges{Id(7, 1), {add(2), prop(9, 1), prop(13, 2)}}}},
         "7-1:1=2, 7-1:9=1,13=2, "},
        {"objects come in id order, additions first",
         {{ObjectChanges{Id(9, 1), {add(2), prop(5, 1)}}, ObjectChanges{Id(7, 2), {add(3)}}}},
         "7-2:1=3, 9-1:1=2, 9-1:5=1, "},
    };
    for (const auto& c : cases) {
        file =
            accounts.createFile(accounts.teamsOf(user)[0].projects[0].id, c.name, std::nullopt).id;
        int64_t number = 32;
        for (const auto& set : c.sets) commit(number++, set);
        EXPECT_EQ(state(), c.expected) << c.name;
    }
}

TEST_F(DocumentStoreTest, FullStateCarriesTheHead) {
    EXPECT_EQ(documents.fullState(file)->id(), 0);
    commit(32, {ObjectChanges{Id(7, 1), {add(3)}}});
    EXPECT_EQ(documents.fullState(file)->id(), kFirstServerChangeId);
}

TEST_F(DocumentStoreTest, FindsACommittedSetByUserNumberAndBytesAfterTheWindow) {
    ChangeSet set(40, {ObjectChanges{Id(7, 1), {add(3)}}});
    auto bytes = core::encodeChangeSet(set);
    int64_t id = documents.commit(file, 7, user, set, bytes).serverChangeId;
    EXPECT_EQ(documents.findCommitted(file, user, 40, bytes, 0), id);
    EXPECT_EQ(documents.findCommitted(file, user, 40, bytes, id - 1), id);
    EXPECT_FALSE(documents.findCommitted(file, user, 41, bytes, 0));
    EXPECT_FALSE(documents.findCommitted(file, user + 1, 40, bytes, 0));
    EXPECT_FALSE(documents.findCommitted(file, user, 40, bytes, id));
    ChangeSet other(40, {ObjectChanges{Id(7, 1), {add(4)}}});
    EXPECT_FALSE(documents.findCommitted(file, user, 40, core::encodeChangeSet(other), 0));
    EXPECT_EQ(documents.duplicateCount(file), 0);

    const int64_t confirmed[] = {id};
    documents.confirm(file, confirmed);
    EXPECT_FALSE(documents.findCommitted(file, user, 40, bytes, 0));
}

TEST_F(DocumentStoreTest, DuplicatesCountRepeatsOfAUserWhateverTheClientId) {
    ChangeSet set(40, {ObjectChanges{Id(7, 1), {add(3)}}});
    auto bytes = core::encodeChangeSet(set);
    documents.commit(file, 7, user, set, bytes);
    documents.commit(file, 8, user, set, bytes);
    documents.commit(file, 9, user, set, bytes);
    EXPECT_EQ(documents.duplicateCount(file), 2);
    int64_t other = accounts.createUser("bob", "pw", 1000);
    documents.commit(file, 10, other, set, bytes);
    EXPECT_EQ(documents.duplicateCount(file), 2);
}

TEST_F(DocumentStoreTest, CommitAllStoresEverySetInOrder) {
    ChangeSet first(40, {ObjectChanges{Id(7, 1), {add(3)}}, ObjectChanges{Id(7, 1), {prop(4, 1)}}});
    ChangeSet second(41, {ObjectChanges{Id(7, 1), {prop(4, 2)}}});
    auto firstBytes = core::encodeChangeSet(first);
    auto secondBytes = core::encodeChangeSet(second);
    const DocumentStore::PendingCommit pending[] = {{file, 7, user, &first, firstBytes},
                                                    {file, 7, user, &second, secondBytes}};
    auto results = documents.commitAll(pending);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].serverChangeId, kFirstServerChangeId);
    EXPECT_EQ(results[1].serverChangeId, kFirstServerChangeId + 1);
    EXPECT_EQ(state(), "7-1:1=3, 7-1:4=2, ");
    // Objects, not entries.
    EXPECT_EQ(documents.changeSets(file, 1, 100, 10, 1 << 20)[0].objectCount, 1);
}

TEST_F(DocumentStoreTest, LimitsOfTheWriterAndTheModel) {
    struct Case {
        const char* name;
        ChangeSet set;
        bool ok;
    };
    const int64_t big = int64_t{1} << 56;
    const Case cases[] = {
        {"plain", ChangeSet(40, {ObjectChanges{Id(7, 1), {add(3), prop(4, 1)}}}), true},
        {"number below 12", ChangeSet(5, {}), false},
        {"number of 2^56", ChangeSet(big, {}), false},
        {"object id of 2^56", ChangeSet(40, {ObjectChanges{Id(7, big), {add(3)}}}), false},
        {"negative client", ChangeSet(40, {ObjectChanges{Id(-1, 1), {add(3)}}}), false},
        {"key past 32 bits", ChangeSet(40, {ObjectChanges{Id(7, 1), {prop(int64_t{1} << 31, 1)}}}),
         false},
        {"type key of 2^60",
         ChangeSet(40, {ObjectChanges{Id(7, 1),
                                      {Change{1, std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80,
                                                                      0x80, 0x80, 0x80, 0x10}}}}}),
         false},
        {"type key past 32 bits",
         ChangeSet(
             40, {ObjectChanges{Id(7, 1),
                                {Change{2, std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x10}}}}}),
         false},
        {"type key with trailing bytes",
         ChangeSet(40, {ObjectChanges{Id(7, 1), {Change{1, {3, 0}}}}}), false},
        {"addition without a type key", ChangeSet(40, {ObjectChanges{Id(7, 1), {Change{1, {}}}}}),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(!changeSetLimitError(c.set), c.ok) << c.name;
}

TEST_F(DocumentStoreTest, FullStateLeavesOutStoredObjectsClientsCannotHold) {
    commit(32, {ObjectChanges{Id(7, 1), {add(3), prop(4, 1)}}, ObjectChanges{Id(9, 1), {add(3)}}});
    db.prepare("UPDATE objects SET type_key = ? WHERE client = 7").bind(1, int64_t{1} << 60).run();
    db.prepare(
          "INSERT INTO properties(file_id, client, object, key, value) VALUES(?, 9, 1, ?, x'01')")
        .bind(1, file)
        .bind(2, int64_t{1} << 40)
        .run();
    EXPECT_EQ(state(), "9-1:1=3, ");
    EXPECT_NO_THROW(core::encodeChangeSet(*documents.fullState(file)));
}

TEST_F(DocumentStoreTest, RangesAreCappedByCountAndBytes) {
    for (int i = 0; i < 5; i++) commit(32 + i, {ObjectChanges{Id(7, i + 1), {add(3)}}});
    EXPECT_EQ(documents.changeSets(file, 12, 16, 10, 1 << 20).size(), 5u);
    EXPECT_EQ(documents.changeSets(file, 13, 14, 10, 1 << 20).size(), 2u);
    EXPECT_EQ(documents.changeSets(file, 12, 16, 3, 1 << 20).size(), 3u);
    // A page always holds at least one set, however small the byte cap.
    EXPECT_EQ(documents.changeSets(file, 12, 16, 10, 1).size(), 1u);
}

TEST_F(DocumentStoreTest, ReusesAClientIdOnlyForItsUserWhileFree) {
    auto always = [](int64_t) { return true; };
    int64_t first = documents.assignClientId(user, 0, always);
    EXPECT_GE(first, 1);
    EXPECT_EQ(documents.assignClientId(user, first, always), first);
    EXPECT_NE(documents.assignClientId(user, first, [](int64_t) { return false; }), first);
    int64_t other = accounts.createUser("bob", "pw", 1000);
    EXPECT_NE(documents.assignClientId(other, first, always), first);
    EXPECT_NE(documents.assignClientId(user, 9999, always), 9999);
}

TEST_F(DocumentStoreTest, IdsThatNeverReachedReadyAreHandedOutAgain) {
    auto always = [](int64_t) { return true; };
    int64_t first = documents.assignClientId(user, 0, always);
    const int64_t clients = documents.clientCount();
    EXPECT_EQ(documents.assignClientId(user, 0, always), first);
    EXPECT_EQ(documents.clientCount(), clients);
    // Not while another connection holds it.
    int64_t second = documents.assignClientId(user, 0, [&](int64_t id) { return id != first; });
    EXPECT_NE(second, first);
    documents.markClientUsed(first);
    documents.markClientUsed(second);
    int64_t third = documents.assignClientId(user, 0, always);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
}

TEST_F(DocumentStoreTest, WipeFlagIsPerFileAndUser) {
    int64_t other = accounts.createUser("bob", "pw", 1000);
    int64_t otherFile =
        accounts.createFile(accounts.teamsOf(user)[0].projects[0].id, "Other", std::nullopt).id;
    EXPECT_FALSE(documents.needsWipe(file, user));
    int64_t generation = documents.flagWipe(file, user);
    EXPECT_TRUE(documents.needsWipe(file, user));
    EXPECT_FALSE(documents.needsWipe(file, other));
    EXPECT_FALSE(documents.needsWipe(otherFile, user));
    // Raised again since: an older clear leaves it.
    int64_t again = documents.flagWipe(file, user);
    documents.clearWipe(file, user, generation);
    EXPECT_TRUE(documents.needsWipe(file, user));
    documents.clearWipe(file, user, again);
    EXPECT_FALSE(documents.needsWipe(file, user));
}

}  // namespace
}  // namespace kavo::server
