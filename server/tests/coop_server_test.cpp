#include "server/collab/coop_server.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <deque>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_protocol.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "server/accounts/account_store.hpp"
#include "server/app/kavo_server.hpp"
#include "server/collab/document_store.hpp"
#include "server/collab/test_hooks.hpp"
#include "server/store/database.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::server {
namespace {

using core::Change;
using core::ChangeSet;
using core::Id;
using core::ObjectChanges;

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// A bare protocol peer: sends raw frames, keeps the decoded server messages.
class Peer {
public:
    Peer(uint16_t port, const std::string& cookie, int64_t fileId, int64_t clientId)
        : Peer(port, cookie, QString("/v8/%1/%2/ART").arg(fileId).arg(clientId)) {}

    Peer(uint16_t port, const std::string& cookie, const QString& path) {
        QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1%2").arg(port).arg(path)));
        if (!cookie.empty())
            request.setRawHeader("Cookie", QByteArray::fromStdString("_vantor_prod=" + cookie));
        QObject::connect(
            &socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& data) {
                messages.push_back(
                    core::decodeServerMessage({reinterpret_cast<const uint8_t*>(data.constData()),
                                               static_cast<size_t>(data.size())}));
            });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(request);
    }

    void send(const std::vector<uint8_t>& bytes) {
        socket.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size())));
    }

    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        waitUntil([&] {
            for (auto& message : messages) {
                if (auto* m = std::get_if<T>(&message)) found = m;
            }
            return found != nullptr;
        });
        return found;
    }

    template <typename T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& message : messages) {
            if (auto* m = std::get_if<T>(&message)) out.push_back(*m);
        }
        return out;
    }

    // Index of the first message of the type, or -1.
    template <typename T>
    int indexOf() const {
        for (size_t i = 0; i < messages.size(); i++) {
            if (std::holds_alternative<T>(messages[i])) return static_cast<int>(i);
        }
        return -1;
    }

    int64_t helloClient() { return waitFor<core::CoopHello>()->clientId; }

    // hello, sync, then wait for ready.
    bool join(int64_t lastServerChangeId = 0,
              std::vector<std::shared_ptr<ChangeSet>> offline = {}) {
        if (!waitFor<core::CoopHello>()) return false;
        send(core::encodeSync(lastServerChangeId, offline));
        return waitFor<core::CoopReady>() != nullptr;
    }

    QWebSocket socket;
    std::deque<core::CoopServerMessage> messages;
    bool closed = false;
};

std::shared_ptr<ChangeSet> addObject(int64_t number, Id id, uint8_t typeKey, uint8_t value = 0) {
    std::vector<Change> changes = {Change{1, {typeKey}}};
    if (value) changes.push_back(Change{4, {value}});
    return std::make_shared<ChangeSet>(number,
                                       std::vector<ObjectChanges>{ObjectChanges{id, changes}});
}

class CoopServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        ServerOptions options;
        options.databasePath = dir.filePath("server.sqlite").toStdString();
        options.seedPassword = "pw";
        options.passwordIterations = 1000;
        options.testHooks = true;
        options.monotonicClock = [this] { return clock; };
        options.maxFrameBytes = frameLimit;
        server = std::make_unique<KavoServer>(options);
        port = server->listen();
        user = server->accounts().authenticate("local", "pw")->id;
        cookie = server->accounts().createSession(user);
        fileId =
            server->accounts()
                .createFile(server->accounts().teamsOf(user)[0].projects[0].id, "Doc", std::nullopt)
                .id;
    }

    std::unique_ptr<Peer> peer(int64_t clientId = 0, std::string withCookie = "-") {
        return std::make_unique<Peer>(port, withCookie == "-" ? cookie : withCookie, fileId,
                                      clientId);
    }

    int64_t head() { return server->documents().head(fileId); }

    QTemporaryDir dir;
    std::unique_ptr<KavoServer> server;
    uint16_t port = 0;
    int64_t user = 0;
    int64_t fileId = 0;
    std::string cookie;
    int64_t clock = 0;
    int64_t frameLimit = 64LL << 20;
};

class SmallFrameCoopServerTest : public CoopServerTest {
protected:
    SmallFrameCoopServerTest() { frameLimit = 4096; }
};

// One object whose name takes `bytes` bytes.
std::shared_ptr<ChangeSet> bigSet(int64_t number, Id id, size_t bytes) {
    return std::make_shared<ChangeSet>(
        number, std::vector<ObjectChanges>{ObjectChanges{
                    id, {Change{1, {3}}, Change{4, std::vector<uint8_t>(bytes, 'x')}}}});
}

TEST_F(CoopServerTest, HelloCarriesAClientIdHeadAndVersion8) {
    auto a = peer();
    auto* hello = a->waitFor<core::CoopHello>();
    ASSERT_TRUE(hello);
    EXPECT_GE(hello->clientId, 1);
    EXPECT_EQ(hello->serverChangeId, 0);
    EXPECT_EQ(hello->protocolVersion, 8);
}

TEST_F(CoopServerTest, WithoutSessionOrAccessTheClientGetsGoodbye) {
    auto anonymous = peer(0, "");
    EXPECT_TRUE(anonymous->waitFor<core::CoopGoodbye>());
    EXPECT_TRUE(waitUntil([&] { return anonymous->closed; }));

    int64_t bob = server->accounts().createUser("bob", "pw", 1000);
    auto stranger = peer(0, server->accounts().createSession(bob));
    EXPECT_TRUE(stranger->waitFor<core::CoopGoodbye>());
    EXPECT_EQ(stranger->indexOf<core::CoopHello>(), -1);
}

TEST_F(CoopServerTest, ReusesTheRequestedIdOnlyWhileItIsFree) {
    auto a = peer();
    int64_t id = a->helloClient();
    auto b = peer(id);
    EXPECT_NE(b->helloClient(), id);
    a->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 1; }));
    auto c = peer(id);
    EXPECT_EQ(c->helloClient(), id);
}

TEST_F(CoopServerTest, CommitsBeforeAcceptAndForwardsRenumbered) {
    auto a = peer();
    auto b = peer();
    ASSERT_TRUE(a->join());
    ASSERT_TRUE(b->join());
    int64_t aId = a->helloClient();
    a->send(core::encodeChangeSet(*addObject(32, Id(aId, 1), 3, 9)));
    auto* accept = a->waitFor<core::CoopAccept>();
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->changeSetNumber, 32);
    EXPECT_EQ(accept->serverChangeId, 12);
    EXPECT_EQ(head(), 12);

    auto* forwarded = b->waitFor<core::CoopChangeSetMessage>();
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->changeSet->id(), 12);
    EXPECT_EQ(forwarded->changeSet->objects()[0].objectId, Id(aId, 1));
    // Never echoed back to the sender.
    EXPECT_EQ(a->indexOf<core::CoopChangeSetMessage>(), -1);
}

TEST_F(CoopServerTest, CatchUpFromTheLastKnownIdThenReadyThenPlayers) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    for (int i = 0; i < 3; i++) {
        a->send(core::encodeChangeSet(*addObject(32 + i, Id(a->helloClient(), i + 1), 3)));
        ASSERT_TRUE(waitUntil(
            [&] { return a->all<core::CoopAccept>().size() == static_cast<size_t>(i + 1); }));
    }
    auto b = peer();
    ASSERT_TRUE(b->join(12));
    auto* header = b->waitFor<core::CoopSyncHeader>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->changeSetCount, 2);
    auto sets = b->all<core::CoopChangeSetMessage>();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].changeSet->id(), 13);
    EXPECT_EQ(sets[1].changeSet->id(), 14);
    EXPECT_EQ(b->indexOf<core::CoopWipe>(), -1);
    EXPECT_LT(b->indexOf<core::CoopReady>(), b->indexOf<core::CoopPlayers>());
    auto* players = b->waitFor<core::CoopPlayers>();
    ASSERT_TRUE(players);
    EXPECT_EQ(players->players.size(), 2u);
}

TEST_F(CoopServerTest, UnknownBaseGetsWipeAndTheFullState) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    a->send(core::encodeChangeSet(*addObject(32, Id(a->helloClient(), 1), 3, 9)));
    ASSERT_TRUE(a->waitFor<core::CoopAccept>());

    for (int64_t lastKnown : {int64_t{0}, int64_t{5}, int64_t{99}}) {
        auto b = peer();
        ASSERT_TRUE(b->join(lastKnown)) << lastKnown;
        EXPECT_EQ(b->indexOf<core::CoopWipe>(), 1) << lastKnown;  // right after hello
        EXPECT_EQ(b->indexOf<core::CoopSyncHeader>(), 2) << lastKnown;
        auto sets = b->all<core::CoopChangeSetMessage>();
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].changeSet->id(), 12);
        ASSERT_EQ(sets[0].changeSet->objects().size(), 2u);  // addition, then properties
        // The header counts objects, not entries.
        EXPECT_EQ(b->waitFor<core::CoopSyncHeader>()->objectCount, 1) << lastKnown;
    }
}

TEST_F(CoopServerTest, ResentSetsAreAppliedOnceWhateverTheClientIdAndAcceptedAfterTheCatchUp) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    auto set = addObject(40, Id(id, 1), 3, 9);
    server->hooks()->dropAfterCommit = true;
    a->send(core::encodeChangeSet(*set));
    ASSERT_TRUE(waitUntil([&] { return a->closed; }));
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));
    EXPECT_EQ(head(), 12);

    // The accept was lost; the client reconnects under a new id (its address
    // still asks for 0) and resends the set from its disk.
    auto again = peer(0);
    EXPECT_NE(again->helloClient(), id);
    ASSERT_TRUE(again->join(0, {set, addObject(41, Id(id, 2), 3)}));
    EXPECT_EQ(head(), 13);
    EXPECT_EQ(server->documents().duplicateCount(fileId), 0);
    // The full state's wipe clears the client's unsent sets.
    EXPECT_EQ(again->indexOf<core::CoopWipe>(), 1);
    auto accepts = again->all<core::CoopAccept>();
    ASSERT_EQ(accepts.size(), 2u);
    EXPECT_EQ(accepts[0].changeSetNumber, 40);
    EXPECT_EQ(accepts[1].changeSetNumber, 41);
    // Never past what the client holds: they follow the catch-up, at the head.
    EXPECT_EQ(accepts[0].serverChangeId, 13);
    EXPECT_EQ(accepts[1].serverChangeId, 13);
    int lastSet = -1;
    for (size_t i = 0; i < again->messages.size(); i++) {
        if (std::holds_alternative<core::CoopChangeSetMessage>(again->messages[i]))
            lastSet = static_cast<int>(i);
    }
    EXPECT_LT(lastSet, again->indexOf<core::CoopAccept>());
    EXPECT_LT(again->indexOf<core::CoopAccept>(), again->indexOf<core::CoopReady>());
}

TEST_F(CoopServerTest, ASyncWithSetsGetsTheFullStateEvenFromAKnownBase) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    a->send(core::encodeChangeSet(*addObject(32, Id(id, 1), 3)));
    ASSERT_TRUE(a->waitFor<core::CoopAccept>());
    a->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));

    auto b = peer(id);
    ASSERT_TRUE(b->join(12, {addObject(33, Id(id, 2), 3)}));
    EXPECT_GE(b->indexOf<core::CoopWipe>(), 0);
    auto sets = b->all<core::CoopChangeSetMessage>();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].changeSet->id(), 13);
    EXPECT_EQ(sets[0].changeSet->objects().size(), 2u);
    auto* header = b->waitFor<core::CoopSyncHeader>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->objectCount, 2);
}

TEST_F(CoopServerTest, ACatchUpCutShortCarriesNoAcceptOfTheResentSets) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    for (int i = 0; i < 3; i++) {
        a->send(core::encodeChangeSet(*addObject(32 + i, Id(id, i + 1), 3)));
        ASSERT_TRUE(waitUntil(
            [&] { return a->all<core::CoopAccept>().size() == static_cast<size_t>(i + 1); }));
    }
    server->hooks()->dropAfterSyncChunks = 0;
    auto b = peer(0);
    ASSERT_TRUE(b->waitFor<core::CoopHello>());
    b->send(core::encodeSync(12, {addObject(40, Id(b->helloClient(), 1), 3)}));
    ASSERT_TRUE(waitUntil([&] { return b->closed; }));
    EXPECT_EQ(head(), 15);
    EXPECT_EQ(b->indexOf<core::CoopAccept>(), -1);
    EXPECT_EQ(b->indexOf<core::CoopReady>(), -1);
}

TEST_F(CoopServerTest, AConfirmedSetIsNeverTakenForAResend) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    auto set = addObject(32, Id(id, 1), 3, 9);
    a->send(core::encodeChangeSet(*set));
    ASSERT_TRUE(a->waitFor<core::CoopAccept>());
    // The next set proves the first accept arrived.
    a->send(core::encodeChangeSet(*addObject(33, Id(id, 2), 3)));
    ASSERT_TRUE(waitUntil([&] { return a->all<core::CoopAccept>().size() == 2; }));
    a->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));

    // A later session numbers a new, identical set 32 again.
    auto b = peer(id);
    ASSERT_TRUE(b->join(0, {set}));
    EXPECT_EQ(head(), 14);
}

TEST_F(CoopServerTest, RejectsMalformedSetsAndWipesTheNextConnection) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    a->send({40, 1, 7});  // a change set cut short
    auto* reject = a->waitFor<core::CoopReject>();
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->changeSetNumber, 40);
    EXPECT_EQ(reject->serverChangeId, std::nullopt);
    // Nothing more is taken from a rejected connection.
    a->send(core::encodeChangeSet(*addObject(41, Id(id, 1), 3)));
    ASSERT_TRUE(waitUntil([&] { return a->all<core::CoopReject>().size() == 2; }));
    EXPECT_EQ(head(), 0);
    a->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));

    // The owed full state follows the user, whatever id the next connection gets.
    auto b = peer(0);
    EXPECT_NE(b->helloClient(), id);
    ASSERT_TRUE(b->join(0));
    EXPECT_GE(b->indexOf<core::CoopWipe>(), 0);
    // The flag is spent by the first frame after ready.
    EXPECT_TRUE(server->documents().needsWipe(fileId, user));
    b->send(core::encodePing());
    EXPECT_TRUE(waitUntil([&] { return !server->documents().needsWipe(fileId, user); }));
}

TEST_F(CoopServerTest, AFullStateCutShortIsSentAgainWhateverTheClientClaims) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    a->send(core::encodeChangeSet(*addObject(32, Id(id, 1), 3)));
    ASSERT_TRUE(a->waitFor<core::CoopAccept>());
    a->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));

    // An unknown base forces the full state, which is cut after the wipe.
    server->hooks()->dropAfterSyncChunks = 0;
    auto b = peer(id);
    ASSERT_TRUE(b->waitFor<core::CoopHello>());
    b->send(core::encodeSync(99, {addObject(33, Id(id, 2), 3)}));
    ASSERT_TRUE(waitUntil([&] { return b->closed; }));
    EXPECT_GE(b->indexOf<core::CoopWipe>(), 0);
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));

    // Its emptied document still claims id 12, under a new client id: it gets
    // the whole state again.
    auto c = peer(0);
    ASSERT_TRUE(c->join(12));
    EXPECT_GE(c->indexOf<core::CoopWipe>(), 0);
    auto sets = c->all<core::CoopChangeSetMessage>();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].changeSet->id(), 13);
}

TEST_F(CoopServerTest, ReadOnlyUsersAreRejected) {
    int64_t bob = server->accounts().createUser("bob", "pw", 1000);
    {
        Database db(dir.filePath("server.sqlite").toStdString());
        db.prepare("INSERT INTO team_members(team_id, user_id, permission) VALUES(?, ?, 'Viewer')")
            .bind(1, server->accounts().teamsOf(user)[0].id)
            .bind(2, bob)
            .run();
    }
    auto viewer = peer(0, server->accounts().createSession(bob));
    ASSERT_TRUE(viewer->join(0, {addObject(40, Id(50, 1), 3)}));
    EXPECT_EQ(head(), 0);  // its offline sets are not applied either
    viewer->send(core::encodeChangeSet(*addObject(41, Id(viewer->helloClient(), 1), 3)));
    EXPECT_TRUE(viewer->waitFor<core::CoopReject>());
    EXPECT_EQ(head(), 0);
}

TEST_F(CoopServerTest, IdleConnectionsAreClosed) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    clock += 60'000;
    a->send(core::encodePing());
    waitUntil([] { return false; }, 200);  // let the ping arrive
    clock += 60'000;
    server->coop().checkIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(a->closed);
    clock += 31'000;
    server->coop().checkIdle();
    EXPECT_TRUE(waitUntil([&] { return a->closed; }));
}

TEST_F(CoopServerTest, TestHooksInjectTheirFaults) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();

    server->hooks()->rejectNext = true;
    a->send(core::encodeChangeSet(*addObject(32, Id(id, 1), 3)));
    EXPECT_TRUE(a->waitFor<core::CoopReject>());
    EXPECT_EQ(head(), 0);

    auto b = peer();
    ASSERT_TRUE(b->join());
    server->hooks()->dropBeforeCommit = true;
    b->send(core::encodeChangeSet(*addObject(32, Id(b->helloClient(), 1), 3)));
    EXPECT_TRUE(waitUntil([&] { return b->closed; }));
    EXPECT_EQ(head(), 0);

    auto c = peer();
    ASSERT_TRUE(c->join());
    server->hooks()->dropAfterCommit = true;
    c->send(core::encodeChangeSet(*addObject(32, Id(c->helloClient(), 1), 3)));
    EXPECT_TRUE(waitUntil([&] { return c->closed; }));
    EXPECT_EQ(head(), 12);
    EXPECT_EQ(c->indexOf<core::CoopAccept>(), -1);

    server->hooks()->dropAfterSyncChunks = 0;
    auto d = peer();
    d->helloClient();
    d->send(core::encodeSync(0, {}));
    EXPECT_TRUE(waitUntil([&] { return d->closed; }));
    EXPECT_GE(d->indexOf<core::CoopSyncHeader>(), 0);
    EXPECT_EQ(d->indexOf<core::CoopReady>(), -1);
    EXPECT_FALSE(server->hooks()->dropAfterSyncChunks);
}

TEST_F(CoopServerTest, PlayerDataGoesToTheOthers) {
    auto a = peer();
    auto b = peer();
    ASSERT_TRUE(a->join());
    ASSERT_TRUE(b->join());
    std::vector<uint8_t> payload = core::encodeChatPayload("hi");
    a->send(core::encodeOwnPlayerData(2, payload));
    auto* data = b->waitFor<core::CoopPlayerDataList>();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->entries.size(), 1u);
    EXPECT_EQ(data->entries[0].clientId, a->helloClient());
    EXPECT_EQ(data->entries[0].kind, 2);
    EXPECT_EQ(data->entries[0].bytes, payload);
    EXPECT_EQ(a->indexOf<core::CoopPlayerDataList>(), -1);
}

TEST_F(CoopServerTest, UndecodableFramesAndOutOfOrderMessagesClose) {
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        bool afterJoin;
    };
    const Case cases[] = {
        {"server kind from a client", {5, 32}, true},
        {"change set before ready", core::encodeChangeSet(*addObject(32, Id(1, 1), 3)), false},
        {"second sync", {3, 0}, true},
        {"cut player data", {8, 2, 9}, true},
        {"cut sync", {3}, false},
    };
    for (const auto& c : cases) {
        auto a = peer();
        if (c.afterJoin) {
            ASSERT_TRUE(a->join()) << c.name;
        } else {
            ASSERT_TRUE(a->waitFor<core::CoopHello>()) << c.name;
        }
        a->send(c.frame);
        EXPECT_TRUE(waitUntil([&] { return a->closed; })) << c.name;
        EXPECT_EQ(a->indexOf<core::CoopGoodbye>(), -1) << c.name;
    }
}

TEST_F(CoopServerTest, SetsBeyondTheWriterOrTheModelAreRejectedAndJoinsStillWork) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    int64_t id = a->helloClient();
    auto typeKey = [](uint64_t value) {
        native::BinaryWriter writer(10);
        writer.writeVarUint(value);
        return writer.toBytes();
    };
    // Type key 2^60 needs 9 bytes: hand-encoded, as the writer refuses it.
    std::vector<uint8_t> nineBytes = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10};
    std::vector<uint8_t> frame = {32, 1, static_cast<uint8_t>(id), 1, 1, 1, 9};
    frame.insert(frame.end(), nineBytes.begin(), nineBytes.end());
    a->send(frame);
    auto* reject = a->waitFor<core::CoopReject>();
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->changeSetNumber, 32);
    EXPECT_EQ(head(), 0);

    auto b = peer();
    ASSERT_TRUE(b->join());
    auto bigKey = std::make_shared<ChangeSet>(
        40, std::vector<ObjectChanges>{ObjectChanges{
                Id(b->helloClient(), 1), {Change{1, typeKey(3)}, Change{int64_t{1} << 40, {1}}}}});
    b->send(core::encodeChangeSet(*bigKey));
    EXPECT_TRUE(b->waitFor<core::CoopReject>());
    EXPECT_EQ(head(), 0);

    // A stored file that already holds such an object still opens without it.
    auto c = peer();
    ASSERT_TRUE(c->join());
    c->send(core::encodeChangeSet(*addObject(32, Id(c->helloClient(), 1), 3, 9)));
    ASSERT_TRUE(c->waitFor<core::CoopAccept>());
    {
        Database db(dir.filePath("server.sqlite").toStdString());
        db.prepare("INSERT INTO objects(file_id, client, object, type_key) VALUES(?, 99, 1, ?)")
            .bind(1, fileId)
            .bind(2, int64_t{1} << 60)
            .run();
    }
    const int64_t clients = server->documents().clientCount();
    auto d = peer();
    ASSERT_TRUE(d->join(0));
    auto sets = d->all<core::CoopChangeSetMessage>();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].changeSet->objects()[0].objectId, Id(c->helloClient(), 1));
    EXPECT_EQ(server->documents().clientCount(), clients + 1);
}

TEST_F(CoopServerTest, ConnectionsClosedAfterHelloAddNoClientRows) {
    auto first = peer();
    const int64_t id = first->helloClient();
    first->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));
    const int64_t clients = server->documents().clientCount();
    for (int i = 0; i < 5; i++) {
        auto again = peer(0);
        EXPECT_EQ(again->helloClient(), id);
        again->socket.close();
        ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));
    }
    EXPECT_EQ(server->documents().clientCount(), clients);
    // Once it reached ready, the id is never handed to another connection.
    auto ready = peer(0);
    ASSERT_TRUE(ready->join());
    ready->socket.close();
    ASSERT_TRUE(waitUntil([&] { return server->coop().connectionCount() == 0; }));
    EXPECT_NE(peer(0)->helloClient(), id);
}

TEST_F(CoopServerTest, AddressesThatCannotOpenGetGoodbyeBeforeTheClose) {
    const QString paths[] = {
        QString("/v7/%1/0/ART").arg(fileId),
        QString("/v9/%1/0/ART").arg(fileId),
        "/v8/0/0/ART",
        "/v8/987654/0/ART",
        QString("/v8/%1/x/ART").arg(fileId),
        "/nothing",
    };
    for (const auto& path : paths) {
        Peer p(port, cookie, path);
        EXPECT_TRUE(p.waitFor<core::CoopGoodbye>()) << path.toStdString();
        EXPECT_TRUE(waitUntil([&] { return p.closed; })) << path.toStdString();
        EXPECT_EQ(p.indexOf<core::CoopHello>(), -1) << path.toStdString();
    }
    Peer local(port, cookie, QString("/prefix/v8/%1/0/ART/ART").arg(fileId));
    EXPECT_TRUE(local.waitFor<core::CoopHello>());
}

TEST_F(SmallFrameCoopServerTest, ASetOverTheFrameLimitIsRejectedThenClosed) {
    // In one frame, and in frames that are each under the limit.
    for (qint64 frameSize : {qint64{1} << 20, qint64{1000}}) {
        auto a = peer();
        ASSERT_TRUE(a->join());
        a->socket.setOutgoingFrameSize(static_cast<quint64>(frameSize));
        a->send(core::encodeChangeSet(*bigSet(33, Id(a->helloClient(), 1), 6000)));
        auto* reject = a->waitFor<core::CoopReject>();
        ASSERT_TRUE(reject) << frameSize;
        EXPECT_EQ(reject->changeSetNumber, 33);
        EXPECT_TRUE(waitUntil([&] { return a->closed; }));
        EXPECT_EQ(head(), 0);
    }
    // Under the limit is fine.
    auto b = peer();
    ASSERT_TRUE(b->join());
    b->send(core::encodeChangeSet(*bigSet(33, Id(b->helloClient(), 1), 3000)));
    EXPECT_TRUE(b->waitFor<core::CoopAccept>());
}

TEST_F(CoopServerTest, AFailedGroupCommitAcceptsNothingAndTheResendIsStoredOnce) {
    auto a = peer();
    auto b = peer();
    ASSERT_TRUE(a->join());
    ASSERT_TRUE(b->join());
    auto setA = addObject(32, Id(a->helloClient(), 1), 3, 1);
    auto setB = addObject(32, Id(b->helloClient(), 1), 3, 2);
    {
        // Another writer holds the database past the busy time-out.
        Database blocker(dir.filePath("server.sqlite").toStdString());
        Transaction lock(blocker);
        a->send(core::encodeChangeSet(*setA));
        b->send(core::encodeChangeSet(*setB));
        ASSERT_TRUE(waitUntil([&] { return a->closed && b->closed; }, 15000));
    }
    EXPECT_EQ(a->indexOf<core::CoopAccept>(), -1);
    EXPECT_EQ(b->indexOf<core::CoopAccept>(), -1);
    EXPECT_EQ(head(), 0);

    auto again = peer(0);
    ASSERT_TRUE(again->join(0, {setA}));
    EXPECT_EQ(head(), 12);
    // The next live set is committed and accepted as usual.
    again->send(core::encodeChangeSet(*addObject(33, Id(again->helloClient(), 1), 3)));
    ASSERT_TRUE(waitUntil([&] { return again->all<core::CoopAccept>().size() == 2; }));
    EXPECT_EQ(again->all<core::CoopAccept>().back().serverChangeId, 13);
    EXPECT_EQ(server->documents().duplicateCount(fileId), 0);
}

TEST_F(CoopServerTest, CloseAllSendsNoGoodbye) {
    auto a = peer();
    ASSERT_TRUE(a->join());
    server->closeConnections();
    EXPECT_TRUE(waitUntil([&] { return a->closed; }));
    EXPECT_EQ(a->indexOf<core::CoopGoodbye>(), -1);
    auto b = peer();
    EXPECT_TRUE(b->join());
}

}  // namespace
}  // namespace kavo::server
