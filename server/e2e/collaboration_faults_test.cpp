// End-to-end fault suite: kavo-server as a child process, clients built from
// the project's own collaboration client and persistence worker.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include "core/change_set/change_set.hpp"
#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "e2e_document.hpp"
#include "local_data/local_data_io.hpp"
#include "server_process.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::server::e2e {
namespace {

// One installation of the editor: its settings and disk outlive the document.
struct Client {
    std::string name;
    std::shared_ptr<core::IntSettings> settings = std::make_shared<core::MemoryIntSettings>();
    std::shared_ptr<local_data::LocalDataPlatform> platform;
    std::unique_ptr<E2eDocument> doc;
    std::optional<QCoro::Task<core::ConnectResult>> connecting;
};

class CollaborationFaultsTest;

struct FaultCase {
    const char* name;
    std::function<void(CollaborationFaultsTest&)> inject;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class CollaborationFaultsTest : public ::testing::TestWithParam<FaultCase> {
public:
    void SetUp() override {
        test_support::ensureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<ServerProcess>(dir.filePath("server.sqlite").toStdString());
        server->start();
        cookie = server->signIn();
        fileId = server->createFile(cookie);
        a.name = "a";
        b.name = "b";
        open(a);
        ASSERT_TRUE(waitConnected(a));
        node = a.doc->addNode("first")->id();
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
        if (!client.platform) {
            client.platform = std::make_shared<local_data::LocalDataIOPlatform>(
                dir.filePath(QString::fromStdString(client.name)).toStdString());
        }
        client.doc =
            std::make_unique<E2eDocument>(client.platform, std::to_string(fileId), client.settings);
        connect(client);
    }

    void connect(Client& client, std::optional<int64_t> lastServerChangeId = std::nullopt) {
        client.connecting.emplace(client.doc->connect(server->coopHost(), std::to_string(fileId),
                                                      std::nullopt, lastServerChangeId, cookie));
    }

    // The client process dies: what its worker had not saved is lost, as it
    // would be; the worker is flushed first, as 4 s of quiet would have done.
    void killAndRestart(Client& client) {
        ASSERT_TRUE(QCoro::waitFor(client.doc->persist()->flush()));
        client.connecting.reset();
        client.doc.reset();
        open(client);
    }

    void restartServer() {
        server->kill();
        server->start();
        a.doc->reconnect(true);
        b.doc->reconnect(true);
    }

    bool waitConnected(Client& client) {
        return waitUntil([&] { return client.doc->isConnected(); });
    }

    // Waits until nothing is pending anywhere, then checks every promise of the suite.
    void expectConverged(const std::string& step) {
        SCOPED_TRACE(step);
        for (Client* client : {&a, &b}) {
            SCOPED_TRACE(client->name);
            ASSERT_TRUE(waitUntil([&] {
                const auto& doc = *client->doc;
                return doc.isConnected() && !doc.isBatching() && !doc.isIncrementalSync() &&
                       doc.freshChangeCount() == 0 && doc.coopClient()->inFlight() == nullptr;
            })) << "client never settled";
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
            ASSERT_TRUE(waitUntil([&] {
                return QCoro::waitFor(client->doc->persist()->changes()).empty();
            })) << client->name
                << "'s worker still holds change sets";
        }
    }

    // A fresh edit of each client reaches the server and the other client.
    void expectFreshEditsFlow() {
        a.doc->setCount(node, 1000 + ++edits);
        auto fromB = b.doc->addNode("fresh " + std::to_string(edits))->id();
        expectConverged("fresh edits");
        EXPECT_EQ(a.doc->resolve<E2eNode>(node)->count, 1000 + edits);
        EXPECT_TRUE(a.doc->resolve<E2eNode>(fromB));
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
    GetParam().inject(*this);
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
         QCoro::waitFor(t.b.doc->disconnect());
         for (int i = 0; i < 4; i++) t.a.doc->setCount(t.node, i + 1);
         ASSERT_TRUE(waitUntil([&] { return t.a.doc->freshChangeCount() == 0; }));
         t.server->hook("dropAfterSyncChunks", 2);
         t.connect(t.b, last);
     }},
    {"DropMidFullState",
     [](CollaborationFaultsTest& t) {
         QCoro::waitFor(t.b.doc->disconnect());
         // Enough objects for a full state of several chunks.
         t.a.doc->addNodes("bulk", 700);
         ASSERT_TRUE(waitUntil([&] { return t.a.doc->freshChangeCount() == 0; }));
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
         QCoro::waitFor(t.b.doc->disconnect());
         for (int i = 0; i < 40; i++) t.a.doc->setCount(t.node, 100 + i);
         ASSERT_TRUE(waitUntil([&] { return t.a.doc->freshChangeCount() == 0; }));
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
         t.b.doc->reconnect(true);
         t.a.doc->reconnect(true);
     }},
    {"ConcurrentEditsOfTheSameKey",
     [](CollaborationFaultsTest& t) {
         for (int i = 0; i < 5; i++) {
             t.a.doc->setCount(t.node, 300 + i);
             t.b.doc->setCount(t.node, 400 + i);
         }
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, CollaborationFaultsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kavo::server::e2e
