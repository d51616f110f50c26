#include "server/http/api_router.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "server/accounts/account_store.hpp"
#include "server/collab/document_store.hpp"
#include "server/collab/test_hooks.hpp"
#include "server/store/database.hpp"

namespace kavo::server {
namespace {

using nlohmann::json;

class ApiRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = accounts.createUser("ana", "pw", 1000);
        project = accounts.teamsOf(user)[0].projects[0].id;
        token = accounts.createSession(user);
    }

    HttpRequest request(std::string method, std::string path, std::string body = {},
                        bool signedIn = true) {
        HttpRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        r.body = std::move(body);
        if (signedIn) r.headers.emplace_back("Cookie", "other=1;_vantor_prod=" + token);
        return r;
    }

    HttpResponse call(std::string method, std::string path, std::string body = {},
                      bool signedIn = true) {
        return router.handle(
            request(std::move(method), std::move(path), std::move(body), signedIn));
    }

    int64_t commit(int64_t fileId, int64_t number) {
        core::ChangeSet set(number,
                            {core::ObjectChanges{core::Id(7, number), {core::Change{1, {3}}}}});
        return documents.commit(fileId, 7, user, set, core::encodeChangeSet(set)).serverChangeId;
    }

    Database db{":memory:"};
    int64_t now = 1'700'000'000;
    AccountStore accounts{db, [this] { return now; }};
    DocumentStore documents{db, [this] { return now; }};
    TestHooks hooks;
    ApiRouter router{accounts, documents, ApiOptions{}, &hooks};
    int64_t user = 0;
    int64_t project = 0;
    std::string token;
};

TEST_F(ApiRouterTest, SignInSetsTheSessionCookie) {
    auto response = call("POST", "/signin", R"({"username":"ana","password":"pw"})", false);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(json::parse(response.body)["username"], "ana");
    ASSERT_EQ(response.headers.size(), 1u);
    const auto& [name, value] = response.headers[0];
    EXPECT_EQ(name, "Set-Cookie");
    ASSERT_EQ(value.rfind("_vantor_prod=", 0), 0u);
    std::string cookie = value.substr(13, value.find(';') - 13);
    EXPECT_EQ(accounts.userForSession(cookie)->id, user);
    EXPECT_NE(value.find("HttpOnly"), std::string::npos);
}

TEST_F(ApiRouterTest, SignInFailuresAnswer422WithATextError) {
    for (const char* body :
         {R"({"username":"ana","password":"no"})", R"({"username":"x","password":"pw"})",
          R"({"username":"ana"})", R"({"username":5,"password":"pw"})", "[]"}) {
        auto response = call("POST", "/signin", body, false);
        EXPECT_EQ(response.status, 422) << body;
        EXPECT_TRUE(json::parse(response.body)["error"].is_string()) << body;
        EXPECT_TRUE(response.headers.empty()) << body;
    }
    EXPECT_EQ(call("POST", "/signin", "{not json", false).status, 400);
}

TEST_F(ApiRouterTest, MeNeedsASessionAndListsTeamAndProject) {
    EXPECT_EQ(call("GET", "/api/me", {}, false).status, 401);
    auto response = call("GET", "/api/me");
    ASSERT_EQ(response.status, 200);
    json me = json::parse(response.body);
    EXPECT_EQ(me["ownerId"], user);
    EXPECT_EQ(me["signedIn"], true);
    EXPECT_EQ(me["username"], "ana");
    ASSERT_EQ(me["teams"].size(), 1u);
    EXPECT_EQ(me["teams"][0]["permission"], "Owner");
    ASSERT_EQ(me["teams"][0]["projects"].size(), 1u);
    EXPECT_EQ(me["teams"][0]["projects"][0]["projectId"], project);
    EXPECT_EQ(me["teams"][0]["projects"][0]["draftSpace"], true);
}

TEST_F(ApiRouterTest, SignOutEndsTheSession) {
    auto response = call("POST", "/api/signout");
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(accounts.userForSession(token));
    EXPECT_EQ(call("GET", "/api/me").status, 401);
}

TEST_F(ApiRouterTest, CreatesListsAndGetsFiles) {
    auto created = call("POST", "/api/projects/" + std::to_string(project) + "/files",
                        R"({"name":"Untitled","type":"ART"})");
    ASSERT_EQ(created.status, 200);
    json file = json::parse(created.body);
    int64_t id = file["id"];
    EXPECT_EQ(file["project_id"], project);

    json listing = json::parse(
        call("GET", "/api/projects/" + std::to_string(project) + "/folders/-1/files").body);
    ASSERT_EQ(listing["files"].size(), 1u);
    EXPECT_EQ(listing["files"][0]["fileId"], id);
    EXPECT_EQ(listing["files"][0]["permission"], "rw");
    EXPECT_TRUE(listing["cdn"].contains(std::to_string(project)));

    json got = json::parse(call("GET", "/api/files/" + std::to_string(id)).body);
    EXPECT_EQ(got["file"]["name"], "Untitled");
    EXPECT_EQ(got["file"]["created"], "2023-11-14T22:13:20Z");

    json details =
        json::parse(call("POST", "/api/files/details", "[" + std::to_string(id) + ", 999]").body);
    ASSERT_EQ(details["files"].size(), 1u);
    EXPECT_EQ(details["files"][0]["pid"], project);
    EXPECT_EQ(details["files"][0]["p"], "rw");

    EXPECT_EQ(json::parse(call("GET", "/api/files/recents").body)["files"].size(), 1u);
}

TEST_F(ApiRouterTest, CreateFileRejectsBadBodies) {
    std::string path = "/api/projects/" + std::to_string(project) + "/files";
    EXPECT_EQ(call("POST", path, R"({"name":""})").status, 400);
    EXPECT_EQ(call("POST", path, R"({"type":"SVG"})").status, 400);
    EXPECT_EQ(call("POST", path, R"({"parentId":"x"})").status, 400);
    EXPECT_EQ(call("POST", path, "[1]").status, 400);
    EXPECT_EQ(call("POST", path, R"({"parentId":-1})").status, 200);
}

TEST_F(ApiRouterTest, OtherUsersFilesLookMissing) {
    int64_t bob = accounts.createUser("bob", "pw", 1000);
    int64_t bobsFile =
        accounts.createFile(accounts.teamsOf(bob)[0].projects[0].id, "Bob", std::nullopt).id;
    std::string id = std::to_string(bobsFile);
    EXPECT_EQ(call("GET", "/api/files/" + id).status, 404);
    EXPECT_EQ(call("GET", "/api/files/" + id + "/changes/head").status, 404);
    EXPECT_EQ(call("GET", "/api/files/" + id + "/changes", {}).status, 404);
    EXPECT_EQ(
        call("POST",
             "/api/projects/" + std::to_string(accounts.teamsOf(bob)[0].projects[0].id) + "/files",
             "{}")
            .status,
        404);
    EXPECT_TRUE(
        json::parse(call("POST", "/api/files/details", "[" + id + "]").body)["files"].empty());
}

TEST_F(ApiRouterTest, ChangeHeadAndRangeFraming) {
    int64_t fileId = accounts.createFile(project, "Doc", std::nullopt).id;
    std::string base = "/api/files/" + std::to_string(fileId) + "/changes";
    EXPECT_EQ(json::parse(call("GET", base + "/head").body)["serverChangeId"], 0);
    commit(fileId, 32);
    commit(fileId, 33);
    EXPECT_EQ(json::parse(call("GET", base + "/head").body)["serverChangeId"], 13);

    auto r = request("GET", base);
    r.query = {{"from", "12"}, {"to", "13"}};
    auto response = router.handle(r);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "application/octet-stream");
    std::vector<uint8_t> bytes(response.body.begin(), response.body.end());
    core::ChangeSet first(12, {core::ObjectChanges{core::Id(7, 32), {core::Change{1, {3}}}}});
    auto record = core::encodeChangeSet(first);
    std::vector<uint8_t> expected = {1, 2, 12, static_cast<uint8_t>(record.size() + 2), 1, 1};
    expected.insert(expected.end(), record.begin(), record.end());
    ASSERT_GT(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_EQ(bytes.back(), 0);  // complete: next is 0

    for (auto [from, to] : {std::pair{"0", "13"}, {"13", "12"}, {"x", "13"}, {"12", ""}}) {
        r.query = {{"from", from}, {"to", to}};
        EXPECT_EQ(router.handle(r).status, 400) << from << " " << to;
    }
}

TEST_F(ApiRouterTest, RangePagesContinueWithNext) {
    ApiOptions small;
    small.maxRangeCount = 1;
    ApiRouter paging(accounts, documents, small, nullptr);
    int64_t fileId = accounts.createFile(project, "Doc", std::nullopt).id;
    commit(fileId, 32);
    commit(fileId, 33);
    auto r = request("GET", "/api/files/" + std::to_string(fileId) + "/changes");
    r.query = {{"from", "12"}, {"to", "13"}};
    auto body = paging.handle(r).body;
    EXPECT_EQ(static_cast<uint8_t>(body.back()), 13);
}

TEST_F(ApiRouterTest, TelemetryNeedsASessionAndAnObject) {
    EXPECT_EQ(call("POST", "/api/logs", R"({"records":[]})", false).status, 401);
    EXPECT_EQ(call("POST", "/api/logs", "[]").status, 400);
    EXPECT_EQ(call("POST", "/api/logs", R"({"batchTimestamp":"x","records":[]})").status, 200);
    EXPECT_EQ(accounts.telemetryCount(), 1);
    EXPECT_EQ(call("POST", "/api/logs", "{\"a\":\"" + std::string(2 << 20, 'x') + "\"}").status,
              413);
}

TEST_F(ApiRouterTest, UnknownRoutesAnswer404) {
    for (auto [method, path] : {std::pair{"GET", "/"},
                                {"GET", "/api/nothing"},
                                {"DELETE", "/api/me"},
                                {"GET", "/api/files/abc"},
                                {"POST", "/_test/hook"}}) {
        EXPECT_EQ(call(method, path).status, 404) << method << " " << path;
    }
}

TEST_F(ApiRouterTest, TestHooksNeedTheAdminToken) {
    ApiOptions options;
    options.adminToken = "secret-token";
    ApiRouter admin(accounts, documents, options, &hooks);
    auto r = request("POST", "/_test/hook", R"({"name":"rejectNext"})");
    EXPECT_EQ(admin.handle(r).status, 401);
    r.headers.emplace_back("Authorization", "Bearer wrong-token!");
    EXPECT_EQ(admin.handle(r).status, 401);
    EXPECT_FALSE(hooks.rejectNext);
    r.headers.back().second = "Bearer secret-token";
    EXPECT_EQ(admin.handle(r).status, 200);
    EXPECT_TRUE(hooks.rejectNext);

    r.body = R"({"name":"dropAfterSyncChunks","count":2})";
    EXPECT_EQ(admin.handle(r).status, 200);
    EXPECT_EQ(hooks.dropAfterSyncChunks, 2);
    r.body = R"({"name":"dropAfterSyncChunks","count":-1})";
    EXPECT_EQ(admin.handle(r).status, 400);
    r.body = R"({"name":"explode"})";
    EXPECT_EQ(admin.handle(r).status, 400);
    int restarts = 0;
    hooks.restart = [&] { restarts++; };
    r.body = R"({"name":"restart"})";
    EXPECT_EQ(admin.handle(r).status, 200);
    EXPECT_EQ(restarts, 1);
}

}  // namespace
}  // namespace kavo::server
