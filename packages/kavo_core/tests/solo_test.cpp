#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/drawing/draw_rules.hpp"
#include "kavo_core/shapes/clipping_shape.hpp"
#include "kavo_core/constraints/translation_constraint.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;

// Draw rules without targets, which would otherwise be scrubbed.
class LooseDrawRules : public DrawRules {
public:
    bool validate() override { return DrawRulesBase::validate(); }
};

class SoloTest : public ::testing::Test, public DocumentFixture {
protected:
    // A clipping shape shows its source's name: the source is named alike.
    std::shared_ptr<ClippingShape> addClip(const std::string& name) {
        auto clip = addNode<ClippingShape>(*solo, name);
        clip->setSourceId(addNode<Node>(*artboard, name)->id());
        return clip;
    }

    // Children by kind letter: n node, c clipping shape, k constraint, r draw rules.
    void build(const std::string& kinds) {
        file.batchSync([&] {
            solo = addNode<Solo>(*artboard, "solo");
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                const std::string name = std::string(1, kinds[i]) + std::to_string(i);
                std::shared_ptr<Component> child;
                switch (kinds[i]) {
                    case 'c':
                        child = addClip(name);
                        break;
                    case 'k':
                        child = addNode<TranslationConstraint>(*solo, name);
                        break;
                    case 'r':
                        child = addNode<LooseDrawRules>(*solo, name);
                        break;
                    default:
                        child = addNode<Node>(*solo, name);
                        break;
                }
                children.push_back(child);
            }
        });
    }
    std::string activeName() const {
        return solo->activeComponent() != nullptr ? solo->activeComponent()->name() : "";
    }
    std::string expanded() const {
        std::string names;
        for (const auto& child : children) {
            if (!child->isCollapsed()) names += child->name() + " ";
        }
        return names;
    }

    std::shared_ptr<Solo> solo;
    std::vector<std::shared_ptr<Component>> children;
};

TEST_F(SoloTest, SelectionKeepsTheChoiceValid) {
    struct Case {
        std::string name;
        std::string kinds;
        // Index of the child whose id is stored; -1 none, -2 a node two
        // levels below child 0, -3 a foreign object.
        int stored;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a direct option stays", "nn", 1, "n1"},
        {"no id takes the first option", "nn", -1, "n0"},
        {"a foreign id takes the first option", "nn", -3, "n0"},
        {"a grandchild's id takes its direct ancestor", "nn", -2, "n0"},
        {"draw rules are no option", "rn", -1, "n1"},
        {"only a clipping shape and a constraint", "ck", -1, ""},
        {"an id naming a non-option moves on", "kn", 0, "n1"},
    };
    for (const auto& c : cases) {
        children.clear();
        build(c.kinds);
        file.batchSync([&] {
            core::Id id;
            if (c.stored >= 0) id = children[static_cast<std::size_t>(c.stored)]->id();
            if (c.stored == -2) {
                id = addNode<Node>(*addNode<Node>(*children[0], "inner"), "deep")->id();
            }
            if (c.stored == -3) id = artboard->id();
            solo->setActiveComponentId(id);
            // A re-sort makes the document select a valid child.
            file.markChildSortDirty(*solo);
        });
        EXPECT_EQ(activeName(), c.expected) << c.name;
        file.batchSync([&] { solo->remove(); });
    }
}

TEST_F(SoloTest, BindingByIndexCountsDrawRulesButNotClipsOrConstraints) {
    build("ncnrn");
    file.batchSync([&] { solo->setActiveComponentId(children[0]->id()); });
    struct Case {
        int index;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {1, "n2"},
        {0, "n0"},
        {3, "n4"},
        // The third counted child is the draw rules: every option collapses.
        {2, "r3"},
        // Out of range: nothing changes.
        {4, "r3"},
        {-1, "r3"},
    };
    for (const auto& c : cases) {
        solo->updateBindByIndex(c.index);
        EXPECT_EQ(activeName(), c.expected) << c.index;
    }
    // Only the clipping shape, which follows the solo, and the active draw
    // rules stay expanded.
    EXPECT_EQ(expanded(), "c1 r3 ");
    EXPECT_EQ(solo->getActiveChildIndex(), 2);
}

TEST_F(SoloTest, BindingByNameAndReadingBack) {
    build("nnc");
    EXPECT_EQ(solo->getActiveChildIndex(), 0);
    solo->updateBindByName("n1");
    EXPECT_EQ(activeName(), "n1");
    EXPECT_EQ(solo->getActiveChildName(), "n1");
    EXPECT_EQ(solo->getActiveChildIndex(), 1);
    solo->updateBindByName("nobody");
    EXPECT_EQ(activeName(), "n1");
    solo->updateBindByName("c2");
    EXPECT_EQ(activeName(), "n1");
    EXPECT_EQ(expanded(), "n1 c2 ");
}

TEST_F(SoloTest, NothingActiveReadsBackAsNone) {
    build("ck");
    EXPECT_EQ(solo->getActiveChildIndex(), -1);
    EXPECT_EQ(solo->getActiveChildName(), "");
    EXPECT_EQ(expanded(), "c0 k1 ");
}

TEST_F(SoloTest, MovingTheActiveChildOutAndBackKeepsTheStoredId) {
    build("nn");
    file.batchSync([&] { solo->setActiveComponent(children[1].get()); });
    auto other = addNode<Node>(*artboard, "other");
    file.batchSync([&] { children[1]->setParentId(other->id()); });
    EXPECT_EQ(solo->activeComponent(), nullptr);
    EXPECT_EQ(solo->activeComponentIdCore(), children[1]->id());
    file.batchSync([&] { children[1]->setParentId(solo->id()); });
    EXPECT_EQ(activeName(), "n1");
}

TEST_F(SoloTest, DeletingTheActiveChildWritesNoneAndUndoRestoresBoth) {
    build("nn");
    file.batchSync([&] { solo->setActiveComponent(children[1].get()); });
    file.captureJournalEntry();
    const core::Id id = children[1]->id();
    file.batchSync([&] { children[1]->remove(); });
    ASSERT_TRUE(file.captureJournalEntry());
    EXPECT_NE(solo->activeComponentIdCore(), id);
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(solo->activeComponentIdCore(), id);
    EXPECT_EQ(activeName(), "n1");
    // Undo brings the child back as a new object.
    ASSERT_EQ(solo->children().length(), 2u);
    EXPECT_TRUE(solo->children()[0]->isCollapsed());
    EXPECT_FALSE(solo->activeComponent()->isCollapsed());
}

TEST_F(SoloTest, AddedChildrenTakeTheSolosChoiceAndUndoRemovesOnlyThem) {
    build("nn");
    file.batchSync([&] { solo->setActiveComponent(children[1].get()); });
    file.captureJournalEntry();
    std::shared_ptr<Node> inner;
    file.batchSync([&] {
        children.push_back(addNode<Node>(*solo, "n2"));
        inner = addNode<Node>(*children.back(), "inner");
        children.push_back(addClip("c3"));
    });
    // The new option is not the active one: it and its subtree collapse; the
    // clipping shape follows the (expanded) solo.
    EXPECT_EQ(activeName(), "n1");
    EXPECT_EQ(expanded(), "n1 c3 ");
    EXPECT_TRUE(inner->isCollapsed());

    const core::Id addedId = children[2]->id();
    ASSERT_TRUE(file.captureJournalEntry());
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(solo->children().length(), 2u);
    EXPECT_EQ(activeName(), "n1");
    EXPECT_TRUE(children[0]->isCollapsed());
    ASSERT_TRUE(file.redo());
    auto back = file.resolve<Component>(addedId);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isCollapsed());
    EXPECT_EQ(activeName(), "n1");
    EXPECT_FALSE(solo->activeComponent()->isCollapsed());

    // Below a collapsed solo even a child that follows it arrives collapsed.
    solo->propagateCollapse(true);
    auto late = addClip("late");
    file.cleanDirt();
    EXPECT_TRUE(late->isCollapsed());
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(SoloTest, ACollapsedSoloCollapsesEveryChildAndExpandsOnlyTheActiveOne) {
    std::shared_ptr<Node> group;
    file.batchSync([&] { group = addNode<Node>(*artboard, "group"); });
    file.batchSync([&] {
        solo = addNode<Solo>(*group, "solo");
        children.push_back(addNode<Node>(*solo, "a"));
        children.push_back(addNode<Node>(*solo, "b"));
        children.push_back(addClip("clip"));
    });
    file.batchSync([&] { solo->setActiveComponent(children[1].get()); });
    EXPECT_EQ(expanded(), "b clip ");
    group->propagateCollapse(true);
    EXPECT_EQ(expanded(), "");
    group->propagateCollapse(false);
    EXPECT_EQ(expanded(), "b clip ");
}

}  // namespace
}  // namespace kavo::model
