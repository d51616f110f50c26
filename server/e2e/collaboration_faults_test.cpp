// End-to-end fault suite: kavo-server as a child process, clients built from
// the project's own collaboration client and persistence worker, and clients
// written from the protocol's rules alone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/change_set/change_set.hpp"
#include "core/collab/int_settings.hpp"
#include "e2e_client.hpp"
#include "server_process.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::server::e2e {
namespace {

// One installation of the editor: its settings and disk outlive the client.
struct Client {
    std::string name;
    ClientKind kind = ClientKind::own;
    std::shared_ptr<core::IntSettings> settings = std::make_shared<core::MemoryIntSettings>();
    std::unique_ptr<E2eClient> doc;
};

class CollaborationFaultsTest;

struct FaultCase {
    const char* name;
    std::function<void(CollaborationFaultsTest&)> inject;
};

// Which client each of the two installations runs: the project's own, or one
// written from the protocol's rules alone.
struct Pairing {
    const char* name;
    ClientKind a;
    ClientKind b;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

void PrintTo(const Pairing& pairing, std::ostream* out) {
    *out << pairing.name;
}

class CollaborationFaultsTest : public ::testing::TestWithParam<std::tuple<FaultCase, Pairing>> {
public:
    void SetUp() override {
        test_support::ensureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<ServerProcess>(dir.filePath("server.sqlite").toStdString());
        server->start();
        cookie = server->signIn();
        fileId = server->createFile(cookie);
        a.name = "a";
        a.kind = std::get<1>(GetParam()).a;
        b.name = "b";
        b.kind = std::get<1>(GetParam()).b;
        open(a);
        ASSERT_TRUE(waitConnected(a));
        node = a.doc->addNode("first");
        open(b);
        ASSERT_TRUE(waitConnected(b));
        expectConverged("setup");
    }

    void TearDown() override {
        a.doc.reset();
        b.doc.reset();
        server.reset();
    }

    void open(Client& client) {
        client.doc = makeE2eClient(client.kind,
                                   dir.filePath(QString::fromStdString(client.name)).toStdString(),
                                   fileId, client.settings);
        connect(client);
    }

    void connect(Client& client, std::optional<int64_t> lastServerChangeId = std::nullopt) {
        client.doc->connect(server->coopHost(), fileId, lastServerChangeId, cookie);
    }

    // The client process dies: what its disk had not saved is lost, as it
    // would be; the disk is flushed first, as some quiet time would have done.
    void killAndRestart(Client& client) {
        client.doc->flushDisk();
        client.doc.reset();
        open(client);
    }

    void restartServer() {
        server->kill();
        server->start();
        a.doc->reconnectNow();
        b.doc->reconnectNow();
    }

    bool waitConnected(Client& client) {
        return waitUntil([&] { return client.doc->isConnected(); });
    }

    // Waits until nothing is pending anywhere, then checks every promise of the suite.
    void expectConverged(const std::string& step) {
        SCOPED_TRACE(step);
        for (Client* client : {&a, &b}) {
            SCOPED_TRACE(client->name);
            ASSERT_TRUE(waitUntil([&] { return client->doc->isSettled(); }))
                << "client never settled";
        }
        Contents serverContents;
        ASSERT_TRUE(waitUntil([&] {
            serverContents = contentsOf(*server->state(fileId));
            return serverContents == a.doc->contents() && serverContents == b.doc->contents();
        })) << "stores differ";
        int64_t duplicates = -1;
        server->state(fileId, &duplicates);
        EXPECT_EQ(duplicates, 0) << "a change set was applied twice";
        for (Client* client : {&a, &b}) {
            ASSERT_TRUE(waitUntil([&] { return client->doc->unsentOnDisk() == 0; }))
                << client->name << "'s disk still holds change sets";
        }
    }

    // A fresh edit of each client reaches the server and the other client.
    void expectFreshEditsFlow() {
        a.doc->setCount(node, 1000 + ++edits);
        auto fromB = b.doc->addNode("fresh " + std::to_string(edits));
        expectConverged("fresh edits");
        EXPECT_EQ(a.doc->countOf(node), 1000 + edits);
        EXPECT_TRUE(a.doc->countOf(fromB));
        EXPECT_EQ(b.doc->countOf(node), 1000 + edits);
    }

    bool waitSent(Client& client) {
        return waitUntil([&] { return client.doc->hasNoFreshChanges(); });
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerProcess> server;
    std::string cookie;
    int64_t fileId = 0;
    Client a;
    Client b;
    core::Id node;
    int edits = 0;
};

TEST_P(CollaborationFaultsTest, ConvergesAfterTheFault) {
    std::get<0>(GetParam()).inject(*this);
    // The injected fault really happened.
    EXPECT_TRUE(waitUntil([&] { return server->armedHooks().empty(); }));
    expectConverged("after the fault");
    expectFreshEditsFlow();
}

const FaultCase kCases[] = {
    {"DropMidIncrementalSync",
     [](CollaborationFaultsTest& t) {
         // Reconnecting from its last id, as a fast open does, makes the catch-up incremental.
         auto last = t.b.doc->serverChangeId();
         t.b.doc->disconnect();
         for (int i = 0; i < 4; i++) t.a.doc->setCount(t.node, i + 1);
         ASSERT_TRUE(t.waitSent(t.a));
         t.server->hook("dropAfterSyncChunks", 2);
         t.connect(t.b, last);
     }},
    {"DropMidFullState",
     [](CollaborationFaultsTest& t) {
         t.b.doc->disconnect();
         // Enough objects for a full state of several chunks.
         t.a.doc->addNodes("bulk", 700);
         ASSERT_TRUE(t.waitSent(t.a));
         t.server->hook("dropAfterSyncChunks", 1);
         t.connect(t.b);
     }},
    {"DropBeforeCommit",
     [](CollaborationFaultsTest& t) {
         t.server->hook("dropBeforeCommit");
         t.a.doc->setCount(t.node, 5);
     }},
    {"DropAfterCommit",
     [](CollaborationFaultsTest& t) {
         t.server->hook("dropAfterCommit");
         t.a.doc->setCount(t.node, 6);
     }},
    {"Reject",
     [](CollaborationFaultsTest& t) {
         t.server->hook("rejectNext");
         t.a.doc->setCount(t.node, 7);
     }},
    {"SoftRestart", [](CollaborationFaultsTest& t) { t.server->hook("restart"); }},
    {"ServerKilledWhileIdle", [](CollaborationFaultsTest& t) { t.restartServer(); }},
    {"ServerKilledWithASetInFlight",
     [](CollaborationFaultsTest& t) {
         t.a.doc->setCount(t.node, 11);
         t.restartServer();
     }},
    {"ServerKilledWhileAClientSyncs",
     [](CollaborationFaultsTest& t) {
         auto last = t.b.doc->serverChangeId();
         t.b.doc->disconnect();
         for (int i = 0; i < 40; i++) t.a.doc->setCount(t.node, 100 + i);
         ASSERT_TRUE(t.waitSent(t.a));
         t.connect(t.b, last);
         waitUntil([&] { return t.b.doc->isIncrementalSync(); }, 2000);
         t.restartServer();
     }},
    {"EditsWhileServerDownClientKilledAndRestarted",
     [](CollaborationFaultsTest& t) {
         t.server->kill();
         t.a.doc->setCount(t.node, 21);
         t.a.doc->addNode("made offline");
         t.killAndRestart(t.a);
         t.server->start();
         t.b.doc->reconnectNow();
         t.a.doc->reconnectNow();
     }},
    {"OfflineSetsThenRepeatedReconnects",
     [](CollaborationFaultsTest& t) {
         t.b.doc->disconnect();
         t.b.doc->setCount(t.node, 50);
         t.b.doc->addNode("made offline");
         t.connect(t.b);
         // Every later connection must leave the resent sets applied once.
         for (int i = 0; i < 3; i++) {
             ASSERT_TRUE(waitUntil([&] { return t.b.doc->isSettled(); }));
             const auto lost = t.b.doc->connectionsLost();
             t.server->hook("restart");
             ASSERT_TRUE(waitUntil([&] { return t.b.doc->connectionsLost() > lost; }));
         }
     }},
    {"ResentSetsWithTheCatchUpCut",
     [](CollaborationFaultsTest& t) {
         auto last = t.b.doc->serverChangeId();
         t.b.doc->disconnect();
         for (int i = 0; i < 4; i++) t.a.doc->setCount(t.node, 60 + i);
         ASSERT_TRUE(t.waitSent(t.a));
         t.b.doc->addNode("made offline");
         t.server->hook("dropAfterSyncChunks", 0);
         t.connect(t.b, last);
     }},
    {"ConcurrentEditsOfTheSameKey",
     [](CollaborationFaultsTest& t) {
         for (int i = 0; i < 5; i++) {
             t.a.doc->setCount(t.node, 300 + i);
             t.b.doc->setCount(t.node, 400 + i);
         }
     }},
};

const Pairing kPairings[] = {
    {"Own", ClientKind::own, ClientKind::own},
    {"Literal", ClientKind::literal, ClientKind::literal},
    {"OwnWithLiteral", ClientKind::own, ClientKind::literal},
};

INSTANTIATE_TEST_SUITE_P(Faults, CollaborationFaultsTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kPairings)),
                         [](const ::testing::TestParamInfo<std::tuple<FaultCase, Pairing>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kavo::server::e2e
