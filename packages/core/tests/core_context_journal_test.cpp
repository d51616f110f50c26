#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/store/core_context.hpp"
#include "test_objects.hpp"
#include "utilities/async/debounce.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::core {
namespace {

using test::TestDocument;
using test::TestNode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class JournalTest : public ::testing::Test {
protected:
    // A captured node, so that later steps only hold property changes.
    std::shared_ptr<TestNode> capturedNode() {
        auto node = document.add();
        document.captureJournalEntry();
        document.sent.clear();
        return node;
    }
    size_t entries(const Id& journalId = Id::zero) {
        return document.journalById(journalId).entries.size();
    }

    TestDocument document;
};

TEST(RestoreCallbackTest, RunsOnce) {
    int calls = 0;
    RestoreCallback restorer([&] { return ++calls == 1; });
    EXPECT_TRUE(restorer.restore());
    EXPECT_FALSE(restorer.restore());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(RestoreCallback().restore());
}

TEST_F(JournalTest, CaptureWithNothingPendingChangesNothing) {
    EXPECT_FALSE(document.captureJournalEntry());
    EXPECT_TRUE(document.journals().empty() || entries() == 0);
    EXPECT_TRUE(document.sent.empty());
}

TEST_F(JournalTest, CaptureJournalsAndSendsOneStep) {
    auto node = document.add();
    node->setName("a");
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(document.defaultJournal().index, 1);
    EXPECT_EQ(document.pendingChanges(), nullptr);
    ASSERT_EQ(document.sent.size(), 1u);
    EXPECT_FALSE(document.sent[0].isUndo);
    EXPECT_GE(document.journalNotifications, 1);
}

TEST_F(JournalTest, CaptureIsRefusedInsideABatch) {
    document.batchSync([&] {
        document.add();
        EXPECT_FALSE(document.captureJournalEntry());
    });
    EXPECT_TRUE(document.captureJournalEntry());
}

TEST_F(JournalTest, ReadOnlyDocumentJournalsButSendsNothing) {
    document.allowsCoop = false;
    document.add();
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(entries(), 1u);
    EXPECT_TRUE(document.sent.empty());
}

TEST_F(JournalTest, NotJournaledCaptureSendsAndKeepsTheRedoTail) {
    auto node = capturedNode();
    node->setName("a");
    document.captureJournalEntry();
    document.undo();
    node->setCount(5);
    CaptureOptions options;
    options.recordToJournal = false;
    EXPECT_TRUE(document.captureJournalEntry(options));
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(document.defaultJournal().index, 1);
    EXPECT_THAT(document.sent.back().changes, HasSubstr("6: ChangeEntry(from: 0, to: 5)"));
}

TEST_F(JournalTest, CaptureAfterTwoUndosDropsTheUndoneSteps) {
    auto node = capturedNode();
    for (int i = 1; i <= 3; i++) {
        node->setCount(i);
        document.captureJournalEntry();
    }
    EXPECT_TRUE(document.undo());
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(node->count, 1);
    node->setName("new");
    document.captureJournalEntry();
    EXPECT_EQ(entries(), 3u);  // add, count 1, name
    EXPECT_EQ(document.defaultJournal().index, 3);
    EXPECT_FALSE(document.redo());
}

TEST_F(JournalTest, UndoCapturesPendingChangesFirstAndUndoesExactlyThem) {
    auto node = capturedNode();
    node->setCount(1);
    document.captureJournalEntry();
    node->setCount(2);
    EXPECT_TRUE(document.undo());
    EXPECT_EQ(node->count, 1);
    EXPECT_TRUE(document.isRecording());
    EXPECT_EQ(document.pendingChanges(), nullptr);  // undo records nothing
    EXPECT_TRUE(document.redo());
    EXPECT_EQ(node->count, 2);
}

TEST_F(JournalTest, UndoAndRedoSendTheEntryBothWays) {
    auto node = capturedNode();
    node->setCount(1);
    document.captureJournalEntry();
    document.sent.clear();
    document.undo();
    document.redo();
    ASSERT_EQ(document.sent.size(), 2u);
    EXPECT_TRUE(document.sent[0].isUndo);
    EXPECT_FALSE(document.sent[1].isUndo);
}

TEST_F(JournalTest, UndoOfAnAdditionRemovesAndRedoRecreatesUnderTheSameId) {
    auto node = document.add();
    node->setName("kept name");
    node->setCount(7);
    document.captureJournalEntry();
    const Id id = node->id();
    document.events.clear();

    EXPECT_TRUE(document.undo());
    EXPECT_FALSE(document.has(id));
    // The capture before the undo completes changes first.
    EXPECT_THAT(document.events, ElementsAre("complete", "removed 0-1", "complete"));

    document.events.clear();
    EXPECT_TRUE(document.redo());
    auto again = document.resolve<TestNode>(id);
    ASSERT_TRUE(again);
    EXPECT_NE(again, node);
    EXPECT_EQ(again->name, "kept name");
    EXPECT_EQ(again->count, 7);
    EXPECT_EQ(&again->context(), &document);
    EXPECT_THAT(document.events, ElementsAre("dirty 0-1", "complete", "clean 0-1"));
}

TEST_F(JournalTest, UndoOfARemovalRecreatesTheObjectWithItsValues) {
    auto node = capturedNode();
    node->setName("victim");
    node->setX(2.5);
    document.captureJournalEntry();
    document.removeObject(*node);
    document.captureJournalEntry();

    EXPECT_TRUE(document.undo());
    auto back = document.resolve<TestNode>(node->id());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "victim");
    EXPECT_EQ(back->x, 2.5);
    EXPECT_TRUE(document.redo());
    EXPECT_FALSE(document.has(node->id()));
}

TEST_F(JournalTest, UndoThenRedoKeepsValuesOthersSetMeanwhile) {
    auto node = capturedNode();
    node->setCount(1);
    document.captureJournalEntry();
    document.undo();
    // A collaborator changes the value while the step is undone.
    document.withoutRecording([&] { node->setCount(40); });
    document.redo();
    EXPECT_EQ(node->count, 1);
    document.undo();
    EXPECT_EQ(node->count, 40);
}

TEST_F(JournalTest, ViewStateAloneIsNotAStepButRidesWithTheNextOne) {
    auto node = capturedNode();
    node->setStageZoom(3);
    EXPECT_FALSE(document.captureJournalEntry());
    EXPECT_NE(document.pendingAuxChanges(), nullptr);
    EXPECT_EQ(entries(), 1u);

    node->setName("edit");
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(document.pendingAuxChanges(), nullptr);
    ASSERT_EQ(entries(), 2u);
    const auto& entry = *document.defaultJournal().entries[1];
    EXPECT_NE((*entry.changes().find(node->id()))->changes().find(TestNode::stageZoomKey), nullptr);
    EXPECT_THAT(document.sent.back().changes, HasSubstr("143: ChangeEntry(from: 1, to: 3)"));
}

TEST_F(JournalTest, SentButNotJournaledCaptureSyncsViewState) {
    auto node = capturedNode();
    node->setStageZoom(3);
    node->setCount(1);
    CaptureOptions options;
    options.recordToJournal = false;
    document.captureJournalEntry(options);
    EXPECT_THAT(document.sent.back().changes, HasSubstr("143: ChangeEntry(from: 1, to: 3)"));
    ASSERT_NE(document.pendingAuxChanges(), nullptr);
    const auto& aux = *(*document.pendingAuxChanges()->changes().find(node->id()))
                           ->changes()
                           .find(TestNode::stageZoomKey);
    EXPECT_EQ(aux.from, CoreValue(3.0));
    EXPECT_FALSE(aux.sendToCoop);
}

TEST_F(JournalTest, UndecidedCaptureJournalsOnlyMoreThanViewState) {
    auto node = capturedNode();
    CaptureOptions undecided;
    undecided.recordToJournal = std::nullopt;
    node->setStageZoom(2);
    EXPECT_TRUE(document.captureJournalEntry(undecided));
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(document.pendingAuxChanges(), nullptr);
    EXPECT_EQ(document.sent.size(), 1u);

    node->setStageZoom(5);
    node->setCount(1);
    EXPECT_TRUE(document.captureJournalEntry(undecided));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(JournalTest, PartialEntriesSplitJournalAndCollaboration) {
    auto node = capturedNode();
    node->setLocal(9);  // journal only
    node->onPropertyChanged(TestNode::nameKey, std::string(), std::string("coop only"), false,
                            true);
    document.captureJournalEntry();
    ASSERT_EQ(entries(), 2u);
    const auto& journaled =
        (*document.defaultJournal().entries[1]->changes().find(node->id()))->changes();
    EXPECT_NE(journaled.find(TestNode::localKey), nullptr);
    EXPECT_EQ(journaled.find(TestNode::nameKey), nullptr);
    EXPECT_THAT(document.sent.back().changes, HasSubstr("4: ChangeEntry"));
    EXPECT_THAT(document.sent.back().changes, ::testing::Not(HasSubstr("7: ChangeEntry")));
}

TEST_F(JournalTest, ChangesOfTwoJournalsMakeTwoEntriesAndOneChangeSet) {
    auto drawing = capturedNode();
    auto script = document.add();
    const Id scriptJournal(0, 77);
    script->setJournalIdOverride(scriptJournal);
    document.captureJournalEntry();
    document.sent.clear();

    drawing->setCount(1);
    script->setCount(2);
    document.captureJournalEntry();
    EXPECT_EQ(document.sent.size(), 1u);
    // The addition went to the main journal: the override came after it.
    EXPECT_EQ(entries(scriptJournal), 1u);
    EXPECT_EQ(entries(), 3u);

    EXPECT_TRUE(document.undo(scriptJournal));
    EXPECT_EQ(script->count, 0);
    EXPECT_EQ(drawing->count, 1);
}

TEST_F(JournalTest, JournalOwnerMayDeclineCursorOnlySteps) {
    auto owner = capturedNode();
    owner->acceptsChanges = [](const CorePropertyChanges&) { return false; };
    auto cursor = document.add();
    cursor->setJournalIdOverride(owner->id());
    EXPECT_TRUE(document.captureJournalEntry());
    EXPECT_EQ(entries(owner->id()), 0u);
    EXPECT_FALSE(document.sent.empty());  // still sent
}

TEST_F(JournalTest, SuppressionRefusesUndoButNotForcedCaptures) {
    auto node = capturedNode();
    auto first = document.suppressJournalActions();
    auto second = document.suppressJournalActions();
    node->setCount(1);
    EXPECT_FALSE(document.undo());
    EXPECT_FALSE(document.redo());
    EXPECT_FALSE(document.captureJournalEntry());
    CaptureOptions forced;
    forced.forceCapture = true;
    EXPECT_TRUE(document.captureJournalEntry(forced));
    EXPECT_FALSE(first.restore());
    EXPECT_TRUE(second.restore());
    EXPECT_TRUE(document.undo());
}

TEST_F(JournalTest, CaptureOfTheLocalChangeSetItselfIsRefusedWhileSuppressed) {
    auto node = capturedNode();
    auto switches = document.switches();
    switches->setApplyingLocalChangeSet(true);
    node->setCount(1);
    EXPECT_FALSE(document.captureJournalEntry());
    EXPECT_FALSE(document.undo());
    auto suppression = document.suppressJournalActions();
    CaptureOptions own;
    own.own = true;
    own.forceCapture = false;
    EXPECT_FALSE(document.captureJournalEntry(own));
    suppression.restore();
    EXPECT_TRUE(document.captureJournalEntry(own));
}

TEST_F(JournalTest, CaptureDepthIsRestoredWhenTheCaptureFails) {
    class FailingSend : public TestDocument {
    public:
        std::shared_ptr<ChangeSet> coopMakeChangeSet(const CorePropertyChanges&, bool) override {
            EXPECT_EQ(captureDepth(), 1);
            throw std::runtime_error("send failed");
        }
    } failing;
    failing.add();
    EXPECT_THROW(failing.captureJournalEntry(), std::runtime_error);
    EXPECT_EQ(failing.captureDepth(), 0);
    EXPECT_EQ(failing.pendingChanges(), nullptr);
}

TEST_F(JournalTest, UndoLeavesRecordingOnWhenApplyingFails) {
    auto node = capturedNode();
    node->setCount(1);
    document.captureJournalEntry();
    class Throwing : public std::exception {};
    node->addListener(TestNode::countKey,
                      makeListener([](const CoreValue&, const CoreValue&) { throw Throwing(); }));
    EXPECT_THROW(document.undo(), Throwing);
    EXPECT_TRUE(document.isRecording());
    EXPECT_FALSE(document.isApplyingJournalEntry());
}

TEST_F(JournalTest, DiscardJournalCapturesThenDrops) {
    auto node = capturedNode();
    node->setCount(3);
    document.discardJournal(Id::zero);
    EXPECT_EQ(document.pendingChanges(), nullptr);
    EXPECT_EQ(document.journals().count(Id::zero), 0u);
    EXPECT_FALSE(document.undo());
}

class ManualTimers : public utilities::TimerSource {
public:
    utilities::TimerHandle start(std::chrono::milliseconds,
                                 std::function<void()> callback) override {
        callbacks[++last] = std::move(callback);
        return last;
    }
    void cancel(utilities::TimerHandle handle) override { callbacks.erase(handle); }
    std::map<utilities::TimerHandle, std::function<void()>> callbacks;
    utilities::TimerHandle last = 0;
};

TEST_F(JournalTest, AccelerateRunsAWaitingDebouncedCapture) {
    ManualTimers timers;
    utilities::setTimerSource(&timers);
    auto node = capturedNode();
    EXPECT_FALSE(document.accelerateCaptureJournalEntry());
    node->setCount(1);
    utilities::debounce(document.captureJournalEntryCallback());
    EXPECT_TRUE(document.accelerateCaptureJournalEntry());
    EXPECT_EQ(entries(), 2u);
    EXPECT_TRUE(timers.callbacks.empty());
    utilities::setTimerSource(nullptr);
}

}  // namespace
}  // namespace kavo::core
