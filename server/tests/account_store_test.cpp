#include "server/accounts/account_store.hpp"

#include <gtest/gtest.h>

#include "server/accounts/credentials.hpp"
#include "server/store/database.hpp"

namespace kavo::server {
namespace {

class AccountStoreTest : public ::testing::Test {
protected:
    Database db{":memory:"};
    int64_t now = 1'000'000;
    AccountStore accounts{db, [this] { return now; }};
};

TEST_F(AccountStoreTest, NewUserGetsATeamWithOnePersonalProject) {
    EXPECT_FALSE(accounts.hasUsers());
    int64_t id = accounts.createUser("ana", "pw", 1000);
    EXPECT_TRUE(accounts.hasUsers());
    auto teams = accounts.teamsOf(id);
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams[0].permission, "Owner");
    ASSERT_EQ(teams[0].projects.size(), 1u);
    EXPECT_TRUE(teams[0].projects[0].draftSpace);
    EXPECT_EQ(accounts.projectAccess(id, teams[0].projects[0].id), Access::write);
    // Users and teams share one owner-id space.
    EXPECT_NE(teams[0].id, id);
}

TEST_F(AccountStoreTest, AuthenticatesOnlyWithTheRightPassword) {
    accounts.createUser("ana", "secret", 1000);
    EXPECT_TRUE(accounts.authenticate("ana", "secret"));
    EXPECT_FALSE(accounts.authenticate("ana", "Secret"));
    EXPECT_FALSE(accounts.authenticate("bob", "secret"));
    EXPECT_THROW(accounts.createUser("ana", "again", 1000), DatabaseError);
}

TEST_F(AccountStoreTest, PasswordsAreStoredOnlyAsHashes) {
    accounts.createUser("ana", "plain-text-secret", 1000);
    auto stmt = db.prepare("SELECT password_hash FROM users");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnText(0).find("plain-text-secret"), std::string::npos);
}

TEST_F(AccountStoreTest, SessionsAreStoredAsDigestsAndExpire) {
    int64_t id = accounts.createUser("ana", "pw", 1000);
    std::string token = accounts.createSession(id);
    auto stmt = db.prepare("SELECT token_hash FROM sessions");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnBlob(0), sha256(token));

    EXPECT_EQ(accounts.userForSession(token)->username, "ana");
    EXPECT_FALSE(accounts.userForSession(token + "x"));
    EXPECT_FALSE(accounts.userForSession(""));
    now += AccountStore::kSessionLifetimeSeconds;
    EXPECT_FALSE(accounts.userForSession(token));
}

TEST_F(AccountStoreTest, SignedOutSessionNoLongerWorks) {
    int64_t id = accounts.createUser("ana", "pw", 1000);
    std::string token = accounts.createSession(id);
    accounts.deleteSession(token);
    EXPECT_FALSE(accounts.userForSession(token));
}

TEST_F(AccountStoreTest, FileAccessFollowsTheTeamRole) {
    int64_t ana = accounts.createUser("ana", "pw", 1000);
    int64_t bob = accounts.createUser("bob", "pw", 1000);
    auto team = accounts.teamsOf(ana)[0];
    auto file = accounts.createFile(team.projects[0].id, "Doc", std::nullopt);
    EXPECT_EQ(accounts.fileAccess(ana, file.id), Access::write);
    EXPECT_EQ(accounts.fileAccess(bob, file.id), Access::none);
    EXPECT_EQ(accounts.fileAccess(ana, file.id + 100), Access::none);

    struct Case {
        const char* permission;
        Access access;
    };
    for (auto [permission, access] :
         {Case{"Viewer", Access::read}, Case{"Reader", Access::read}, Case{"Member", Access::write},
          Case{"Admin", Access::write}, Case{"Purchaser", Access::none},
          Case{"admin", Access::none}}) {
        db.prepare(
              "INSERT OR REPLACE INTO team_members(team_id, user_id, permission) VALUES(?, ?, ?)")
            .bind(1, team.id)
            .bind(2, bob)
            .bind(3, std::string_view(permission))
            .run();
        EXPECT_EQ(accounts.fileAccess(bob, file.id), access) << permission;
    }
}

TEST_F(AccountStoreTest, ListsFilesOfAProjectRootAndRecents) {
    int64_t ana = accounts.createUser("ana", "pw", 1000);
    int64_t project = accounts.teamsOf(ana)[0].projects[0].id;
    auto first = accounts.createFile(project, "First", std::nullopt);
    now += 10;
    auto second = accounts.createFile(project, "Second", std::nullopt);
    auto root = accounts.filesIn(project, std::nullopt);
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].id, first.id);
    auto recents = accounts.recentFiles(ana);
    ASSERT_EQ(recents.size(), 2u);
    EXPECT_EQ(recents[0].id, second.id);
    EXPECT_TRUE(accounts.filesIn(project, 5).empty());
}

TEST_F(AccountStoreTest, TelemetryKeepsOnlyTheNewestBatches) {
    AccountStore sink(
        db, [this] { return now; }, 3);
    for (int i = 0; i < 5; i++)
        sink.recordTelemetry(std::nullopt, "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(sink.telemetryCount(), 3);
    auto stmt = db.prepare("SELECT body FROM telemetry ORDER BY id LIMIT 1");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.columnText(0), "{\"n\":2}");
}

}  // namespace
}  // namespace kavo::server
