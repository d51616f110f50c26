#include <gtest/gtest.h>

#include "core/collab/coop_context.hpp"
#include "core/collab/int_settings.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "test_objects.hpp"
#include "utilities/tests/byte_literals.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::core {
namespace {

using test::TestDefinitions;
using test::TestNode;

// A document-like store: view-state keys apply, and it may be read-only.
class LocalChangeSetDocument : public CoopContext {
public:
    LocalChangeSetDocument() : CoopContext(std::make_shared<TestDefinitions>()) {
        setIntSettings(std::make_shared<MemoryIntSettings>());
    }
    ~LocalChangeSetDocument() override { dispose(); }

    bool isDocument() const override { return true; }
    bool allowsCoopChanges() const override { return writable; }
    std::shared_ptr<TestNode> add() { return addObject(std::make_shared<TestNode>()); }

    bool writable = true;
    std::vector<int64_t> persisted;

protected:
    void persistChanges(const std::shared_ptr<ChangeSet>& changeSet) override {
        persisted.push_back(changeSet->id());
    }
};

ChangeSet changeSetOf(std::vector<ObjectChanges> objects) {
    return ChangeSet(900, std::move(objects));
}

class LocalChangeSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        node = document.add();
        node->setName("a");
        ASSERT_TRUE(document.captureJournalEntry());
    }

    LocalChangeSetDocument document;
    std::shared_ptr<TestNode> node;
};

TEST_F(LocalChangeSetTest, EqualValuesChangeNothing) {
    auto result = document.applyLocalChangeSet(
        changeSetOf({ObjectChanges{node->id(), {Change{4, bytes({'a'})}}}}));
    EXPECT_EQ(result, LocalChangeSetResult::unchanged);
    EXPECT_EQ(document.defaultJournal().entries.size(), 1u);
}

TEST_F(LocalChangeSetTest, AddedObjectIsOneUndoableEntry) {
    Id added(0, 50);
    auto result = document.applyLocalChangeSet(changeSetOf(
        {ObjectChanges{added,
                       {Change{1, bytes({TestNode::typeKey})}, Change{4, bytes({'n', 'e', 'w'})}}},
         ObjectChanges{node->id(), {Change{4, bytes({'b'})}}}}));
    ASSERT_EQ(result, LocalChangeSetResult::applied);
    ASSERT_EQ(document.defaultJournal().entries.size(), 2u);
    EXPECT_EQ(document.defaultJournal().entries.back()->name(), "Commit WUM");
    ASSERT_TRUE(document.resolve<TestNode>(added));
    EXPECT_EQ(document.resolve<TestNode>(added)->name, "new");
    EXPECT_EQ(node->name, "b");
    // Sent like any other operation.
    EXPECT_EQ(document.persisted.size(), 2u);
    EXPECT_FALSE(document.isApplyingLocalChangeSet());

    ASSERT_TRUE(document.undo());
    EXPECT_FALSE(document.has(added));
    EXPECT_EQ(node->name, "a");
}

TEST_F(LocalChangeSetTest, PendingOperationBecomesAnEntryOfItsOwnFirst) {
    node->setCount(4);
    auto result = document.applyLocalChangeSet(
        changeSetOf({ObjectChanges{node->id(), {Change{4, bytes({'b'})}}}}));
    ASSERT_EQ(result, LocalChangeSetResult::applied);
    ASSERT_EQ(document.defaultJournal().entries.size(), 3u);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(node->name, "a");
    EXPECT_EQ(node->count, 4);
}

TEST_F(LocalChangeSetTest, BusyOrReadOnlyStoresAreLeftAlone) {
    auto set = changeSetOf({ObjectChanges{node->id(), {Change{4, bytes({'b'})}}}});
    document.batchSync(
        [&] { EXPECT_EQ(document.applyLocalChangeSet(set), LocalChangeSetResult::refused); });
    auto suppression = document.suppressJournalActions();
    EXPECT_EQ(document.applyLocalChangeSet(set), LocalChangeSetResult::refused);
    suppression.restore();
    document.writable = false;
    EXPECT_EQ(document.applyLocalChangeSet(set), LocalChangeSetResult::readOnly);
    EXPECT_EQ(node->name, "a");
}

// Invalid UTF-8 for a string property fails while the second object is applied.
TEST_F(LocalChangeSetTest, FailureHalfWayRollsEverythingBack) {
    auto second = document.add();
    second->setName("s");
    ASSERT_TRUE(document.captureJournalEntry());
    std::size_t sent = document.persisted.size();

    try {
        document.applyLocalChangeSet(
            changeSetOf({ObjectChanges{node->id(), {Change{4, bytes({'b'})}}},
                         ObjectChanges{second->id(), {Change{4, bytes({0xFF})}}}}));
        FAIL() << "the change set applied";
    } catch (const LocalChangeSetFailure& failure) {
        EXPECT_EQ(failure.recovery(), LocalChangeSetRecovery::rolledBack);
        EXPECT_EQ(failure.objectId(), second->id());
        EXPECT_NE(std::string(failure.what()).find("recovery: rolledBack"), std::string::npos);
    }
    EXPECT_EQ(node->name, "a");
    EXPECT_EQ(second->name, "s");
    EXPECT_EQ(document.defaultJournal().entries.size(), 2u);
    EXPECT_EQ(document.persisted.size(), sent);
    EXPECT_FALSE(document.isBatching());
    EXPECT_FALSE(document.isApplyingJournalEntry());
    EXPECT_FALSE(document.isApplyingLocalChangeSet());
    EXPECT_FALSE(document.pendingChanges());
    EXPECT_FALSE(document.isAutoKeySuppressed());
}

TEST_F(LocalChangeSetTest, FailedAdditionIsRemovedAgain) {
    Id added(0, 60);
    EXPECT_THROW(document.applyLocalChangeSet(changeSetOf({ObjectChanges{
                     added, {Change{1, bytes({TestNode::typeKey})}, Change{4, bytes({0xC0})}}}})),
                 LocalChangeSetFailure);
    EXPECT_FALSE(document.has(added));
    EXPECT_EQ(document.defaultJournal().entries.size(), 1u);
}

// View-state changes made before the call survive it, except the keys the
// change set itself touched.
TEST_F(LocalChangeSetTest, EarlierViewStateSurvivesExceptTouchedKeys) {
    auto other = document.add();
    ASSERT_TRUE(document.captureJournalEntry());
    node->setStageZoom(2);
    other->setStageZoom(3);
    ASSERT_TRUE(document.pendingAuxChanges());

    native::BinaryWriter zoom(4);
    zoom.writeFloat32(5);
    auto result = document.applyLocalChangeSet(changeSetOf({ObjectChanges{
        node->id(), {Change{TestNode::stageZoomKey, zoom.toBytes()}, Change{4, bytes({'b'})}}}}));
    ASSERT_EQ(result, LocalChangeSetResult::applied);
    EXPECT_EQ(node->stageZoom, 5);
    const auto& aux = document.pendingAuxChanges();
    ASSERT_TRUE(aux);
    EXPECT_FALSE(aux->changes().contains(node->id()));
    ASSERT_TRUE(aux->changes().contains(other->id()));
    EXPECT_TRUE((*aux->changes().find(other->id()))->changes().contains(TestNode::stageZoomKey));
}

}  // namespace
}  // namespace kavo::core
