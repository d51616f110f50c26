// The web-service client against the local server: cookie session, the signed-in user,
// and what failures become.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "kavo_api/api/api_exception.hpp"
#include "kavo_api/api/user_manager.hpp"
#include "kavo_api/api/web_service_client.hpp"
#include "server/app/kavo_server.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::api {
namespace {

class WebServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        server::ServerOptions options;
        options.databasePath = dir.filePath("server.sqlite").toStdString();
        options.passwordIterations = 1000;
        options.seedPassword = "secret";
        backend = std::make_unique<server::KavoServer>(options);
        uint16_t port = backend->listen();
        client = std::make_unique<WebServiceClient>("http://127.0.0.1:" + std::to_string(port) + "/",
                                                    "_vantor_prod");
        users = std::make_unique<UserManager>(*client);
    }

    // Runs one asynchronous call to its end; the error, if it failed.
    std::exception_ptr run(const std::function<void(std::function<void()>, ErrorHandler)>& call) {
        bool finished = false;
        std::exception_ptr failure;
        call([&] { finished = true; },
             [&](std::exception_ptr e) {
                 failure = e;
                 finished = true;
             });
        EXPECT_TRUE(test_support::processEventsUntil([&] { return finished; }));
        return failure;
    }

    QTemporaryDir dir;
    std::unique_ptr<server::KavoServer> backend;
    std::unique_ptr<WebServiceClient> client;
    std::unique_ptr<UserManager> users;
};

TEST_F(WebServiceClientTest, SignInKeepsTheSessionAndSignOutDropsIt) {
    EXPECT_NE(client->host().back(), '/');
    EXPECT_FALSE(run([&](auto done, auto error) { users->loadMe(done, error); }));
    ASSERT_TRUE(users->me().value());
    EXPECT_FALSE(users->me().value()->isSignedIn()) << "401 is a signed-out user, not an error";

    auto wrong = run([&](auto done, auto error) { users->signIn("local", "nope", done, error); });
    ASSERT_TRUE(wrong);
    try {
        std::rethrow_exception(wrong);
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 422);
        EXPECT_FALSE(e.catastrophic());
    }
    EXPECT_FALSE(client->sessionCookie());

    EXPECT_FALSE(run([&](auto done, auto error) { users->signIn("local", "secret", done, error); }));
    ASSERT_TRUE(client->sessionCookie());
    EXPECT_EQ(client->sessionCookie()->origin, client->host());
    const auto& me = *users->me().value();
    EXPECT_TRUE(me.isSignedIn());
    EXPECT_EQ(me.username, "local");
    EXPECT_FALSE(me.mustCreateTeam);

    std::vector<RecentFile> files;
    bool listed = false;
    loadRecentFiles(
        *client,
        [&](std::vector<RecentFile> f) {
            files = std::move(f);
            listed = true;
        },
        [&](std::exception_ptr) { listed = true; });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return listed; }));
    EXPECT_TRUE(files.empty());

    users->logout();
    EXPECT_FALSE(client->sessionCookie());
    EXPECT_FALSE(users->me().value()->isSignedIn());
}

TEST_F(WebServiceClientTest, NoAnswerIsATransportError) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    uint16_t closedPort = probe.serverPort();
    probe.close();
    WebServiceClient unreachable("http://127.0.0.1:" + std::to_string(closedPort), "c");
    UserManager nobody(unreachable);
    auto error = run([&](auto done, auto fail) { nobody.loadMe(done, fail); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), HttpException);
    EXPECT_FALSE(nobody.me().value()) << "nothing is published without an answer";
}

TEST(MeTest, FromJson) {
    auto me = Me::fromJson(nlohmann::json::parse(
        R"({"ownerId": 5, "signedIn": true, "username": "u", "teams": []})"));
    EXPECT_TRUE(me.isSignedIn());
    EXPECT_TRUE(me.mustCreateTeam);
    EXPECT_FALSE(Me::fromJson(nlohmann::json::parse(R"({"signedIn": true})")).isSignedIn());
    EXPECT_FALSE(Me::fromJson(nlohmann::json::array()).isSignedIn());
}

TEST(ProxyArgumentsTest, OnlyTheThreeOptionsCount) {
    struct Case {
        std::vector<std::string> arguments;
        ProxySettings settings;
    };
    for (const auto& c : std::vector<Case>{
             {{}, {}},
             {{"--http-proxy=proxy:3128"}, {"proxy:3128", "", {}}},
             {{"--https-proxy=secure:443", "--no-proxy=a,,b"}, {"", "secure:443", {"a", "b"}}},
             {{"--http-proxy", "proxy:1", "--other=x", "http-proxy=y"}, {}},
         }) {
        EXPECT_EQ(parseProxyArguments(c.arguments), c.settings);
    }
}

}  // namespace
}  // namespace kavo::api
