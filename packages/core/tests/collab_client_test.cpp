#include "core/collab/coop_client.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "collab_test_support.hpp"
#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/tests/byte_literals.hpp"

namespace kavo::core {
namespace {

using namespace std::chrono_literals;
using test_support::processEventsUntil;

std::shared_ptr<ChangeSet> setNumbered(int64_t number) {
    return std::make_shared<ChangeSet>(
        number, std::vector<ObjectChanges>{ObjectChanges{Id(17, 3), {Change{4, {'a'}}}}});
}

// What the client told its store, in order.
struct Events {
    std::vector<std::string> log;
    std::vector<CoopConnectionState> states;
    std::vector<std::shared_ptr<ChangeSet>> received;
    std::vector<SyncProgress> progress;
    std::vector<SyncTiming> timings;
    std::vector<CoopPlayerRecord> players;
    std::vector<int64_t> acceptedNumbers;
    std::vector<std::shared_ptr<ChangeSet>> accepted;
    std::vector<std::shared_ptr<ChangeSet>> rejected;
    int64_t written = 0;
    int64_t read = 0;
    ChangeSetList offline;
};

class CoopClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (client) client->dispose();
        client.reset();
        test::drainEventLoop();
    }

    void make(int64_t clientId = 0, std::optional<std::string> linkId = std::nullopt,
              std::optional<std::string> cookie = std::string("abc"),
              std::optional<std::string> host = std::nullopt, CoopClientOptions options = {}) {
        CoopClientCallbacks callbacks;
        callbacks.changesAccepted = [this](const auto& set) { events.accepted.push_back(set); };
        callbacks.changesRejected = [this](const auto& set) { events.rejected.push_back(set); };
        callbacks.acceptedByNumber = [this](int64_t number) {
            events.acceptedNumbers.push_back(number);
        };
        callbacks.changesReceived = [this](const auto& set) { events.received.push_back(set); };
        callbacks.wipe = [this] { events.log.push_back("wipe"); };
        callbacks.clientId = [this](int64_t id) {
            events.log.push_back("clientId " + std::to_string(id));
        };
        callbacks.offlineChanges = [this]() -> QCoro::Task<ChangeSetList> {
            ChangeSetList copy = events.offline;
            co_return copy;
        };
        callbacks.players = [this](const auto& players) { events.players = players; };
        callbacks.connectionStateChanged = [this](const CoopConnectionStatus& status) {
            events.states.push_back(status.state);
        };
        callbacks.startIncrementalSync = [this] { events.log.push_back("start sync"); };
        callbacks.syncProgress = [this](const SyncProgress& progress) {
            events.progress.push_back(progress);
        };
        callbacks.completeIncrementalSync = [this] { events.log.push_back("complete sync"); };
        callbacks.syncTiming = [this](const SyncTiming& timing) {
            events.timings.push_back(timing);
        };
        callbacks.abortIncrementalSync = [this] { events.log.push_back("abort sync"); };
        callbacks.bytesWritten = [this](int64_t count) { events.written += count; };
        callbacks.bytesRead = [this](int64_t count) { events.read += count; };
        options.random = [] { return 0.0; };
        client = CoopClient::make(host.value_or(peer.host()), "1234", clientId, std::move(linkId),
                                  std::move(cookie), std::move(callbacks), options);
    }

    // Connects and answers the hello; returns the pending connect.
    QCoro::Task<ConnectResult> handshake(std::optional<int64_t> version = 8) {
        auto pending = client->connect();
        EXPECT_TRUE(peer.waitForConnections(peer.paths.size() + 1));
        peer.send(encodeHello(17, 5, version));
        return pending;
    }
    // Connects all the way to connected, past the sync and the first ping.
    void connectFully() {
        auto pending = handshake();
        EXPECT_TRUE(peer.waitForFrames(peer.received.size() + 1));
        peer.send(encodeKindOnly(CoopMessageKind::ready));
        auto result = QCoro::waitFor(std::move(pending));
        EXPECT_EQ(result.state, ConnectState::connected);
        EXPECT_TRUE(peer.waitForFrames(peer.received.size() + 1));
        EXPECT_EQ(peer.received.back(), bytes({0x09}));
        frames = peer.received.size();
    }
    bool waitForState(CoopConnectionState state) {
        return processEventsUntil([&] { return client->status().state == state; });
    }

    test::ManualTimers timers;
    test::ScriptedPeer peer;
    Events events;
    std::shared_ptr<CoopClient> client;
    // Frames the peer had received when connectFully returned.
    std::size_t frames = 0;
};

TEST_F(CoopClientTest, HandshakeSyncsAndBecomesConnected) {
    make();
    events.offline = {setNumbered(40)};
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    EXPECT_EQ(peer.paths[0], "/v8/1234/0/ART");
    EXPECT_NE(peer.cookies[0].find("=abc"), std::string::npos);
    EXPECT_EQ(peer.received[0], encodeSync(0, events.offline));
    EXPECT_EQ(client->status().state, CoopConnectionState::handshaking);
    EXPECT_EQ(client->clientId(), 17);

    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
    EXPECT_EQ(events.states, (std::vector<CoopConnectionState>{CoopConnectionState::connecting,
                                                               CoopConnectionState::handshaking,
                                                               CoopConnectionState::connected}));
    // The sets the sync carried are done with once the server is ready.
    EXPECT_EQ(events.acceptedNumbers, std::vector<int64_t>{40});

    // Pings at once, then every 30 s while connected.
    ASSERT_TRUE(peer.waitForFrames(2));
    EXPECT_EQ(peer.received[1], bytes({0x09}));
    ASSERT_TRUE(timers.fire(30s));
    ASSERT_TRUE(peer.waitForFrames(3));
    EXPECT_EQ(peer.received[2], bytes({0x09}));
    EXPECT_TRUE(timers.has(30s));
}

TEST_F(CoopClientTest, OldServerVersionStopsForGood) {
    make();
    auto pending = handshake(std::nullopt);
    auto result = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(result.state, ConnectState::protocolMismatch);
    EXPECT_EQ(result.message, "Server protocol version <7 < 8");
    EXPECT_EQ(client->status().state, CoopConnectionState::disconnected);
    EXPECT_TRUE(timers.durations().empty());
}

TEST_F(CoopClientTest, GoodbyeMeansNotAuthorized) {
    make();
    auto pending = client->connect();
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(encodeKindOnly(CoopMessageKind::goodbye));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::notAuthorized);
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(timers.durations().empty());
}

TEST_F(CoopClientTest, IncrementalSyncAppliesChunksThenCompletesBeforeReady) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    peer.send(encodeSyncHeader(2, 10));
    peer.send(encodeChangeSet(*setNumbered(100)));
    ASSERT_TRUE(processEventsUntil([&] { return events.received.size() == 1; }));
    // Not the last announced chunk yet: the old id stays.
    EXPECT_FALSE(client->lastServerChangeId());
    peer.send(encodeChangeSet(*setNumbered(101)));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
    EXPECT_EQ(events.received.size(), 2u);
    EXPECT_EQ(events.progress, (std::vector<SyncProgress>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(events.log.back(), "complete sync");
    ASSERT_EQ(events.timings.size(), 1u);
    EXPECT_EQ(events.timings[0].chunks, 2);
    EXPECT_EQ(events.timings[0].objects, 10);
    EXPECT_EQ(client->lastServerChangeId(), 101);
    EXPECT_FALSE(client->isSyncing());
}

// A drop between the sync header and ready must end the store's sync batch.
TEST_F(CoopClientTest, DropInsideASyncAbortsIt) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    peer.send(encodeSyncHeader(3, 10));
    peer.send(encodeChangeSet(*setNumbered(100)));
    ASSERT_TRUE(processEventsUntil([&] { return events.received.size() == 1; }));
    peer.drop();
    auto result = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(result.state, ConnectState::networkError);
    EXPECT_EQ(events.log.back(), "abort sync");
    EXPECT_FALSE(client->isSyncing());
    EXPECT_EQ(client->status().state, CoopConnectionState::reconnectTimeout);
}

TEST_F(CoopClientTest, WipeInsideASyncAbortsItFirst) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    peer.send(encodeSyncHeader(3, 10));
    peer.send(encodeKindOnly(CoopMessageKind::wipe));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"clientId 17", "start sync", "abort sync", "wipe"}));
}

TEST_F(CoopClientTest, SendsOneChangeSetAtATime) {
    make();
    connectFully();
    auto first = setNumbered(32);
    auto second = setNumbered(33);
    client->queueChanges(first);
    client->queueChanges(second);
    ASSERT_TRUE(peer.waitForFrames(frames + 1));
    EXPECT_EQ(peer.received[frames], encodeChangeSet(*first));
    EXPECT_EQ(client->inFlight(), first);
    EXPECT_EQ(client->queuedCount(), 1u);

    // An accept of another number moves the server change id but not the queue.
    peer.send(encodeVerdict(CoopMessageKind::accept, 99, 41));
    ASSERT_TRUE(processEventsUntil([&] { return events.acceptedNumbers.size() == 1; }));
    EXPECT_EQ(events.acceptedNumbers, std::vector<int64_t>{99});
    EXPECT_EQ(client->lastServerChangeId(), 41);
    EXPECT_EQ(client->inFlight(), first);

    peer.send(encodeVerdict(CoopMessageKind::accept, 32, 42));
    ASSERT_TRUE(peer.waitForFrames(frames + 2));
    EXPECT_EQ(events.accepted, std::vector<std::shared_ptr<ChangeSet>>{first});
    EXPECT_EQ(peer.received[frames + 1], encodeChangeSet(*second));
    EXPECT_EQ(client->lastServerChangeId(), 42);

    peer.send(encodeVerdict(CoopMessageKind::reject, 33, std::nullopt));
    ASSERT_TRUE(processEventsUntil([&] { return events.rejected.size() == 1; }));
    EXPECT_EQ(events.rejected[0], second);
    EXPECT_FALSE(client->lastServerChangeId());
}

TEST_F(CoopClientTest, ChangesQueuedDuringTheHandshakeGoOutAfterReady) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    auto set = setNumbered(32);
    client->queueChanges(set);
    EXPECT_EQ(client->queuedCount(), 1u);
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    QCoro::waitFor(std::move(pending));
    // After the sync and the first ping.
    ASSERT_TRUE(peer.waitForFrames(3));
    EXPECT_EQ(peer.received[2], encodeChangeSet(*set));
}

TEST_F(CoopClientTest, PlayersOnlyWhileConnected) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    peer.send(encodePlayers({{17, 1}}));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    QCoro::waitFor(std::move(pending));
    EXPECT_TRUE(events.players.empty());
    peer.send(encodePlayers({{17, 1}, {18, 2}}));
    ASSERT_TRUE(processEventsUntil([&] { return events.players.size() == 2; }));
}

TEST_F(CoopClientTest, PlayerDataOnlyWhileConnected) {
    make();
    std::vector<uint8_t> payload{0x02, 0x68, 0x69};
    client->writePlayerData(playerDataChat, payload);
    EXPECT_EQ(events.written, 0);
    client->write(bytes({0x09}));
    EXPECT_EQ(events.written, 1);
    connectFully();
    client->writePlayerData(playerDataChat, payload);
    ASSERT_TRUE(peer.waitForFrames(frames + 1));
    EXPECT_EQ(peer.received[frames], bytes({0x08, 0x02, 0x03, 0x02, 0x68, 0x69}));
}

TEST_F(CoopClientTest, UnreadableFrameDoesNotStallReception) {
    make();
    auto pending = handshake();
    ASSERT_TRUE(peer.waitForFrames(1));
    peer.send(bytes({0x07, 0xFF, 0xFF, 0xFF, 0x0F}));
    peer.send(bytes({0x03, 0x00}));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
}

// The address of each connection carries the client id the server gave last.
TEST_F(CoopClientTest, ReconnectUsesTheAssignedClientId) {
    make();
    connectFully();
    peer.drop();
    ASSERT_TRUE(waitForState(CoopConnectionState::reconnectTimeout));
    // The first attempt after a good hello comes at once.
    ASSERT_TRUE(timers.fire(0s));
    ASSERT_TRUE(peer.waitForConnections(2));
    EXPECT_EQ(peer.paths[1], "/v8/1234/17/ART");
}

TEST_F(CoopClientTest, FailedAttemptsBackOff) {
    make();
    connectFully();
    peer.stopListening();
    peer.drop();
    std::vector<std::chrono::milliseconds> delays;
    for (int attempt = 0; attempt < 8; attempt++) {
        ASSERT_TRUE(waitForState(CoopConnectionState::reconnectTimeout));
        ASSERT_EQ(timers.durations().size(), 1u);
        delays.push_back(timers.durations()[0]);
        timers.fire(delays.back());
    }
    EXPECT_EQ(delays,
              (std::vector<std::chrono::milliseconds>{0s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
}

TEST(CoopClientDelayTest, GrowsWithTheAttemptAndIsCapped) {
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(0, 0.99), 0);
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(1, 0.0), 4);
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(1, 0.99), 7);
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(4, 0.5), 24);
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(16, 0.0), 60);
    EXPECT_EQ(CoopClient::reconnectDelaySeconds(1LL << 40, 0.9), 60);
}

TEST_F(CoopClientTest, ReconnectNowWhileConnectedSchedulesNothing) {
    make();
    connectFully();
    client->reconnect(true);
    EXPECT_EQ(client->status().state, CoopConnectionState::connected);
    EXPECT_FALSE(timers.has(0s));
}

// A share-link id travels in the query, which never reaches the log.
TEST_F(CoopClientTest, LinkIdIsEncodedAndNeverLogged) {
    make(0, std::string("a b&c"));
    std::vector<std::string> messages;
    auto listener = utilities::LogDispatch::addListener(
        [&](const utilities::LogRecord& record) { messages.push_back(record.message); });
    connectFully();
    client->queueChanges(setNumbered(32));
    ASSERT_TRUE(peer.waitForFrames(frames + 1));
    utilities::LogDispatch::removeListener(listener);
    EXPECT_EQ(peer.queries[0], "linkId=a b&c");
    for (const auto& message : messages)
        EXPECT_EQ(message.find("linkId"), std::string::npos) << message;
}

TEST_F(CoopClientTest, LocalModeTalksToTheLocalServer) {
    CoopClientOptions options;
    options.useLocalCoop = true;
    options.localCoopAddress = peer.host() + "/";
    make(0, std::string("link"), std::nullopt, std::string("wss://uat.example.com/ws/proxy"),
         options);
    (void)client->connect();
    ASSERT_TRUE(peer.waitForConnections(1));
    EXPECT_EQ(peer.paths[0], "/v8/1234/0/ART/ART");
    EXPECT_EQ(peer.queries[0], "");
    EXPECT_EQ(peer.permissions[0], "\"all\"");
    // Without a session value no cookie header is sent at all.
    EXPECT_EQ(peer.cookies[0], "");
}

TEST_F(CoopClientTest, UnreachableServerIsANetworkErrorAndARetry) {
    make(0, std::nullopt, std::string("abc"), std::string("ws://127.0.0.1:1"));
    auto result = QCoro::waitFor(client->connect());
    EXPECT_EQ(result.state, ConnectState::networkError);
    EXPECT_TRUE(result.message && !result.message->empty());
    EXPECT_EQ(client->status().state, CoopConnectionState::reconnectTimeout);
    EXPECT_TRUE(timers.has(0s));
}

TEST_F(CoopClientTest, DisconnectStopsReconnecting) {
    make();
    connectFully();
    EXPECT_TRUE(QCoro::waitFor(client->disconnect()));
    EXPECT_EQ(client->status().state, CoopConnectionState::disconnected);
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(client->status().state, CoopConnectionState::disconnected);
    EXPECT_FALSE(timers.has(0s));
}

}  // namespace
}  // namespace kavo::core
