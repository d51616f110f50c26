#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "document_test_support.hpp"
#include "kavo_core/document/backboard.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;
using spine_test::RecordingDelegate;

// Reaches the wipe hook as the collaboration client does, then removes the
// objects the way the store's wipe does.
class WipeableFile : public KavoFile {
public:
    void wipeAsServer() {
        onWipe();
        std::vector<std::shared_ptr<core::Core>> held;
        for (const auto& [id, object] : objects()) held.push_back(object);
        SwitchScope scope(*this);
        scope.setApplyingJournalEntry(true);
        scope.setRecording(false);
        for (const auto& object : held) removeObject(*object);
    }
};

class KavoFileTest : public ::testing::Test, public DocumentFixture {
protected:
    void SetUp() override { file.addDelegate(delegate); }
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(KavoFileTest, CleanDocumentCleansNothing) {
    file.cleanDirt();
    delegate->dirtCleaned = 0;
    EXPECT_FALSE(file.cleanDirt());
    EXPECT_EQ(delegate->dirtCleaned, 0);
}

TEST_F(KavoFileTest, CallbackRaisingDirtRunsAnotherPassAndOneNotification) {
    int runs = 0;
    auto second = std::make_shared<const std::function<void()>>([&] { runs++; });
    auto first = std::make_shared<const std::function<void()>>([&] {
        runs++;
        file.dirty(second);
    });
    file.dirty(first);
    file.dirty(first);  // queued once
    EXPECT_TRUE(file.cleanDirt());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(delegate->dirtCleaned, 1);
}

// Callbacks that keep raising dirt used to nest one pass per call until the
// stack overflowed: now the passes loop up to the cap and the rest waits.
TEST_F(KavoFileTest, EndlessDirtStopsAtThePassCap) {
    int runs = 0;
    std::shared_ptr<const std::function<void()>> again;
    again = std::make_shared<const std::function<void()>>([&] {
        runs++;
        auto next = std::make_shared<const std::function<void()>>(*again);
        file.dirty(next);
    });
    file.dirty(again);
    EXPECT_TRUE(file.cleanDirt());
    EXPECT_EQ(runs, KavoFile::maxCleanPasses);
    EXPECT_EQ(delegate->dirtCleaned, 1);
    EXPECT_EQ(file.dirtBits(), KavoFile::callbacksDirtBit);
    // The next pass takes up what was left.
    EXPECT_TRUE(file.cleanDirt());
    EXPECT_EQ(runs, 2 * KavoFile::maxCleanPasses);
    again.reset();
}

TEST_F(KavoFileTest, DependentIdsWaitForAPassStartedByOtherDirt) {
    auto chain = addChain(1);
    file.cleanDirt();
    EXPECT_EQ(artboard->dependentIds(), core::IdList{chain[0]->id()});
    auto extra = std::make_shared<HookNode>();
    file.withoutRecording([&] { file.addObject(extra); });
    file.markDependentIdsDirty(*extra);
    delegate->dirtCleaned = 0;
    EXPECT_FALSE(file.cleanDirt());
    EXPECT_EQ(delegate->dirtCleaned, 0);
}

TEST_F(KavoFileTest, RequeuedComponentAsksForNoSecondAdvance) {
    auto chain = addChain(1);
    delegate->needsAdvance = 0;
    EXPECT_TRUE(file.markDependenciesDirty(*chain[0]));
    EXPECT_FALSE(file.markDependenciesDirty(*chain[0]));
    EXPECT_EQ(delegate->needsAdvance, 1);
}

// The hook order from arrival to first update, for each way an object arrives.
class ArrivalOrderTest : public KavoFileTest,
                         public ::testing::WithParamInterface<std::string> {};

TEST_P(ArrivalOrderTest, HooksRunInOrder) {
    std::vector<std::string> log;
    auto node = std::make_shared<HookNode>();
    node->log = &log;
    node->setName("n");
    node->setParentId(artboard->id());
    delegate->onAdded = [&](core::Core& object) {
        auto* component = dynamic_cast<Component*>(&object);
        if (component == nullptr || component->name() != "n") return;
        log.push_back(std::string("delegate, artboard ") +
                      (component->artboard() == artboard.get() ? "set" : "missing") +
                      (component->isValidated() ? ", valid" : ""));
    };
    const std::string kind = GetParam();
    if (kind == "single") {
        file.addObject(node);
    } else if (kind == "batch") {
        file.batchSync([&] { file.addObject(node); });
    } else if (kind == "undo") {
        file.batchSyncAndCapture([&] { file.addObject(node); });
        file.batchSyncAndCapture([&] { file.removeObject(*node); });
        log.clear();
        ASSERT_TRUE(file.undo());
        // Undo re-creates the object through the factory, as a plain node.
        auto recreated = file.resolve<Node>(node->id());
        ASSERT_NE(recreated, nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"delegate, artboard set, valid"}));
        file.advance(0);
        EXPECT_EQ(recreated->dirt(), 0);
        return;
    }
    // The dirt pass builds dependencies of components that validate; the
    // document then validates again before the object counts as added.
    EXPECT_EQ(log, (std::vector<std::string>{"n:dirty", "n:validate", "n:build", "n:validate",
                                             "n:added", "delegate, artboard set, valid"}));
    file.advance(0);
    EXPECT_EQ(node->updates.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ArrivalOrderTest,
                         ::testing::Values("single", "batch", "undo"));

// Objects received from a collaborator arrive in one batch: the document
// resolves, validates and sorts them before any delegate hears of them.
TEST_F(KavoFileTest, ReceivedObjectsArriveResolved) {
    DocumentFixture sender;
    std::shared_ptr<HookNode> parent;
    sender.file.batchSync([&] {
        parent = sender.addNode(*sender.artboard, "p");
        sender.addNode(*parent, "c");
    });
    auto changeSet = sender.file.coopMakeChangeSet(*sender.file.pendingChanges(), false);

    KavoFile receiver;
    std::vector<std::string> seen;
    auto watcher = std::make_shared<RecordingDelegate>();
    watcher->onAdded = [&](core::Core& object) {
        auto* component = dynamic_cast<Component*>(&object);
        if (component == nullptr || dynamic_cast<Artboard*>(component) != nullptr) return;
        seen.push_back(component->name() + (component->artboard() ? " resolved" : " loose"));
    };
    receiver.addDelegate(watcher);
    receiver.receiveCoopChanges(changeSet);
    EXPECT_EQ(seen, (std::vector<std::string>{"p resolved", "c resolved"}));
    ASSERT_EQ(receiver.artboards().size(), 1u);
    EXPECT_EQ(receiver.artboards()[0]->dependencyOrder().size(), 3u);
}

TEST_F(KavoFileTest, ThrowingCallbackKeepsTheRestQueuedAndEditsJournaled) {
    int later = 0;
    file.dirty(std::make_shared<const std::function<void()>>(
        [] { throw std::runtime_error("callback failed"); }));
    file.dirty(std::make_shared<const std::function<void()>>([&] { later++; }));
    // The batch's completion cleans, and the first callback throws.
    EXPECT_THROW(addChain(1), std::runtime_error);
    EXPECT_FALSE(file.isBatching());
    EXPECT_EQ(later, 0);
    file.cleanDirt();
    EXPECT_EQ(later, 1);
    auto node = addChain(1);
    node[0]->setX(4);
    EXPECT_TRUE(file.captureJournalEntry());
    EXPECT_TRUE(file.undo());
}

TEST_F(KavoFileTest, DelegateThrowingOnArrivalLeavesTheNextEditJournaled) {
    delegate->onAdded = [](core::Core&) { throw std::runtime_error("delegate failed"); };
    EXPECT_THROW(addChain(1), std::runtime_error);
    EXPECT_FALSE(file.isBatching());
    EXPECT_TRUE(file.isRecording());
    delegate->onAdded = nullptr;
    auto chain = addChain(1);
    chain[0]->setX(2);
    EXPECT_TRUE(file.captureJournalEntry());
    file.advance(0);
    EXPECT_FLOAT_EQ(chain[0]->worldTransform()[4], 2.0f);
}

// Undoing the removal of a subtree re-creates parent and child in one replay:
// both are resolved before either is validated.
TEST_F(KavoFileTest, UndoRecreatesASubtreeInOnePass) {
    auto chain = addChain(3);
    file.captureJournalEntry();
    const core::Id topId = chain[0]->id();
    const core::Id leafId = chain[2]->id();
    file.batchSyncAndCapture([&] { chain[0]->removeRecursive(); });
    chain.clear();
    ASSERT_TRUE(file.undo());
    auto top = file.resolve<Node>(topId);
    auto leaf = file.resolve<Node>(leafId);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->artboard(), artboard.get());
    EXPECT_TRUE(leaf->isValidated());
    EXPECT_EQ(artboard->dependencyOrder().size(), 4u);
    top->setX(7);
    file.advance(0);
    EXPECT_FLOAT_EQ(leaf->worldTransform()[4], 7.0f + static_cast<float>(leaf->x()) +
                                                   static_cast<float>(
                                                       file.resolve<Node>(leaf->parentId())->x()));
}

TEST_F(KavoFileTest, SkipCleanScopeIsRestoredWhenTheCallbackThrows) {
    EXPECT_THROW(file.batchSyncSkipClean([] { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(file.isSkippingClean());
    EXPECT_FALSE(file.isBatching());
}

TEST_F(KavoFileTest, ReactionsRunByTypeAndNotWhileLoading) {
    static int reactions = 0;
    KavoFile::registerPropertyReaction(Backboard::typeKey,
                                       [](KavoFile&, core::Core&, core::PropertyKey key) {
                                           if (key == Backboard::animationPanelSizePropertyKey) {
                                               reactions++;
                                           }
                                           return true;
                                       });
    auto backboard = file.addObject(std::make_shared<Backboard>());
    backboard->setAnimationPanelSize(120);
    EXPECT_EQ(reactions, 1);
    file.setLoading(true);
    backboard->setAnimationPanelSize(140);
    file.setLoading(false);
    EXPECT_EQ(reactions, 1);
    // A runtime property of a component marks its artboard and stops there.
    auto chain = addChain(1);
    artboard->clearChanged();
    chain[0]->setX(3);
    EXPECT_TRUE(artboard->isChanged());
}

TEST_F(KavoFileTest, ArtboardListsFollowAdditionsAndRemovals) {
    auto second = file.addObject(std::make_shared<Artboard>());
    EXPECT_EQ(file.artboards().size(), 2u);
    EXPECT_EQ(file.artboardResolver(second->id()), second);
    file.removeObject(*artboard);
    EXPECT_EQ(file.activeArtboard(), second.get());
    EXPECT_EQ(file.artboardResolverCount(), 1u);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "artboards"), 2);
}

TEST_F(KavoFileTest, QueuedComponentRemovedBeforeThePassIsDropped) {
    auto chain = addChain(2);
    std::weak_ptr<HookNode> gone = chain[1];
    file.batchSyncSkipClean([&] {
        chain[1]->markRebuildDependencies();
        file.removeObject(*chain[1]);
    });
    chain[1].reset();
    EXPECT_TRUE(gone.expired());
    file.advance(0);
    EXPECT_EQ(artboard->dependencyOrder().size(), 2u);
}

// A wipe removes every object; the artboard resolvers and the dirt queues
// must not keep any of them.
TEST(KavoFileWipeTest, WipeEmptiesResolversAndDirt) {
    WipeableFile file;
    auto delegate = std::make_shared<RecordingDelegate>();
    file.addDelegate(delegate);
    auto artboard = file.addObject(std::make_shared<Artboard>());
    std::shared_ptr<HookNode> node;
    file.batchSyncSkipClean([&] {
        node = std::make_shared<HookNode>();
        node->setParentId(artboard->id());
        file.addObject(node);
    });
    std::weak_ptr<Artboard> weakArtboard = artboard;
    std::weak_ptr<HookNode> weakNode = node;
    artboard.reset();
    node.reset();
    file.wipeAsServer();
    EXPECT_EQ(file.artboardResolverCount(), 0u);
    EXPECT_TRUE(file.artboards().empty());
    EXPECT_EQ(file.dirtBits(), 0);
    EXPECT_TRUE(weakArtboard.expired());
    EXPECT_TRUE(weakNode.expired());
    EXPECT_NE(std::find(delegate->log.begin(), delegate->log.end(), "wipe"), delegate->log.end());
    EXPECT_FALSE(file.cleanDirt());
}

TEST_F(KavoFileTest, DelegatesAreSnapshottedAndHeldWeakly) {
    auto late = std::make_shared<RecordingDelegate>();
    delegate->onAdded = [&](core::Core&) {
        file.addDelegate(late);
        file.removeDelegate(delegate);
    };
    addChain(1);
    EXPECT_TRUE(late->log.empty());
    auto existing = std::make_shared<RecordingDelegate>();
    EXPECT_TRUE(file.addDelegate(existing, true));
    EXPECT_EQ(existing->log.size(), file.objects().size());
    existing.reset();
    late.reset();
    EXPECT_NO_THROW(addChain(1));
}

}  // namespace
}  // namespace kavo::model
