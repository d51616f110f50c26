#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "core/store/core_context.hpp"
#include "core/store/no_op_context.hpp"
#include "test_objects.hpp"

namespace kavo::core {
namespace {

using test::TestDefinitions;
using test::TestDocument;
using test::TestNode;
using ::testing::ElementsAre;

QCoro::Task<void> awaitBatch(CoreContext& context, std::vector<std::string>& calls) {
    auto task = context.batch([&calls] { calls.push_back("inner function"); });
    co_await task;
    calls.push_back("inner resolved");
}

class RecordingTest : public ::testing::Test {
protected:
    TestDocument document;
};

TEST_F(RecordingTest, ViewStateGoesToAuxChangesOnADocumentOnly) {
    auto node = document.add();
    document.captureJournalEntry();
    node->setStageZoom(2);
    EXPECT_EQ(document.pendingChanges(), nullptr);
    ASSERT_NE(document.pendingAuxChanges(), nullptr);
    EXPECT_FALSE(document.hasPendingJournalChanges());

    TestDocument plain(std::make_shared<TestDefinitions>(), false);
    auto other = plain.add();
    plain.captureJournalEntry();
    other->setStageZoom(2);
    EXPECT_EQ(plain.pendingAuxChanges(), nullptr);
    EXPECT_TRUE(plain.hasPendingJournalChanges());
}

TEST_F(RecordingTest, ViewStateKeysAreTrackedWhileALocalMapExists) {
    auto node = document.add();
    document.localViewStateKeys().emplace();
    node->setStageZoom(3);
    node->setName("not view state");
    auto& keys = *document.localViewStateKeys();
    EXPECT_THAT(keys[node->id()], ElementsAre(TestNode::stageZoomKey));
}

TEST_F(RecordingTest, ChangesWithoutRecordingAreNotFiled) {
    auto node = document.add();
    document.captureJournalEntry();
    document.withoutRecording([&] { node->setName("quiet"); });
    EXPECT_EQ(document.pendingChanges(), nullptr);
    EXPECT_EQ(node->name, "quiet");
}

TEST_F(RecordingTest, PendingJournalChangesNeedAJournalMark) {
    auto node = document.add();
    document.captureJournalEntry();
    node->onPropertyChanged(TestNode::nameKey, std::string(), std::string("x"), false, true);
    EXPECT_FALSE(document.hasPendingJournalChanges());
    node->setCount(3);
    EXPECT_TRUE(document.hasPendingJournalChanges());
}

TEST_F(RecordingTest, NestedBatchesRunCompletionsOnceAfterTheOuterFunction) {
    std::vector<std::string> calls;
    document.batchSync(
        [&] {
            document.batchSync(
                [&] {
                    document.batchSync([&] { calls.push_back("inner"); },
                                       [&] { calls.push_back("C"); });
                },
                [&] { calls.push_back("B"); });
            calls.push_back("outer returns");
            EXPECT_TRUE(document.isBatching());
        },
        [&] { calls.push_back("A"); });
    EXPECT_THAT(calls, ElementsAre("inner", "outer returns", "A", "B", "C"));
    EXPECT_FALSE(document.isBatching());
}

TEST_F(RecordingTest, BatchRunsAddedHooksAtCompletionInOrder) {
    std::shared_ptr<TestNode> a, b;
    int result = document.batchSync([&] {
        a = document.add();
        b = document.add();
        EXPECT_TRUE(document.events.empty());
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_THAT(document.events,
                ElementsAre("dirty 0-1", "dirty 0-2", "complete", "clean 0-1", "clean 0-2"));
}

TEST_F(RecordingTest, FailingNestedBatchWithdrawsOnlyItsCompletion) {
    std::vector<std::string> calls;
    document.batchSync(
        [&] {
            EXPECT_THROW(document.batchSync([]() { throw std::runtime_error("inner"); },
                                            [&] { calls.push_back("B"); }),
                         std::runtime_error);
            document.batchSync([] {}, [&] { calls.push_back("C"); });
        },
        [&] { calls.push_back("A"); });
    EXPECT_THAT(calls, ElementsAre("A", "C"));
}

TEST_F(RecordingTest, FailingOuterBatchAbandonsItAndKeepsPendingChanges) {
    std::shared_ptr<TestNode> node;
    bool completed = false;
    EXPECT_THROW(document.batchSync(
                     [&] {
                         node = document.add();
                         throw std::runtime_error("outer");
                     },
                     [&] { completed = true; }),
                 std::runtime_error);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(document.isBatching());
    EXPECT_TRUE(node->isHeld());
    EXPECT_TRUE(document.events.empty());  // no added hooks
    EXPECT_NE(document.pendingChanges(), nullptr);
    // The next batch is a fresh one.
    document.batchSync([] {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST_F(RecordingTest, FailureWhileCompletingLeavesNoBatchOpen) {
    EXPECT_THROW(document.batchSync([] {}, [] { throw std::runtime_error("completion"); }),
                 std::runtime_error);
    EXPECT_FALSE(document.isBatching());
    bool ran = false;
    document.addBatchComplete([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A failed "Move" capture must not journal the next batch's edit later.
TEST_F(RecordingTest, DeepCleanFailureDropsTheBatchsCompletions) {
    auto node = document.add();
    document.captureJournalEntry();
    node->failDeepClean = true;
    std::vector<std::string> calls;
    EXPECT_THROW(document.batchSync([&] { document.needsDeepClean(*node); },
                                    [&] { calls.push_back("failed batch"); }),
                 std::runtime_error);
    EXPECT_FALSE(document.isBatching());
    node->failDeepClean = false;
    document.batchSync([] {}, [&] { calls.push_back("next batch"); });
    EXPECT_THAT(calls, ElementsAre("next batch"));
}

TEST_F(RecordingTest, ObjectsAddedAndRemovedInOneBatchGetNoAddedHooks) {
    document.events.clear();
    Id gone;
    document.batchSync([&] {
        auto node = document.add();
        gone = node->id();
        document.removeObject(*node);
    });
    EXPECT_THAT(document.events, ElementsAre("removed " + gone.toString(), "complete"));
}

// Adding and removing within one operation cancel out, view state included.
TEST_F(RecordingTest, AddedAndRemovedObjectLeavesNoViewState) {
    auto kept = document.add();
    document.captureJournalEntry();
    auto node = document.add();
    node->setStageZoom(3);
    kept->setStageZoom(2);
    document.removeObject(*node);
    ASSERT_TRUE(document.pendingAuxChanges());
    EXPECT_FALSE(document.pendingAuxChanges()->changes().contains(node->id()));
    EXPECT_TRUE(document.pendingAuxChanges()->changes().contains(kept->id()));
    EXPECT_FALSE(document.pendingChanges()->changes().contains(node->id()));
}

TEST_F(RecordingTest, AddBatchCompleteRunsAtOnceOutsideABatch) {
    std::vector<int> calls;
    document.addBatchComplete([&] { calls.push_back(1); });
    EXPECT_THAT(calls, ElementsAre(1));
    document.batchSync([&] {
        document.addBatchComplete([&] { calls.push_back(2); });
        EXPECT_THAT(calls, ElementsAre(1));
    });
    EXPECT_THAT(calls, ElementsAre(1, 2));
}

TEST_F(RecordingTest, OuterBatchSwitchesRecordingOn) {
    auto switches = document.switches();
    switches->setRecording(false);
    auto node = document.batchSync([&] {
        EXPECT_TRUE(document.isRecording());
        return document.add();
    });
    EXPECT_EQ(node->id(), Id(0, 1));
}

TEST_F(RecordingTest, CompletionMayOpenABatchOfItsOwn) {
    std::vector<std::string> calls;
    document.batchSync([] {},
                       [&] {
                           document.batchSync([&] { calls.push_back("second batch"); },
                                              [&] { calls.push_back("second done"); });
                       });
    EXPECT_THAT(calls, ElementsAre("second batch", "second done"));
    EXPECT_FALSE(document.isBatching());
}

TEST_F(RecordingTest, DeepCleanRunsOnActiveMarkedObjectsWithOneSharedCache) {
    auto a = document.add();
    auto b = document.add();
    auto inactive = document.add();
    inactive->active = false;
    document.batchSync([&] {
        document.needsDeepClean(*a);
        document.needsDeepClean(*b);
        document.needsDeepClean(*a);
        document.needsDeepClean(*inactive);
    });
    EXPECT_EQ(a->deepCleans, 1);
    EXPECT_EQ(b->deepCleans, 1);
    EXPECT_EQ(inactive->deepCleans, 0);
    EXPECT_EQ(b->lastCacheVisits, 2);
}

TEST_F(RecordingTest, DeepCleanIsSkippedWhileApplyingAJournalEntry) {
    auto node = document.add();
    {
        auto switches = document.switches();
        switches->setApplyingJournalEntry(true);
        document.batchSync([&] { document.needsDeepClean(*node); });
    }
    EXPECT_EQ(node->deepCleans, 0);
}

TEST_F(RecordingTest, ScrubCleansEverythingAndSendsWithoutJournaling) {
    auto keep = document.add();
    auto junk = document.add();
    document.captureJournalEntry();
    junk->removeOnDeepClean = true;
    document.sent.clear();
    auto entries = document.defaultJournal().entries.size();
    document.scrub();
    EXPECT_EQ(keep->deepCleans, 1);
    EXPECT_FALSE(document.has(junk->id()));
    EXPECT_EQ(document.defaultJournal().entries.size(), entries);
    ASSERT_EQ(document.sent.size(), 1u);
    EXPECT_NE(document.sent[0].changes.find("0-2"), std::string::npos);
}

TEST_F(RecordingTest, BatchResolvesWhenTheOutermostBatchCompletes) {
    std::vector<std::string> calls;
    document.batchSync([&] {
        // Completion waits for the outer batch; the coroutine resumes then.
        awaitBatch(document, calls);
        calls.push_back("outer returns");
    });
    EXPECT_THAT(calls, ElementsAre("inner function", "outer returns", "inner resolved"));
}

TEST_F(RecordingTest, BatchAndCaptureJournalsTheBatch) {
    auto task = document.batchAndCapture([&] { document.add(); });
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(document.defaultJournal().entries.size(), 1u);
}

TEST_F(RecordingTest, BatchSyncAndCaptureNamesTheEntry) {
    document.batchSyncAndCapture([&] { document.add(); }, "Add node");
    ASSERT_EQ(document.defaultJournal().entries.size(), 1u);
    EXPECT_EQ(document.defaultJournal().entries[0]->name(), "Add node");
}

TEST_F(RecordingTest, DebugPrintListsPendingAndAuxChanges) {
    EXPECT_EQ(document.debugChangesText(), "No changes.\n");
    auto node = document.add();
    node->setStageZoom(4);
    std::string text = document.debugChangesText();
    EXPECT_THAT(text,
                ::testing::HasSubstr("1 changes.\n- Core(2 0-1)(0-1)\n  - property 1: 2 -> 2\n"));
    EXPECT_THAT(text,
                ::testing::HasSubstr("1 aux changes.\n- Core(2 0-1)\n  - property 143: 1 -> 4\n"));
}

TEST(NoOpRecordingTest, BatchCompletionRunsNoHooks) {
    class CountingNoOp : public NoOpContext {
    public:
        using NoOpContext::NoOpContext;
        void onAddedDirty(Core&) override { hooks++; }
        void onAddedClean(Core&) override { hooks++; }
        void completeChanges() override { hooks++; }
        int hooks = 0;
    } context(std::make_shared<TestDefinitions>());
    context.batchSync([&] { context.addObject(std::make_shared<TestNode>()); });
    context.addObject(std::make_shared<TestNode>());
    EXPECT_EQ(context.hooks, 0);
}

}  // namespace
}  // namespace kavo::core
