#include "core/websocket/comms_websocket_client.hpp"

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <map>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/websocket/cookie_header.hpp"
#include "core/websocket/kavo_web_socket_channel.hpp"
#include "utilities/async/timer_source.hpp"
#include "utilities/environment/configuration.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::core {
namespace {

using test_support::processEventsUntil;

// Timers the test fires by hand.
class FakeTimers : public utilities::TimerSource {
public:
    struct Entry {
        std::chrono::milliseconds duration;
        std::function<void()> callback;
    };
    utilities::TimerHandle start(std::chrono::milliseconds duration,
                                 std::function<void()> callback) override {
        const auto handle = ++last_;
        pending_[handle] = Entry{duration, std::move(callback)};
        started_.push_back(duration);
        return handle;
    }
    void cancel(utilities::TimerHandle handle) override { pending_.erase(handle); }

    // Fires the one pending timer of that duration, as its expiry would.
    bool fire(std::chrono::milliseconds duration) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.duration == duration) {
                auto callback = std::move(it->second.callback);
                pending_.erase(it);
                callback();
                return true;
            }
        }
        return false;
    }
    // A copy of a pending callback, to play a timer that fires after it was cancelled.
    std::function<void()> callbackOf(std::chrono::milliseconds duration) const {
        for (const auto& [handle, entry] : pending_) {
            if (entry.duration == duration) return entry.callback;
        }
        return {};
    }
    std::size_t pendingCount() const { return pending_.size(); }
    bool hasPending(std::chrono::milliseconds duration) const {
        for (const auto& [handle, entry] : pending_) {
            if (entry.duration == duration) return true;
        }
        return false;
    }
    const std::vector<std::chrono::milliseconds>& started() const { return started_; }

private:
    utilities::TimerHandle last_ = 0;
    std::map<utilities::TimerHandle, Entry> pending_;
    std::vector<std::chrono::milliseconds> started_;
};

// A web-socket server on 127.0.0.1 with a free port that records what clients do.
class LocalSocketServer {
public:
    LocalSocketServer() : server_("test", QWebSocketServer::NonSecureMode) {
        test_support::ensureCoreApplication();
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                sockets_.push_back(socket);
                std::map<std::string, std::string> headers;
                for (const auto& name : socket->request().rawHeaderList()) {
                    headers[name.toLower().toStdString()] =
                        socket->request().rawHeader(name).toStdString();
                }
                handshakeHeaders_.push_back(headers);
                QObject::connect(
                    socket, &QWebSocket::textMessageReceived, socket,
                    [this](const QString& message) { messages_.push_back(message.toStdString()); });
            }
        });
    }
    ~LocalSocketServer() {
        for (auto* socket : sockets_) socket->deleteLater();
    }

    std::string url() const {
        return "ws://127.0.0.1:" + std::to_string(server_.serverPort()) + "/push";
    }
    std::string origin() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort());
    }
    int port() const { return server_.serverPort(); }

    std::size_t connectionCount() const { return sockets_.size(); }
    const std::vector<std::string>& messages() const { return messages_; }
    const std::map<std::string, std::string>& headersOf(std::size_t i) const {
        return handshakeHeaders_.at(i);
    }

    void send(const std::string& text) {
        sockets_.back()->sendTextMessage(QString::fromStdString(text));
    }
    void closeLatest() { sockets_.back()->close(); }

private:
    QWebSocketServer server_;
    std::vector<QWebSocket*> sockets_;
    std::vector<std::map<std::string, std::string>> handshakeHeaders_;
    std::vector<std::string> messages_;
};

std::string closedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return "ws://127.0.0.1:" + std::to_string(port) + "/push";
}

class TestClient final : public ReconnectingWebsocketClient {
public:
    static std::shared_ptr<TestClient> make(std::string url, ReconnectingWebsocketOptions options) {
        return std::shared_ptr<TestClient>(new TestClient(std::move(url), std::move(options)));
    }

    std::string url;
    std::vector<std::string> received;
    std::vector<ConnectionState> states;
    int urlRequests = 0;
    // When set, onConnect waits for it (a slow token request).
    std::optional<Completion<bool>> onConnectGate;
    bool throwInHandleData = false;

protected:
    QCoro::Task<std::string> getUrl() override {
        ++urlRequests;
        co_return std::string(url);  // QCoro moves from a returned lvalue: hand it a copy
    }
    QCoro::Task<void> onConnect() override {
        if (onConnectGate) {
            auto gate = *onConnectGate;
            co_await gate;
        }
        write("hello");
    }
    QCoro::Task<void> handleData(std::string message) override {
        if (throwInHandleData) throw std::runtime_error("handler failed");
        received.push_back(std::move(message));
        co_return;
    }
    std::string pingMessage() const override { return "ping"; }
    void onStateChange(ConnectionState state) override { states.push_back(state); }

private:
    TestClient(std::string u, ReconnectingWebsocketOptions options)
        : ReconnectingWebsocketClient(std::move(options)), url(std::move(u)) {}
};

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::ensureCoreApplication(); }
    void TearDown() override {
        processEventsUntil([] { return false; }, 20);  // let deferred deletes run
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ReconnectingWebsocketOptions options() {
        ReconnectingWebsocketOptions o;
        o.random = [] { return 0.5; };  // 500 ms on top of every reconnect wait
        o.timers = &timers_;
        return o;
    }

    static void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

    FakeTimers timers_;
    LocalSocketServer server_;
};

using std::chrono::milliseconds;

TEST_F(WebSocketClientTest, ConcurrentConnectsShareOneSocket) {
    auto client = TestClient::make(server_.url(), options());
    auto first = client->connect();
    auto second = client->connect();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(client->state(), ConnectionState::connected);
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() >= 2; }));
    EXPECT_EQ(server_.connectionCount(), 1u);
    EXPECT_EQ(client->urlRequests, 1);
    EXPECT_EQ(client->states,
              (std::vector{ConnectionState::connecting, ConnectionState::connected}));
    // No cookie on this socket.
    EXPECT_FALSE(server_.headersOf(0).contains("cookie"));
    run(client->disconnect().then([](bool) {}));
}

TEST_F(WebSocketClientTest, PingsAfterOnConnectAndEvery120Seconds) {
    auto client = TestClient::make(server_.url(), options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() == 2; }));
    EXPECT_EQ(server_.messages(), (std::vector<std::string>{"hello", "ping"}));
    ASSERT_TRUE(timers_.hasPending(milliseconds(120000)));
    EXPECT_EQ(timers_.pendingCount(), 1u);

    ASSERT_TRUE(timers_.fire(milliseconds(120000)));
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() == 3; }));
    EXPECT_EQ(server_.messages().back(), "ping");
    EXPECT_TRUE(timers_.hasPending(milliseconds(120000)));
    run(client->disconnect().then([](bool) {}));
    EXPECT_EQ(timers_.pendingCount(), 0u);
}

TEST_F(WebSocketClientTest, FailedAttemptsBackOffUpToFiveSeconds) {
    auto client = TestClient::make(closedPortUrl(), options());
    run(client->connect());
    EXPECT_EQ(client->state(), ConnectionState::disconnected);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(timers_.pendingCount(), 1u) << "attempt " << i;
        const auto wait = timers_.started().back();
        ASSERT_TRUE(timers_.fire(wait));
        ASSERT_TRUE(processEventsUntil([&] { return timers_.pendingCount() == 1; }));
    }
    std::vector<milliseconds> expected;
    for (int seconds : {0, 1, 2, 3, 4, 5, 5, 5})
        expected.push_back(milliseconds(seconds * 1000 + 500));
    EXPECT_EQ(timers_.started(), expected);
    run(client->disconnect().then([](bool) {}));
    EXPECT_EQ(timers_.pendingCount(), 0u);
}

TEST_F(WebSocketClientTest, DroppedConnectionReconnectsAndAnyMessageResetsTheWait) {
    auto client = TestClient::make(server_.url(), options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.connectionCount() == 1; }));

    server_.closeLatest();
    ASSERT_TRUE(processEventsUntil([&] { return timers_.hasPending(milliseconds(500)); }))
        << "state " << connectionStateName(client->state()) << ", timers "
        << timers_.started().size();
    EXPECT_EQ(client->state(), ConnectionState::disconnected);
    EXPECT_FALSE(client->write("lost")) << "closed while disconnected";
    ASSERT_TRUE(timers_.fire(milliseconds(500)));
    ASSERT_TRUE(processEventsUntil([&] { return client->state() == ConnectionState::connected; }));
    EXPECT_EQ(server_.connectionCount(), 2u);
    EXPECT_EQ(client->reconnectDelaySeconds(), 1);

    server_.send("event");
    ASSERT_TRUE(processEventsUntil([&] { return client->received.size() == 1; }));
    EXPECT_EQ(client->received[0], "event");
    EXPECT_EQ(client->reconnectDelaySeconds(), 0);

    server_.closeLatest();
    ASSERT_TRUE(processEventsUntil([&] { return timers_.hasPending(milliseconds(500)); }));
    run(client->disconnect().then([](bool) {}));
}

TEST_F(WebSocketClientTest, DisconnectDuringOnConnectStopsTheAttempt) {
    auto client = TestClient::make(server_.url(), options());
    Completion<bool> gate;
    client->onConnectGate = gate;
    auto connecting = client->connect();
    ASSERT_TRUE(processEventsUntil([&] { return client->state() == ConnectionState::connected; }));
    run(client->disconnect().then([](bool) {}));
    gate.complete(true);
    run(std::move(connecting));
    EXPECT_EQ(client->state(), ConnectionState::disconnected);
    EXPECT_EQ(timers_.pendingCount(), 0u) << "neither ping nor reconnect";
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(server_.messages().empty()) << "nothing written after disconnect";
}

TEST_F(WebSocketClientTest, StalePingAfterDisconnectWritesNothing) {
    auto client = TestClient::make(server_.url(), options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() == 2; }));
    ASSERT_TRUE(timers_.hasPending(milliseconds(120000)));
    const auto stalePing = timers_.callbackOf(milliseconds(120000));
    run(client->disconnect().then([](bool) {}));
    EXPECT_EQ(timers_.pendingCount(), 0u);
    stalePing();
    EXPECT_EQ(timers_.pendingCount(), 0u) << "no further ping scheduled";
    EXPECT_FALSE(client->write("x"));
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(server_.messages().size(), 2u);
}

TEST_F(WebSocketClientTest, HandlerFailureKeepsTheConnection) {
    auto client = TestClient::make(server_.url(), options());
    client->throwInHandleData = true;
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.connectionCount() == 1; }));
    server_.send("boom");
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(client->state(), ConnectionState::connected);
    run(client->disconnect().then([](bool) {}));
}

TEST_F(WebSocketClientTest, ChannelSendsCookieOnlyToItsOrigin) {
    struct Case {
        std::string origin;
        bool sent;
    };
    const std::string port = std::to_string(server_.port());
    for (const Case& c : {Case{server_.origin(), true}, Case{"http://127.0.0.1:1", false},
                          Case{"https://127.0.0.1:" + port, false}}) {
        const auto before = server_.connectionCount();
        auto channel = KavoWebSocketChannel::connect(
            server_.url(), utilities::SessionCookie{"_vantor_prod", "abc", c.origin},
            QNetworkProxy(QNetworkProxy::NoProxy), {{"X-Extra", "1"}});
        run(channel->ready());
        ASSERT_TRUE(processEventsUntil([&] { return server_.connectionCount() == before + 1; }));
        const auto& headers = server_.headersOf(before);
        EXPECT_EQ(headers.contains("cookie"), c.sent) << c.origin;
        if (c.sent) {
            EXPECT_EQ(headers.at("cookie"), "_vantor_prod=abc");
        }
        EXPECT_EQ(headers.at("x-extra"), "1");
    }
}

QCoro::Task<bool> readyFails(KavoWebSocketChannel& channel) {
    try {
        co_await channel.ready();
    } catch (const WebSocketChannelException&) {
        co_return true;
    }
    co_return false;
}

TEST_F(WebSocketClientTest, ChannelToClosedPortFailsReady) {
    auto channel = KavoWebSocketChannel::connect(closedPortUrl(), std::nullopt,
                                                 QNetworkProxy(QNetworkProxy::NoProxy));
    EXPECT_TRUE(QCoro::waitFor(readyFails(*channel)));
    EXPECT_FALSE(channel->write("x"));
}

TEST_F(WebSocketClientTest, ChannelDestroyedWhileOpeningFailsReady) {
    auto channel = KavoWebSocketChannel::connect(server_.url(), std::nullopt,
                                                 QNetworkProxy(QNetworkProxy::NoProxy));
    auto failed = readyFails(*channel);
    channel.reset();
    EXPECT_TRUE(QCoro::waitFor(std::move(failed)));
}

TEST(CookieHeaderTest, UsesConfiguredCookieName) {
    const auto header = createCookieHeader("abc");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header.at("Cookie"), utilities::cookieName() + "=abc");
}

// Push channel.

class FakePushServices : public PushChannelServices {
public:
    std::string url;
    std::optional<std::string> tokenValue = "t0k\"en";
    std::vector<nlohmann::json> events;
    int connected = 0;
    int disconnected = 0;

    QCoro::Task<std::string> websocketUrl() override { co_return std::string(url); }
    QCoro::Task<std::optional<std::string>> token() override {
        co_return std::optional<std::string>(tokenValue);
    }
    QCoro::Task<void> handleEvent(const nlohmann::json& message) override {
        if (message.value("action", "") == "mystery")
            throw std::runtime_error("unknown event " + message.dump());
        events.push_back(message);
        co_return;
    }
    void websocketConnected() override { ++connected; }
    void websocketDisconnected() override { ++disconnected; }
};

class CommsWebsocketClientTest : public WebSocketClientTest {
protected:
    void SetUp() override {
        WebSocketClientTest::SetUp();
        previousLevel_ = utilities::LogDispatch::rootLevel();
        utilities::LogDispatch::setRootLevel(utilities::Level::ALL);
        listener_ = utilities::LogDispatch::addListener([this](const utilities::LogRecord& r) {
            if (r.loggerName == "WebsocketCommsManager") logs_.push_back(r);
        });
        services_->url = server_.url();
    }
    void TearDown() override {
        utilities::LogDispatch::removeListener(listener_);
        utilities::LogDispatch::setRootLevel(previousLevel_);
        WebSocketClientTest::TearDown();
    }

    std::shared_ptr<FakePushServices> services_ = std::make_shared<FakePushServices>();
    std::vector<utilities::LogRecord> logs_;
    utilities::LogDispatch::ListenerId listener_ = 0;
    utilities::Level previousLevel_;
};

TEST_F(CommsWebsocketClientTest, RegistersWithTokenThenPings) {
    auto client = CommsWebsocketClient::make(services_, options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() == 2; }));
    EXPECT_EQ(server_.messages()[0], R"({"action":"register","token":"t0k\"en"})");
    EXPECT_EQ(server_.messages()[1], R"({"action":"ping"})");
    EXPECT_EQ(services_->connected, 1);
    run(client->disconnect().then([](bool) {}));
    EXPECT_EQ(services_->disconnected, 1);
}

TEST_F(CommsWebsocketClientTest, NoTokenNoRegistration) {
    services_->tokenValue.reset();
    auto client = CommsWebsocketClient::make(services_, options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.messages().size() == 1; }));
    EXPECT_EQ(server_.messages()[0], R"({"action":"ping"})");
    run(client->disconnect().then([](bool) {}));
}

TEST_F(CommsWebsocketClientTest, EventsReachTheHandlerAndBadMessagesAreLoggedAndDropped) {
    auto client = CommsWebsocketClient::make(services_, options());
    run(client->connect());
    ASSERT_TRUE(processEventsUntil([&] { return server_.connectionCount() == 1; }));
    server_.send("not json");
    server_.send(R"({"action":"mystery"})");
    server_.send("[1]");
    server_.send(R"({"action":"project_added","id":7})");
    ASSERT_TRUE(processEventsUntil([&] { return services_->events.size() == 1; }));
    EXPECT_EQ(services_->events[0].at("id"), 7);
    std::size_t warnings = 0;
    for (const auto& r : logs_) {
        if (r.level == utilities::Level::WARNING) {
            EXPECT_TRUE(r.message.starts_with("Failed to process websocket message: "))
                << r.message;
            ++warnings;
        }
    }
    EXPECT_EQ(warnings, 3u);
    EXPECT_EQ(client->state(), ConnectionState::connected);
    run(client->disconnect().then([](bool) {}));
}

TEST_F(CommsWebsocketClientTest, StateChangesAreLogged) {
    auto client = CommsWebsocketClient::make(services_, options());
    run(client->connect());
    run(client->disconnect().then([](bool) {}));
    std::vector<std::string> infos;
    for (const auto& r : logs_) {
        if (r.level == utilities::Level::INFO) infos.push_back(r.message);
    }
    EXPECT_EQ(infos, (std::vector<std::string>{"Websockets connecting", "Websockets connected",
                                               "Websockets disconnected"}));
}

}  // namespace
}  // namespace kavo::core
