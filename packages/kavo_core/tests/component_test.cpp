#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/component/container_component.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

class ComponentTest : public ::testing::Test, public DocumentFixture {};

TEST_F(ComponentTest, AddDirtStopsAtComponentsThatAlreadyHaveTheBits) {
    auto chain = addChain(3);  // each node depends on the one above it
    file.advance(0);
    for (auto& node : chain) node->dirtyWords.clear();

    // Already present: nothing happens, with or without recursion.
    chain[0]->setDirtDirectly(ComponentDirt::paint);
    EXPECT_FALSE(chain[0]->addDirt(ComponentDirt::paint, true));
    EXPECT_TRUE(chain[0]->dirtyWords.empty());

    // a -> b -> c with b already carrying the bit: only a is marked.
    chain[1]->setDirtDirectly(ComponentDirt::worldTransform);
    EXPECT_TRUE(chain[0]->addDirt(ComponentDirt::worldTransform, true));
    EXPECT_EQ(chain[0]->dirtyWords.size(), 1u);
    EXPECT_TRUE(chain[1]->dirtyWords.empty());
    EXPECT_EQ(chain[2]->dirt() & ComponentDirt::worldTransform, 0);

    // Without b's bit the recursion reaches the whole chain.
    chain[1]->setDirtDirectly(0);
    chain[0]->setDirtDirectly(0);
    EXPECT_TRUE(chain[0]->addDirt(ComponentDirt::worldTransform, true));
    EXPECT_NE(chain[2]->dirt() & ComponentDirt::worldTransform, 0);
}

TEST_F(ComponentTest, NewComponentIsUpdatedOnceWithTheInitialWord) {
    auto chain = addChain(1);
    file.advance(0);
    ASSERT_EQ(chain[0]->updates.size(), 1u);
    EXPECT_EQ(chain[0]->updates[0], ComponentDirt::initial);
    file.advance(0);
    EXPECT_EQ(chain[0]->updates.size(), 1u);
}

TEST_F(ComponentTest, ANewChildIsOrderedAfterEverySiblingWhateverBecameOfTheLargest) {
    using fractional::FractionalIndex;
    struct Case {
        const char* name;
        // Changes the three children (the last has the largest order) and
        // answers the children the parent should have afterwards.
        std::function<std::vector<Component*>(HookNode& group, std::vector<std::shared_ptr<HookNode>>& kids,
                                             HookNode& elsewhere)>
            change;
    };
    const Case cases[] = {
        {"nothing", [](HookNode&, auto& kids, HookNode&) {
             return std::vector<Component*>{kids[0].get(), kids[1].get(), kids[2].get()};
         }},
        {"largest removed", [this](HookNode&, auto& kids, HookNode&) {
             file.batchSync([&] { file.removeObject(*kids[2]); });
             return std::vector<Component*>{kids[0].get(), kids[1].get()};
         }},
        {"largest lowered", [this](HookNode&, auto& kids, HookNode&) {
             file.batchSync([&] {
                 kids[2]->setChildOrder(FractionalIndex::between(FractionalIndex::min(), kids[0]->childOrder()));
             });
             return std::vector<Component*>{kids[0].get(), kids[1].get(), kids[2].get()};
         }},
        {"largest moved to another parent", [this](HookNode&, auto& kids, HookNode& elsewhere) {
             file.batchSync([&] { kids[2]->setParent(&elsewhere); });
             return std::vector<Component*>{kids[0].get(), kids[1].get()};
         }},
        {"another raised above it", [this](HookNode&, auto& kids, HookNode&) {
             file.batchSync([&] {
                 kids[0]->setChildOrder(FractionalIndex::between(kids[2]->childOrder(), FractionalIndex::max()));
             });
             return std::vector<Component*>{kids[0].get(), kids[1].get(), kids[2].get()};
         }},
        {"one arriving with a larger order", [this](HookNode& group, auto& kids, HookNode&) {
             file.batchSync([&] {
                 auto late = std::make_shared<HookNode>();
                 late->setChildOrder(FractionalIndex::between(kids[2]->childOrder(), FractionalIndex::max()));
                 late->setParentId(group.id());
                 kids.push_back(file.addObject(late));
             });
             return std::vector<Component*>{kids[0].get(), kids[1].get(), kids[2].get(), kids[3].get()};
         }},
        {"removal undone", [this](HookNode&, auto& kids, HookNode&) {
             file.captureJournalEntry();
             file.batchSync([&] { file.removeObject(*kids[2]); });
             file.captureJournalEntry();
             EXPECT_TRUE(file.undo());
             auto back = file.resolve<Component>(kids[2]->id());
             return std::vector<Component*>{kids[0].get(), kids[1].get(), back.get()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<HookNode> group, elsewhere;
        std::vector<std::shared_ptr<HookNode>> kids;
        file.batchSync([&] {
            group = addNode(*artboard, "group");
            elsewhere = addNode(*artboard, "elsewhere");
            for (int i = 0; i < 3; ++i) kids.push_back(addNode(*group));
        });
        ASSERT_LT(kids[0]->childOrder(), kids[1]->childOrder());
        ASSERT_LT(kids[1]->childOrder(), kids[2]->childOrder());
        const auto expected = c.change(*group, kids, *elsewhere);

        std::shared_ptr<HookNode> added;
        file.batchSync([&] { added = addNode(*group, "added"); });
        FractionalIndex largest = FractionalIndex::min();
        for (const Component* kid : expected) {
            ASSERT_NE(kid, nullptr);
            if (kid->childOrder() > largest) largest = kid->childOrder();
        }
        EXPECT_EQ(added->childOrder(), FractionalIndex::between(largest, FractionalIndex::max()));
        file.advance(0);
        ASSERT_EQ(group->children().length(), expected.size() + 1);
        EXPECT_EQ(group->children()[expected.size()], added.get()) << "the new child comes last";
    }
}

TEST_F(ComponentTest, CollapseReachesTheSubtreeAndMovingOutExpands) {
    std::shared_ptr<HookNode> group, child, grandchild, other;
    file.batchSync([&] {
        group = addNode(*artboard);
        child = addNode(*group);
        grandchild = addNode(*child);
        other = addNode(*artboard);
    });
    grandchild->propagateCollapse(true);
    grandchild->dirtyWords.clear();
    EXPECT_TRUE(group->propagateCollapse(true));
    EXPECT_TRUE(child->isCollapsed());
    EXPECT_TRUE(grandchild->isCollapsed());
    // The already-collapsed grandchild stopped the walk: no hook ran on it.
    EXPECT_TRUE(grandchild->dirtyWords.empty());
    EXPECT_FALSE(group->propagateCollapse(true));

    // The setter expands, then the new (expanded) parent pushes its state.
    file.batchSync([&] { child->setParent(other.get()); });
    EXPECT_FALSE(child->isCollapsed());
    EXPECT_FALSE(grandchild->isCollapsed());
}

TEST_F(ComponentTest, AddedChildTakesTheParentsCollapseAndUndoRedoKeepsIt) {
    std::shared_ptr<HookNode> group, present;
    file.batchSync([&] {
        group = addNode(*artboard, "group");
        present = addNode(*group, "present");
    });
    group->propagateCollapse(true);
    ASSERT_TRUE(present->isCollapsed());
    present->dirtyWords.clear();
    file.captureJournalEntry();

    // A child arriving with its own subtree, and one arriving expanded from
    // elsewhere: both take the collapsed parent's state, down to the leaves.
    std::shared_ptr<HookNode> added, below, moved;
    file.batchSync([&] {
        added = addNode(*group, "added");
        below = addNode(*added, "below");
        moved = addNode(*artboard, "moved");
    });
    ASSERT_FALSE(moved->isCollapsed());
    file.batchSync([&] { moved->setParent(group.get()); });
    for (const auto* node : {added.get(), below.get(), moved.get()}) {
        EXPECT_TRUE(node->isCollapsed()) << node->name();
    }
    EXPECT_TRUE(present->dirtyWords.empty()) << "a present sibling is left alone";

    // Under an expanded parent the new child stays expanded.
    std::shared_ptr<HookNode> free;
    file.batchSync([&] { free = addNode(*artboard, "free"); });
    EXPECT_FALSE(free->isCollapsed());

    ASSERT_TRUE(file.captureJournalEntry());
    const auto addedId = added->id();
    const auto belowId = below->id();
    ASSERT_TRUE(file.undo());
    EXPECT_FALSE(file.isHolding(*added));
    EXPECT_FALSE(file.isHolding(*below));
    EXPECT_EQ(group->children().length(), 1u);
    ASSERT_TRUE(file.redo());
    auto back = file.resolve<Component>(addedId);
    auto backBelow = file.resolve<Component>(belowId);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(backBelow, nullptr);
    EXPECT_EQ(back->parent(), group.get());
    EXPECT_TRUE(back->isCollapsed());
    EXPECT_TRUE(backBelow->isCollapsed());
    spine_test::expectEditsStillRecorded(file);
}

TEST(ComponentTreeTest, ChildBelowTheFirstOrderGoesToTheFrontBeforeAnySort) {
    // Detached, so no sort runs between the insertions.
    auto group = std::make_shared<Node>();
    auto make = [&](fractional::FractionalIndex order) {
        auto node = std::make_shared<Node>();
        node->setChildOrder(order);
        node->setParent(group.get());
        return node;
    };
    auto half = make({1, 2});
    auto quarter = make({1, 4});
    auto unset = make(fractional::FractionalIndex::invalid());
    auto late = make({3, 4});
    auto between = make({3, 8});
    const auto& children = group->children().values();
    EXPECT_EQ(children, (std::vector<Component*>{unset.get(), quarter.get(), half.get(), late.get(),
                                                 between.get()}));
    group->sortChildren();
    EXPECT_EQ(children[3], half.get());
    EXPECT_EQ(children[2], between.get());
}

TEST_F(ComponentTest, ParentThatIsNoContainerLeavesTheComponentOrphanedAndScrubbed) {
    auto orphan = std::make_shared<HookNode>();
    orphan->setParentId(core::Id(0, 999));
    file.addObject(orphan);
    EXPECT_EQ(orphan->parent(), nullptr);
    EXPECT_FALSE(file.has(orphan->id()));
    EXPECT_TRUE(file.patched());
}

TEST_F(ComponentTest, ForEachChildPrunesOnlyTheRejectedSubtree) {
    std::shared_ptr<HookNode> a, a1, b;
    file.batchSync([&] {
        a = addNode(*artboard, "a");
        a1 = addNode(*a, "a1");
        b = addNode(*artboard, "b");
    });
    std::vector<std::string> seen;
    artboard->forEachChild([&](Component& child) {
        seen.push_back(child.name());
        return child.name() != "a";
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ComponentTest, ChangingAWalkedChildrenListIsACheckedError) {
    std::shared_ptr<HookNode> a, b;
    file.batchSync([&] {
        a = addNode(*artboard, "a");
        b = addNode(*artboard, "b");
    });
    EXPECT_THROW(artboard->forEachChild([&](Component& child) {
        if (&child == a.get()) file.removeObject(*b);
        return true;
    }),
                 fractional::ConcurrentModificationError);
    // The store stays usable: the next edit is recorded.
    a->setName("after");
    EXPECT_TRUE(file.captureJournalEntry());
}

TEST_F(ComponentTest, RemoveRecursiveRemovesTheContainerFirst) {
    auto chain = addChain(3);
    auto delegate = std::make_shared<spine_test::RecordingDelegate>();
    file.addDelegate(delegate);
    file.batchSync([&] { chain[0]->removeRecursive(); });
    std::vector<std::string> expected;
    for (auto& node : chain) expected.push_back("removed " + node->id().toString());
    EXPECT_EQ(delegate->log, expected);
    EXPECT_EQ(artboard->children().length(), 0u);
}

TEST_F(ComponentTest, DependentsAreAddedOnceAndCyclesOfRebuildMarksEnd) {
    auto chain = addChain(2);
    EXPECT_FALSE(chain[0]->addDependent(*chain[1]));  // already its dependent
    EXPECT_EQ(chain[1]->flags() & ComponentFlags::hasViaDependency, 0);
    // Close a dependency cycle and mark it: the document's queue ends the walk.
    EXPECT_TRUE(chain[1]->addDependent(*chain[0]));
    std::unordered_set<Component*> all;
    chain[0]->allDependencies(all);
    EXPECT_EQ(all, (std::unordered_set<Component*>{artboard.get(), chain[0].get(),
                                                   chain[1].get()}));
    chain[0]->markRebuildDependencies();
    EXPECT_TRUE(file.cleanDirt());
    // Rebuilt from the tree: the hand-made back link is gone.
    EXPECT_FALSE(chain[1]->dependents().contains(chain[0].get()));
}

TEST_F(ComponentTest, InheritedFlagsAndGuides) {
    std::shared_ptr<HookNode> group, shielded, leaf;
    file.batchSync([&] {
        group = addNode(*artboard);
        shielded = addNode(*group);
        leaf = addNode(*shielded);
    });
    group->setFlag(ComponentFlags::editorHidden | ComponentFlags::editorGuide);
    EXPECT_TRUE(leaf->isEffectivelyEditorHidden());
    EXPECT_TRUE(leaf->isGuide());
    shielded->setFlag(ComponentFlags::visibilityOverride);
    EXPECT_FALSE(leaf->isEffectivelyEditorHidden());
    EXPECT_FALSE(shielded->isEffectivelyEditorHidden());
    // The artboard's own guide flag makes nothing a guide.
    group->clearFlag(ComponentFlags::editorGuide);
    artboard->setFlag(ComponentFlags::editorGuide);
    EXPECT_FALSE(leaf->isGuide());
}

// Two collaborators re-parent A under B and B under A at once: every walk up
// the parent chain must end, and the pair loses its artboard.
TEST_F(ComponentTest, ParentCycleFromConcurrentReparentingIsBounded) {
    std::shared_ptr<HookNode> a, b;
    file.batchSync([&] {
        a = addNode(*artboard, "a");
        b = addNode(*artboard, "b");
    });
    file.batchSync([&] {
        a->setParentId(b->id());
        b->setParentId(a->id());
    });
    EXPECT_EQ(a->parent(), b.get());
    EXPECT_EQ(b->parent(), a.get());
    EXPECT_EQ(a->artboard(), nullptr);
    EXPECT_FALSE(a->resolveArtboard());
    EXPECT_FALSE(a->isEffectivelyEditorHidden());
    EXPECT_FALSE(a->isEffectivelyEditorLocked());
    EXPECT_FALSE(a->isGuide());
    EXPECT_FALSE(a->hasAncestorFlag(ComponentFlags::editorHidden));
    EXPECT_FALSE(a->isValidParent(*b));
    (void)a->computeWorldTransform();
    a->calculateWorldTransform();
    file.advance(0);
    // The rest of the artboard still updates.
    auto c = addNode(*artboard, "c");
    file.advance(0);
    EXPECT_FALSE(c->updates.empty());
}

TEST_F(ComponentTest, ChainDeeperThanTheWalkLimitResolvesToNoArtboard) {
    // Detached: no document, so nothing is validated or scrubbed.
    auto root = std::make_shared<Artboard>();
    std::vector<std::shared_ptr<Node>> chain;
    ContainerComponent* parent = root.get();
    for (int i = 0; i < Component::maxAncestorWalk; ++i) {
        chain.push_back(std::make_shared<Node>());
        chain.back()->setParent(parent);
        parent = chain.back().get();
    }
    // The deepest node plus its ancestors reach 5001 components with the artboard.
    EXPECT_FALSE(chain.back()->resolveArtboard());
    EXPECT_TRUE(chain[chain.size() - 2]->resolveArtboard());
    EXPECT_EQ(chain[chain.size() - 2]->artboard(), root.get());
}

TEST_F(ComponentTest, ComponentKeptAfterTheDocumentIsDisposedHasNoLinks) {
    auto chain = addChain(2);
    file.dispose();
    EXPECT_EQ(chain[1]->parent(), nullptr);
    EXPECT_EQ(chain[0]->artboard(), nullptr);
    EXPECT_EQ(chain[0]->children().length(), 0u);
    EXPECT_TRUE(chain[0]->dependents().members().empty());
    chain[0]->addDirt(ComponentDirt::paint, true);
}

}  // namespace
}  // namespace kavo::model
