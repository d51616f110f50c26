#include "core/collab/coop_context.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include <optional>
#include <stdexcept>

#include "collab_test_support.hpp"
#include "core/collab/coop_client.hpp"
#include "core/collab/int_settings.hpp"
#include "core/collab/player.hpp"
#include "core/persistence/kavo_persist.hpp"
#include "core/store/callback_data.hpp"
#include "kavo_native/binary/binary_errors.hpp"
#include "local_data/local_data_testing.hpp"
#include "test_objects.hpp"
#include "utilities/tests/byte_literals.hpp"

namespace kavo::core {
namespace {

using namespace std::chrono_literals;
using test::TestDefinitions;
using test::TestNode;
using test_support::processEventsUntil;

// A store with the test model and a record of what it handed to persistence.
class TestCoopDocument : public CoopContext {
public:
    TestCoopDocument() : CoopContext(std::make_shared<TestDefinitions>()) {
        setIntSettings(settings);
        auto options = std::make_shared<CoopClientOptions>();
        options->random = [] { return 0.0; };
        setCoopClientOptions(options);
    }
    ~TestCoopDocument() override { dispose(); }

    std::shared_ptr<TestNode> add() { return addObject(std::make_shared<TestNode>()); }

    // Where a hook throws: "dirty" (onAddedDirty) or "complete" (completeChanges).
    std::string failIn;
    void onAddedDirty(Core& object) override {
        if (failIn == "dirty") throw std::runtime_error("added hook failed");
        CoopContext::onAddedDirty(object);
    }
    void completeChanges() override {
        if (failIn == "complete") throw std::runtime_error("completeChanges failed");
    }

    std::vector<int64_t> persisted;
    std::vector<std::shared_ptr<ChangeSet>> persistedSets;
    std::vector<int64_t> abandoned;
    ChangeSetList offline;
    std::vector<std::string> playerEvents;
    int wipes = 0;
    std::shared_ptr<MemoryIntSettings> settings = std::make_shared<MemoryIntSettings>();

protected:
    void persistChanges(const std::shared_ptr<ChangeSet>& changeSet) override {
        persisted.push_back(changeSet->id());
        persistedSets.push_back(changeSet);
    }
    void abandonChanges(int64_t number) override { abandoned.push_back(number); }
    QCoro::Task<ChangeSetList> getOfflineChanges() override {
        ChangeSetList copy = offline;
        co_return copy;
    }
    void onWipe() override { wipes++; }
    void onPlayerAdded(const std::shared_ptr<Player>& player) override {
        playerEvents.push_back("added " + std::to_string(player->clientId()));
    }
    void onPlayerRemoved(const std::shared_ptr<Player>& player) override {
        playerEvents.push_back("removed " + std::to_string(player->clientId()));
    }
};

class CoopContextTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::ensureCoreApplication(); }
    void TearDown() override {
        document.dispose();
        test::drainEventLoop();
    }

    TestCoopDocument document;
};

TEST_F(CoopContextTest, AdditionComesFirstThenPropertiesInRecordingOrder) {
    auto node = document.add();
    node->setName("n");
    node->setCount(3);
    auto changeSet = document.coopMakeChangeSet(*document.pendingChanges(), false);
    ASSERT_EQ(changeSet->objects().size(), 1u);
    const auto& changes = changeSet->objects()[0].changes;
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].key, 1);
    EXPECT_EQ(changes[0].value, bytes({TestNode::typeKey}));
    EXPECT_EQ(changes[1].key, TestNode::nameKey);
    EXPECT_EQ(changes[1].value, bytes({'n'}));
    EXPECT_EQ(changes[2].key, TestNode::countKey);
    EXPECT_EQ(changes[2].value, bytes({0x06}));
    EXPECT_EQ(changeSet->id(), 32);
    EXPECT_EQ(document.inFlightCount(node->id(), 1), 1);
    EXPECT_EQ(document.inFlightCount(node->id(), TestNode::nameKey), 1);
    EXPECT_EQ(document.persisted, std::vector<int64_t>{32});
}

TEST_F(CoopContextTest, CaptureSendsAndUndoOfAnAdditionSendsOnlyTheRemoval) {
    auto node = document.add();
    node->setName("n");
    ASSERT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.persisted, std::vector<int64_t>{32});
    ASSERT_TRUE(document.undo());
    ASSERT_EQ(document.persisted, (std::vector<int64_t>{32, 33}));
    EXPECT_FALSE(document.has(node->id()));
    EXPECT_EQ(document.freshChangeCount(), 2u);
}

TEST_F(CoopContextTest, NothingToSendUsesUpANumberButIsNotKept) {
    auto node = document.add();
    document.captureJournalEntry();
    node->setLocal(5);
    document.captureJournalEntry();
    node->setName("x");
    document.captureJournalEntry();
    EXPECT_EQ(document.persisted, (std::vector<int64_t>{32, 34}));
    EXPECT_EQ(document.freshChangeCount(), 2u);
}

TEST_F(CoopContextTest, LocalOnlyObjectsNeverLeave) {
    auto node = std::make_shared<TestNode>();
    node->sharedId = false;
    document.addObject(node);
    EXPECT_EQ(node->id().client(), -1);
    document.captureJournalEntry();
    EXPECT_TRUE(document.persisted.empty());
}

std::shared_ptr<ChangeSet> incoming(int64_t number, Id id, std::vector<Change> changes) {
    return std::make_shared<ChangeSet>(
        number, std::vector<ObjectChanges>{ObjectChanges{id, std::move(changes)}});
}

TEST_F(CoopContextTest, ReceivedObjectsAreCreatedAndSetWithoutRecording) {
    document.receiveCoopChanges(
        incoming(100, Id(9, 4), {{1, bytes({TestNode::typeKey})}, {4, bytes({'h', 'i'})}}));
    auto node = document.resolve<TestNode>(Id(9, 4));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "hi");
    EXPECT_FALSE(document.pendingChanges());
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isBatching());

    // An add of an object that exists only sets its properties.
    document.receiveCoopChanges(
        incoming(101, Id(9, 4), {{1, bytes({TestNode::typeKey})}, {4, bytes({'y', 'o'})}}));
    EXPECT_EQ(document.resolve<TestNode>(Id(9, 4)), node);
    EXPECT_EQ(node->name, "yo");
}

// Other users' values of a key this client has sent and not yet had confirmed
// are skipped until every set touching the key is accepted.
TEST_F(CoopContextTest, InFlightKeysAreSkippedUntilAccepted) {
    auto node = document.add();
    document.captureJournalEntry();
    node->setName("one");
    document.captureJournalEntry();
    node->setName("two");
    document.captureJournalEntry();
    EXPECT_EQ(document.inFlightCount(node->id(), TestNode::nameKey), 2);

    document.receiveCoopChanges(incoming(200, node->id(), {{4, bytes({'s'})}}));
    EXPECT_EQ(node->name, "two");

    document.changesAcceptedByNumber(33);
    document.receiveCoopChanges(incoming(201, node->id(), {{4, bytes({'s'})}}));
    EXPECT_EQ(node->name, "two");

    document.changesAcceptedByNumber(34);
    EXPECT_EQ(document.inFlightCount(node->id(), TestNode::nameKey), 0);
    document.receiveCoopChanges(incoming(202, node->id(), {{4, bytes({'s'})}}));
    EXPECT_EQ(node->name, "s");
    EXPECT_EQ(document.abandoned, (std::vector<int64_t>{33, 34}));
}

// Two stores and a relay that commits their sets in a chosen order, as the
// server does: a set is accepted to its sender and forwarded to the other
// store in commit order, and an addition re-creates an object the server no
// longer holds. A re-adds an object (undo of its removal) while B removes it;
// whatever the order, both end where the server ends.
struct LifeRace {
    const char* order;  // A's removal, A's re-addition, B's removal
    bool serverHolds;
};

class CoopContextLifeRaceTest : public ::testing::TestWithParam<LifeRace> {
protected:
    void SetUp() override { test_support::ensureCoreApplication(); }
    void TearDown() override {
        a.dispose();
        b.dispose();
        test::drainEventLoop();
    }

    // Commits `set` of `from`: its sender hears the accept, the other store the set.
    void commit(TestCoopDocument& from, const std::shared_ptr<ChangeSet>& set) {
        from.changesAcceptedByNumber(set->id());
        auto& other = &from == &a ? b : a;
        other.receiveCoopChanges(std::make_shared<ChangeSet>(serverNumber++, set->objects()));
    }

    TestCoopDocument a;
    TestCoopDocument b;
    int64_t serverNumber = 100;
};

TEST_P(CoopContextLifeRaceTest, BothStoresEndWhereTheServerEnds) {
    auto node = a.add();
    node->setName("n");
    ASSERT_TRUE(a.captureJournalEntry());
    commit(a, a.persistedSets.back());
    const Id id = node->id();
    ASSERT_TRUE(b.resolve<TestNode>(id));

    a.removeObject(*node);
    ASSERT_TRUE(a.captureJournalEntry());
    auto removalA = a.persistedSets.back();
    ASSERT_TRUE(a.undo());
    auto readdition = a.persistedSets.back();
    ASSERT_NE(readdition, removalA);
    b.removeObject(*b.resolve<TestNode>(id));
    ASSERT_TRUE(b.captureJournalEntry());
    auto removalB = b.persistedSets.back();

    for (const char* step = GetParam().order; *step; step++) {
        switch (*step) {
            case 'r': commit(a, removalA); break;
            case 'a': commit(a, readdition); break;
            case 'R': commit(b, removalB); break;
        }
    }
    EXPECT_EQ(a.has(id), GetParam().serverHolds);
    EXPECT_EQ(b.has(id), GetParam().serverHolds);
    if (auto held = b.resolve<TestNode>(id)) {
        EXPECT_EQ(held->name, "n");
    }
}

INSTANTIATE_TEST_SUITE_P(CommitOrders, CoopContextLifeRaceTest,
                         ::testing::Values(LifeRace{"raR", false}, LifeRace{"rRa", true},
                                           LifeRace{"Rra", true}));

TEST_F(CoopContextTest, AcceptOfASetOnlyOnDiskRemovesItThere) {
    document.changesAcceptedByNumber(77);
    EXPECT_EQ(document.abandoned, std::vector<int64_t>{77});
}

TEST_F(CoopContextTest, MalformedReceivedValueLeavesNoBatchOpen) {
    document.receiveCoopChanges(incoming(100, Id(9, 4), {{1, bytes({TestNode::typeKey})}}));
    EXPECT_ANY_THROW(document.receiveCoopChanges(incoming(101, Id(9, 4), {{4, bytes({0xFF})}})));
    EXPECT_FALSE(document.isBatching());
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isApplyingJournalEntry());
}

TEST_F(CoopContextTest, WipeDropsObjectsAndUnconfirmedWorkButKeepsTheJournal) {
    auto node = document.add();
    node->setName("n");
    document.captureJournalEntry();
    document.receiveCoopChanges(incoming(100, Id(9, 4), {{1, bytes({TestNode::typeKey})}}));
    auto revision = document.objectsRevision();
    document.applyFastOpenState({});

    // The wipe arrives through the client; reach it the same way the server does.
    test::ManualTimers timers;
    test::ScriptedPeer peer;
    auto pending = document.connect(peer.host(), "1234");
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(encodeKindOnly(CoopMessageKind::wipe));
    ASSERT_TRUE(processEventsUntil([&] { return document.wipes == 1; }));
    EXPECT_TRUE(document.objects().empty());
    EXPECT_GT(document.objectsRevision(), revision);
    EXPECT_EQ(document.freshChangeCount(), 0u);
    EXPECT_EQ(document.inFlightCount(node->id(), TestNode::nameKey), 0);
    EXPECT_EQ(document.defaultJournal().entries.size(), 1u);
    (void)QCoro::waitFor(document.disconnect());
    (void)QCoro::waitFor(std::move(pending));
}

TEST_F(CoopContextTest, UnsyncedChangesAreCollaborationChangesNotYetCaptured) {
    auto node = document.add();
    document.captureJournalEntry();
    EXPECT_FALSE(document.hasUnsyncedChanges());
    node->setLocal(1);
    EXPECT_FALSE(document.hasUnsyncedChanges());
    node->setName("n");
    EXPECT_TRUE(document.hasUnsyncedChanges());
}

// The value last sent for one key of one object.
std::optional<Bytes> lastSent(const TestCoopDocument& document, const Id& id, int64_t key) {
    for (auto set = document.persistedSets.rbegin(); set != document.persistedSets.rend(); ++set) {
        for (const auto& object : (*set)->objects()) {
            if (object.objectId != id) continue;
            for (const auto& change : object.changes) {
                if (change.key == key) return change.value;
            }
        }
    }
    return std::nullopt;
}

// "None" (-1) on a uint key is sent as the 32-bit pattern of -1, by a capture
// and by an undo alike, and reads back as -1.
TEST_F(CoopContextTest, NoneOnAUintKeyIsSentAndReadBack) {
    const Bytes none = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    auto node = document.add();
    document.captureJournalEntry();
    node->setWorkStart(5);
    ASSERT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(lastSent(document, node->id(), TestNode::workStartKey), bytes({0x05}));

    ASSERT_TRUE(document.undo());
    EXPECT_EQ(node->workStart, -1);
    EXPECT_EQ(document.persisted.size(), 3u);
    EXPECT_EQ(lastSent(document, node->id(), TestNode::workStartKey), none);

    ASSERT_TRUE(document.redo());
    node->setWorkStart(-1);
    ASSERT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.persisted.size(), 5u);
    EXPECT_EQ(lastSent(document, node->id(), TestNode::workStartKey), none);

    document.receiveCoopChanges(incoming(
        100, Id(9, 4), {{1, bytes({TestNode::typeKey})}, {TestNode::workStartKey, bytes({0x07})}}));
    document.receiveCoopChanges(incoming(101, Id(9, 4), {{TestNode::workStartKey, none}}));
    auto other = document.resolve<TestNode>(Id(9, 4));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->workStart, -1);
}

// A step whose values cannot be encoded is refused before the store commits
// it: journal, pending changes and document stay as they were.
TEST_F(CoopContextTest, UnencodableStepChangesNothing) {
    auto node = document.add();
    document.captureJournalEntry();
    const auto entries = document.defaultJournal().entries.size();

    node->setWorkStart(-2);
    EXPECT_THROW(document.captureJournalEntry(), std::invalid_argument);
    EXPECT_EQ(document.defaultJournal().entries.size(), entries);
    ASSERT_TRUE(document.pendingChanges());
    EXPECT_TRUE(document.pendingChanges()->changes().contains(node->id()));
    EXPECT_EQ(document.persisted.size(), 1u);
    node->setWorkStart(4);
    ASSERT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.persisted.size(), 2u);

    // An undo that would send an unencodable value leaves the document and the journal alone.
    document.withoutRecording([&] { node->setWorkStart(-2); });
    node->setWorkStart(6);
    ASSERT_TRUE(document.captureJournalEntry());
    const int64_t index = document.defaultJournal().index;
    EXPECT_THROW(document.undo(), std::invalid_argument);
    EXPECT_EQ(node->workStart, 6);
    EXPECT_EQ(document.defaultJournal().index, index);
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isApplyingJournalEntry());
    EXPECT_EQ(document.persisted.size(), 3u);
}

// A read of a callback key handed back as a change is a programming error: it
// is refused before anything is recorded or announced, and the next edit is
// journaled and sent as usual.
TEST_F(CoopContextTest, CallableIsNeverJournaledNorSent) {
    auto node = document.add();
    ASSERT_TRUE(document.captureJournalEntry());
    const auto entries = document.defaultJournal().entries.size();
    const auto sent = document.persisted.size();
    int heard = 0;
    auto listener = makeListener([&heard](const CoreValue&, const CoreValue&) { heard++; });
    node->addListener(TestNode::nameKey, listener);

    const CoreValue callable = CoreCallable(*node, 869, [](Core&, const CallbackData&) {});
    EXPECT_THROW(node->onPropertyChanged(TestNode::nameKey, callable, callable),
                 std::invalid_argument);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(document.pendingChanges(), nullptr);
    EXPECT_FALSE(document.captureJournalEntry());
    EXPECT_EQ(document.defaultJournal().entries.size(), entries);
    EXPECT_EQ(document.persisted.size(), sent);

    node->setName("after");
    ASSERT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.defaultJournal().entries.size(), entries + 1);
    ASSERT_EQ(document.persisted.size(), sent + 1);
    const auto& changes = document.persistedSets.back()->objects().at(0).changes;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].key, TestNode::nameKey);
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(node->name, "");
}

// Keys past the int range would alias smaller ones: 2^32 + 2 is not type 2.
TEST_F(CoopContextTest, AddedTypeKeyPastTheIntRangeIsRefused) {
    EXPECT_THROW(document.receiveCoopChanges(
                     incoming(100, Id(9, 4), {{1, bytes({0x82, 0x80, 0x80, 0x80, 0x10})}})),
                 native::FormatError);
    EXPECT_FALSE(document.has(Id(9, 4)));
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isBatching());
}

// A hook that throws while a received set (or a sync) completes must leave
// recording, the applying flag and auto-keying as they were: the next user
// edit is still journaled and sent under a real id.
TEST_F(CoopContextTest, HookFailureWhileReceivingKeepsLaterEditsRecorded) {
    struct Case {
        const char* name;
        std::string failIn;
        bool markDeepClean;
        bool inSync;
    };
    const Case cases[] = {
        {"added hook", "dirty", false, false},
        {"deep clean", "", true, false},
        {"completeChanges", "complete", false, false},
        {"added hook in a sync", "dirty", false, true},
        {"deep clean in a sync", "", true, true},
        {"completeChanges in a sync", "complete", false, true},
    };
    int64_t number = 100;
    int64_t object = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TestNode> dirty;
        if (c.markDeepClean) {
            dirty = document.add();
            document.captureJournalEntry();
            dirty->failDeepClean = true;
            document.needsDeepClean(*dirty);
        }
        document.failIn = c.failIn;
        auto changeSet = incoming(number++, Id(9, object++), {{1, bytes({TestNode::typeKey})}});
        if (c.inSync) {
            document.startIncrementalSync();
            document.receiveCoopChanges(changeSet);
            EXPECT_ANY_THROW(document.completeIncrementalSync());
        } else {
            EXPECT_ANY_THROW(document.receiveCoopChanges(changeSet));
        }
        document.failIn.clear();
        if (dirty) dirty->failDeepClean = false;

        EXPECT_TRUE(document.isRecording());
        EXPECT_FALSE(document.isBatching());
        EXPECT_FALSE(document.isApplyingJournalEntry());
        EXPECT_FALSE(document.isAutoKeySuppressed());
        EXPECT_FALSE(document.isIncrementalSync());
        const auto sent = document.persisted.size();
        auto node = document.add();
        EXPECT_FALSE(node->id().isZero());
        node->setName("mine");
        EXPECT_TRUE(document.captureJournalEntry());
        EXPECT_EQ(document.persisted.size(), sent + 1);
        EXPECT_TRUE(document.undo());
        EXPECT_TRUE(document.redo());
    }
}

TEST_F(CoopContextTest, FastOpenAppliesEachSetAsItsOwnSync) {
    document.applyFastOpenState({incoming(500, Id(9, 1), {{1, bytes({TestNode::typeKey})}}),
                                 incoming(501, Id(9, 1), {{4, bytes({'z'})}})});
    auto node = document.resolve<TestNode>(Id(9, 1));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name, "z");
    EXPECT_FALSE(document.isIncrementalSync());
    EXPECT_FALSE(document.isBatching());
    EXPECT_TRUE(document.isRecording());
}

// ---- Against a scripted server ----

class CoopContextConnectionTest : public CoopContextTest {
protected:
    // Connects as client `clientId` and answers the sync with `frames` then ready.
    void connect(int64_t clientId, const std::vector<std::vector<uint8_t>>& frames = {}) {
        auto pending = document.connect(peer.host(), "1234");
        ASSERT_TRUE(peer.waitForConnections(peer.paths.size() + 1));
        peer.send(encodeHello(clientId, std::nullopt, 8));
        ASSERT_TRUE(peer.waitForFrames(peer.received.size() + 1));
        for (const auto& frame : frames) peer.send(frame);
        peer.send(encodeKindOnly(CoopMessageKind::ready));
        EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
        // The first ping follows ready at once.
        ASSERT_TRUE(peer.waitForFrames(peer.received.size() + 1));
    }
    std::vector<uint8_t> lastSync() const {
        for (auto it = peer.received.rbegin(); it != peer.received.rend(); ++it) {
            if (!it->empty() && (*it)[0] == 0x03) return *it;
        }
        return {};
    }

    // Connects as client 5 and sends change set 32, which adds a node.
    std::shared_ptr<TestNode> connectAndSendAnAddition() {
        connect(5);
        auto node = document.add();
        document.captureJournalEntry();
        EXPECT_TRUE(peer.waitForFrames(3));
        return node;
    }

    QCoro::Task<ConnectResult> connectIntoASync();
    void expectTheSyncEnded();

    test::ManualTimers timers;
    test::ScriptedPeer peer;
};

TEST_F(CoopContextConnectionTest, ClientIdIsStoredAndIdsMoveOntoIt) {
    connect(5);
    EXPECT_EQ(document.settings->get("clientId"), 5);
    EXPECT_EQ(document.coopClientId(), 5);
    auto node = document.add();
    EXPECT_EQ(node->id().client(), 5);
}

TEST_F(CoopContextConnectionTest, OfflineSetsRaiseTheCounterAndTravelInTheSync) {
    document.offline = {incoming(40, Id(5, 1), {{1, bytes({TestNode::typeKey})}}),
                        incoming(41, Id(5, 1), {{4, bytes({'a'})}})};
    connect(5);
    EXPECT_EQ(lastSync(), encodeSync(0, document.offline));
    // Ready confirms them: they leave the disk.
    EXPECT_EQ(document.abandoned, (std::vector<int64_t>{40, 41}));
    document.add();
    document.captureJournalEntry();
    EXPECT_EQ(document.persisted, std::vector<int64_t>{42});
}

TEST_F(CoopContextConnectionTest, UnknownObjectsOfThisClientAreNeverReusedIds) {
    connect(5, {encodeChangeSet(*incoming(100, Id(5, 90), {{1, bytes({0x7F})}}))});
    EXPECT_FALSE(document.has(Id(5, 90)));
    document.reinitializeNextObjectId();
    EXPECT_GE(document.peekNextObjectId().object(), 91);
    EXPECT_EQ(document.peekNextObjectId().client(), 5);
}

TEST_F(CoopContextConnectionTest, ReceivedObjectsOfThisClientMoveTheNextId) {
    connect(5, {encodeSyncHeader(1, 1),
                encodeChangeSet(*incoming(100, Id(5, 30), {{1, bytes({TestNode::typeKey})}}))});
    EXPECT_EQ(document.peekNextObjectId(), Id(5, 31));
    EXPECT_EQ(document.serverChangeId(), 100);
    EXPECT_FALSE(document.isBatching());
}

// A change set that was in flight when the connection dropped comes back in
// the next sync: its keys stop blocking other users, and ready settles it.
TEST_F(CoopContextConnectionTest, InFlightSetAcrossADropIsSettledByTheNextSync) {
    connect(5);
    auto node = document.add();
    node->setName("mine");
    document.captureJournalEntry();
    ASSERT_TRUE(peer.waitForFrames(3));
    EXPECT_EQ(document.coopClient()->inFlight()->id(), 32);
    document.offline = {document.coopClient()->inFlight()};

    peer.drop();
    ASSERT_TRUE(processEventsUntil([&] {
        return document.coopClient()->status().state == CoopConnectionState::reconnectTimeout;
    }));
    ASSERT_TRUE(timers.fire(0s));
    ASSERT_TRUE(processEventsUntil(
        [&] { return document.inFlightCount(node->id(), TestNode::nameKey) == 0; }));

    ASSERT_TRUE(peer.waitForConnections(2));
    EXPECT_EQ(peer.paths[1], "/v8/1234/5/ART");
    peer.send(encodeHello(5, std::nullopt, 8));
    ASSERT_TRUE(processEventsUntil([&] { return lastSync() == encodeSync(0, document.offline); }));
    peer.send(
        encodeChangeSet(*incoming(300, node->id(), {{4, bytes({'t', 'h', 'e', 'i', 'r', 's'})}})));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    ASSERT_TRUE(processEventsUntil([&] { return document.freshChangeCount() == 0; }));
    EXPECT_EQ(node->name, "theirs");
    EXPECT_EQ(document.abandoned, std::vector<int64_t>{32});
}

// Connects as client 5 and stops inside the sync, one change set in.
QCoro::Task<ConnectResult> CoopContextConnectionTest::connectIntoASync() {
    auto pending = document.connect(peer.host(), "1234");
    EXPECT_TRUE(peer.waitForConnections(peer.paths.size() + 1));
    peer.send(encodeHello(5, std::nullopt, 8));
    EXPECT_TRUE(peer.waitForFrames(peer.received.size() + 1));
    peer.send(encodeSyncHeader(4, 10));
    peer.send(encodeChangeSet(*incoming(100, Id(5, 30), {{1, bytes({TestNode::typeKey})}})));
    EXPECT_TRUE(processEventsUntil([&] {
        return document.isIncrementalSync() && document.coopClient()->receivedChangeSets() == 1;
    }));
    return pending;
}

// What a sync cut short leaves: no sync, no batch, recording on, and the
// next edit journaled and sent.
void CoopContextConnectionTest::expectTheSyncEnded() {
    EXPECT_FALSE(document.isIncrementalSync());
    EXPECT_FALSE(document.isBatching());
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isApplyingJournalEntry());
    EXPECT_TRUE(document.has(Id(5, 30)));
    auto node = document.add();
    node->setName("kept");
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.persisted, std::vector<int64_t>{32});
}

TEST_F(CoopContextConnectionTest, DropInsideTheSyncKeepsLaterEditsRecorded) {
    auto pending = connectIntoASync();
    peer.drop();
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::networkError);
    expectTheSyncEnded();
}

// Connecting again inside a sync ends it as a drop would: a server with
// nothing new answers the next connection with ready alone.
TEST_F(CoopContextConnectionTest, ConnectInsideASyncEndsIt) {
    auto first = connectIntoASync();
    auto second = document.connect(peer.host(), "1234");
    EXPECT_EQ(QCoro::waitFor(std::move(first)).state, ConnectState::networkError);
    expectTheSyncEnded();

    ASSERT_TRUE(peer.waitForConnections(2));
    peer.send(encodeHello(5, std::nullopt, 8));
    ASSERT_TRUE(peer.waitForFrames(peer.received.size() + 1));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(second)).state, ConnectState::connected);
    EXPECT_FALSE(document.isIncrementalSync());
}

TEST_F(CoopContextConnectionTest, RejectionClearsTheJournalAndResyncs) {
    auto node = connectAndSendAnAddition();
    peer.send(encodeVerdict(CoopMessageKind::reject, 32, std::nullopt));
    ASSERT_TRUE(peer.waitForConnections(2));
    EXPECT_TRUE(document.defaultJournal().entries.empty());
    EXPECT_EQ(document.inFlightCount(node->id(), 1), 0);
    EXPECT_EQ(document.abandoned, std::vector<int64_t>{32});
    EXPECT_EQ(document.freshChangeCount(), 0u);
}

// A received set that fails half-way leaves no switch changed, and the
// client connects again so that the server's sync repairs the document.
TEST_F(CoopContextConnectionTest, ReceivedSetThatFailsLeavesTheSwitchesAndResyncs) {
    auto node = connectAndSendAnAddition();
    peer.send(encodeVerdict(CoopMessageKind::accept, 32, std::nullopt));
    ASSERT_TRUE(processEventsUntil([&] { return document.freshChangeCount() == 0; }));

    peer.send(encodeChangeSet(*incoming(
        300, node->id(), {{4, bytes({'o', 'k'})}, {TestNode::countKey, bytes({0x80})}})));
    ASSERT_TRUE(peer.waitForConnections(2));
    EXPECT_EQ(node->name, "ok");
    EXPECT_FALSE(document.isBatching());
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isApplyingJournalEntry());

    node->setName("mine");
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.persisted, (std::vector<int64_t>{32, 33}));
}

TEST_F(CoopContextConnectionTest, PlayersComeAndGo) {
    connect(5);
    peer.send(encodePlayers({{5, 100}, {6, 101}}));
    ASSERT_TRUE(processEventsUntil([&] { return document.players().size() == 2; }));
    EXPECT_TRUE(document.hasOtherPlayers());
    peer.send(encodePlayers({{5, 100}}));
    ASSERT_TRUE(processEventsUntil([&] { return document.players().size() == 1; }));
    EXPECT_EQ(document.playerEvents, (std::vector<std::string>{"added 5", "added 6", "removed 6"}));
}

TEST_F(CoopContextConnectionTest, PlayerDataReachesThePlayer) {
    connect(5);
    peer.send(encodePlayers({{5, 100}, {6, 101}}));
    peer.send(encodePlayerDataList({{6, playerDataCursor, encodeCursorPayload(3, 4)},
                                    {6, playerDataChat, encodeChatPayload("hey")},
                                    {9, playerDataChat, encodeChatPayload("nobody")}}));
    ASSERT_TRUE(processEventsUntil(
        [&] { return document.players().size() == 2 && !document.players()[1]->chat().empty(); }));
    auto other = document.players()[1];
    EXPECT_EQ(other->cursorX(), 3);
    EXPECT_EQ(other->cursorY(), 4);
    EXPECT_EQ(other->chat(), "hey");
}

TEST_F(CoopContextConnectionTest, CursorGoesOutAtMostOncePer25Ms) {
    connect(5);
    peer.send(encodePlayers({{5, 100}, {6, 101}}));
    ASSERT_TRUE(processEventsUntil([&] { return document.hasOtherPlayers(); }));
    std::size_t before = peer.received.size();
    document.cursorMoved(1, 2);
    document.cursorMoved(3, 4);
    document.cursorMoved(5, 6);
    ASSERT_TRUE(timers.fire(25ms));
    EXPECT_FALSE(timers.has(25ms));
    ASSERT_TRUE(peer.waitForFrames(before + 1));
    EXPECT_EQ(peer.received.back(),
              encodeOwnPlayerData(playerDataCursor, encodeCursorPayload(5, 6)));
}

TEST_F(CoopContextConnectionTest, ChatWhileDisconnectedSendsNothing) {
    connect(5);
    (void)QCoro::waitFor(document.disconnect());
    std::size_t before = peer.received.size();
    document.chat("hi");
    processEventsUntil([] { return false; }, 30);
    EXPECT_EQ(peer.received.size(), before);
}

// A plain store keeping its unsent sets through a persistence worker.
class PersistedDocument : public CoopContext {
public:
    explicit PersistedDocument(std::shared_ptr<local_data::LocalDataPlatform> platform)
        : CoopContext(std::make_shared<TestDefinitions>()) {
        setIntSettings(std::make_shared<MemoryIntSettings>());
        setPersist(std::make_shared<IsolatedPersist>(std::move(platform), "1234"));
    }
    ~PersistedDocument() override { dispose(); }
};

// Without persistence the sets the server never answered still go out again.
TEST(CoopContextPersistTest, WithoutADiskUnansweredSetsTravelInTheNextSync) {
    test_support::ensureCoreApplication();
    test::ManualTimers timers;
    test::ScriptedPeer peer;
    CoopContext document(std::make_shared<TestDefinitions>());
    document.setIntSettings(std::make_shared<MemoryIntSettings>());
    auto options = std::make_shared<CoopClientOptions>();
    options->random = [] { return 0.0; };
    document.setCoopClientOptions(options);

    auto pending = document.connect(peer.host(), "1234");
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(encodeHello(5, std::nullopt, 8));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    ASSERT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
    auto node = document.addObject(std::make_shared<TestNode>());
    node->setName("unanswered");
    ASSERT_TRUE(document.captureJournalEntry());
    ASSERT_TRUE(peer.waitForFrames(3));

    peer.drop();
    ASSERT_TRUE(processEventsUntil([&] {
        return document.coopClient()->status().state == CoopConnectionState::reconnectTimeout;
    }));
    ASSERT_TRUE(timers.fire(0s));
    ASSERT_TRUE(peer.waitForConnections(2));
    peer.send(encodeHello(5, std::nullopt, 8));
    ASSERT_TRUE(peer.waitForFrames(4));
    auto sync = std::get<CoopSync>(decodeClientMessage(peer.received[3]));
    ASSERT_EQ(sync.changeSets.size(), 1u);
    EXPECT_EQ(sync.changeSets[0]->id(), 32);
    document.dispose();
    test::drainEventLoop();
}

TEST(CoopContextPersistTest, UnsentEditsSurviveARestartAndGoOutInTheNextSync) {
    test_support::ensureCoreApplication();
    test::ManualTimers timers;
    auto platform = std::make_shared<local_data::LocalDataTestingPlatform>();
    {
        PersistedDocument document(platform);
        auto node = document.addObject(std::make_shared<TestNode>());
        node->setName("offline");
        ASSERT_TRUE(document.captureJournalEntry());
        // Closed before any server saw it.
    }
    test::ScriptedPeer peer;
    PersistedDocument reopened(platform);
    auto pending = reopened.connect(peer.host(), "1234");
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(encodeHello(5, std::nullopt, 8));
    ASSERT_TRUE(peer.waitForFrames(1));
    auto sync = std::get<CoopSync>(decodeClientMessage(peer.received[0]));
    ASSERT_EQ(sync.changeSets.size(), 1u);
    EXPECT_EQ(sync.changeSets[0]->id(), 32);
    EXPECT_EQ(sync.changeSets[0]->objects()[0].changes.back().value,
              (Bytes{'o', 'f', 'f', 'l', 'i', 'n', 'e'}));
    // The server accepts it: it leaves the disk.
    peer.send(encodeVerdict(CoopMessageKind::accept, 32, 12));
    peer.send(encodeKindOnly(CoopMessageKind::ready));
    EXPECT_EQ(QCoro::waitFor(std::move(pending)).state, ConnectState::connected);
    EXPECT_TRUE(QCoro::waitFor(reopened.persist()->changes()).empty());
}

}  // namespace
}  // namespace kavo::core
