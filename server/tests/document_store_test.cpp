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

TEST_F(DocumentStoreTest, FindsACommittedSetOnlyByItsOriginAfterTheWindow) {
    ChangeSet set(40, {ObjectChanges{Id(7, 1), {add(3)}}});
    auto bytes = core::encodeChangeSet(set);
    int64_t id = documents.commit(file, 7, user, set, bytes).serverChangeId;
    const int64_t seven[] = {7};
    const int64_t others[] = {8, 9};
    const int64_t both[] = {8, 7};
    EXPECT_EQ(documents.findCommitted(file, user, seven, 40, bytes, 0), id);
    EXPECT_EQ(documents.findCommitted(file, user, both, 40, bytes, id - 1), id);
    EXPECT_FALSE(documents.findCommitted(file, user, others, 40, bytes, 0));
    EXPECT_FALSE(documents.findCommitted(file, user, seven, 41, bytes, 0));
    EXPECT_FALSE(documents.findCommitted(file, user + 1, seven, 40, bytes, 0));
    EXPECT_FALSE(documents.findCommitted(file, user, seven, 40, bytes, id));
    ChangeSet other(40, {ObjectChanges{Id(7, 1), {add(4)}}});
    EXPECT_FALSE(documents.findCommitted(file, user, seven, 40, core::encodeChangeSet(other), 0));
    EXPECT_EQ(documents.duplicateCount(file), 0);

    const int64_t confirmed[] = {id};
    documents.confirm(file, confirmed);
    EXPECT_FALSE(documents.findCommitted(file, user, seven, 40, bytes, 0));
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

TEST_F(DocumentStoreTest, WipeFlagIsPerFileAndClient) {
    EXPECT_FALSE(documents.needsWipe(file, 7));
    documents.setNeedsWipe(file, 7, true);
    EXPECT_TRUE(documents.needsWipe(file, 7));
    EXPECT_FALSE(documents.needsWipe(file, 8));
    documents.setNeedsWipe(file, 7, false);
    EXPECT_FALSE(documents.needsWipe(file, 7));
}

}  // namespace
}  // namespace kavo::server
