#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document_test_support.hpp"
#include "fractional/fractionally_indexed_list.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

class ArtboardUpdateTest : public ::testing::Test, public DocumentFixture {};

// A node that advances with time and records the flags it was given.
class AdvancingNode : public Node, public AdvancingComponent {
public:
    std::vector<int> flags;
    std::function<void()> during;
    bool advanceComponent(int advanceFlags, double) override {
        flags.push_back(advanceFlags);
        if (during) during();
        return false;
    }
};

TEST_F(ArtboardUpdateTest, GraphOrderNumbersTheSortedComponents) {
    auto chain = addChain(4);
    for (int sort = 0; sort < 3; ++sort) {
        artboard->sortDependencies();
        const auto& order = artboard->dependencyOrder();
        ASSERT_EQ(order.size(), 5u);
        EXPECT_EQ(order[0], artboard.get());
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i]->graphOrder(), static_cast<int>(i));
        }
    }
}

TEST_F(ArtboardUpdateTest, DependencyCycleIsLeftOutAndTheRestStillUpdates) {
    std::shared_ptr<HookNode> a, b, behind, free;
    file.batchSync([&] {
        a = addNode(*artboard);
        b = addNode(*artboard);
        behind = addNode(*b);
        free = addNode(*artboard);
    });
    a->addDependent(*b);
    b->addDependent(*a);
    artboard->sortDependencies();
    const auto& order = artboard->dependencyOrder();
    auto contains = [&](Component* component) {
        return std::find(order.begin(), order.end(), component) != order.end();
    };
    EXPECT_FALSE(contains(a.get()));
    EXPECT_FALSE(contains(b.get()));
    EXPECT_FALSE(contains(behind.get()));
    EXPECT_TRUE(contains(free.get()));
    free->updates.clear();
    free->addDirt(ComponentDirt::paint);
    EXPECT_TRUE(artboard->updateComponents());
    EXPECT_EQ(free->updates.size(), 1u);
}

TEST_F(ArtboardUpdateTest, DirtyingAnEarlierComponentRestartsThePassUpToTheCap) {
    auto chain = addChain(2);
    file.advance(0);
    // Each update of the later node dirties the earlier one: every pass is cut
    // short, and after the cap the components bit is left for the next call.
    chain[1]->onUpdate = [&] { chain[0]->addDirt(ComponentDirt::paint); };
    chain[0]->onUpdate = [&] { chain[1]->addDirt(ComponentDirt::paint); };
    chain[0]->updates.clear();
    chain[1]->updates.clear();
    chain[0]->addDirt(ComponentDirt::paint);
    EXPECT_TRUE(artboard->updateComponents());
    EXPECT_EQ(chain[0]->updates.size(), static_cast<std::size_t>(Artboard::maxUpdatePasses));
    EXPECT_NE(artboard->dirt() & ComponentDirt::components, 0);
}

TEST_F(ArtboardUpdateTest, CollapsedOnlyIsSkippedAndTheStateSurvivesAnUpdate) {
    auto chain = addChain(1);
    file.advance(0);
    chain[0]->updates.clear();
    chain[0]->setDirtDirectly(ComponentDirt::collapsed);
    artboard->setDirtDirectly(artboard->dirt() | ComponentDirt::components);
    artboard->updateComponents();
    EXPECT_TRUE(chain[0]->updates.empty());
    chain[0]->setDirtDirectly(ComponentDirt::collapsed | ComponentDirt::worldTransform);
    artboard->setDirtDirectly(artboard->dirt() | ComponentDirt::components);
    artboard->updateComponents();
    EXPECT_EQ(chain[0]->updates, (std::vector<int64_t>{0x101}));
    EXPECT_EQ(chain[0]->dirt(), ComponentDirt::collapsed);
}

TEST_F(ArtboardUpdateTest, UpdateComponentsAnswersWhetherAnythingRan) {
    file.advance(0);
    artboard->setDirtDirectly(0);
    EXPECT_FALSE(artboard->updateComponents());
    artboard->setDirtDirectly(ComponentDirt::drawOrder);
    EXPECT_TRUE(artboard->updateComponents());
    EXPECT_EQ(artboard->dirt(), 0);
}

TEST_F(ArtboardUpdateTest, AdvanceHandsItsFlagsToAdvancingComponents) {
    std::shared_ptr<AdvancingNode> node;
    file.batchSync([&] { node = addNode<AdvancingNode>(*artboard); });
    artboard->advance(0, 0);
    ASSERT_FALSE(node->flags.empty());
    EXPECT_EQ(node->flags.back(), AdvanceFlags::isRoot | AdvanceFlags::newFrame);
}

TEST_F(ArtboardUpdateTest, ChangingAdvancingComponentsWhileWalkedIsACheckedError) {
    std::shared_ptr<AdvancingNode> first;
    file.batchSync([&] { first = addNode<AdvancingNode>(*artboard); });
    first->during = [&] { addNode<AdvancingNode>(*artboard); };
    EXPECT_THROW(artboard->advanceInternal(0, 0), fractional::ConcurrentModificationError);
    first->during = nullptr;
    EXPECT_NO_THROW(artboard->advanceInternal(0, 0));
}

TEST_F(ArtboardUpdateTest, RemovedComponentIsNotUpdatedBeforeTheNextSort) {
    auto chain = addChain(2);
    file.advance(0);
    std::weak_ptr<HookNode> gone = chain[1];
    // Removed with no pass in between, then released by everyone.
    file.batchSyncSkipClean([&] { file.removeObject(*chain[1]); });
    chain[1].reset();
    chain[0]->addDirt(ComponentDirt::paint);
    artboard->setDirtDirectly(artboard->dirt() | ComponentDirt::components);
    EXPECT_TRUE(artboard->updateComponents());
    file.advance(0);
    EXPECT_EQ(artboard->dependencyOrder().size(), 2u);
}

// A tree of thousands of levels is sorted, dirtied and updated without
// recursion (the sanitizers' larger frames would overflow a recursive walk).
TEST_F(ArtboardUpdateTest, DeepTreeUpdatesWithoutRecursion) {
    constexpr int depth = 4000;
    auto chain = addChain(depth);
    file.advance(0);
    ASSERT_EQ(artboard->dependencyOrder().size(), static_cast<std::size_t>(depth + 1));
    EXPECT_EQ(chain.back()->updates.size(), 1u);
    chain.front()->setX(5);
    file.advance(0);
    EXPECT_EQ(chain.back()->updates.size(), 2u);
    EXPECT_FLOAT_EQ(chain.back()->worldTransform()[4], 5.0f);
    artboard->propagateCollapse(true);
    EXPECT_TRUE(chain.back()->isCollapsed());
    std::unordered_set<Component*> all;
    chain.back()->allDependencies(all);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(depth));
}

}  // namespace
}  // namespace kavo::model
