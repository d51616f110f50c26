#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/snapshot/coop_file.hpp"
#include "document_test_support.hpp"
#include "kavo_core/generated/bitmap_cache.hpp"
#include "kavo_core/constraints/distance_constraint.hpp"
#include "kavo_core/animation/joystick.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/animation/nested_state_machine.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

namespace Flags = ComponentFlags;

class EditorStateTest : public ::testing::Test, public DocumentFixture {};

// A grandparent, parent and child with the given flags: what the child and
// the parent's other child (a sibling without flags) answer.
struct InheritanceCase {
    const char* name;
    int64_t grandparent;
    int64_t parent;
    int64_t child;
    bool hiddenByInheritance;
    bool effectivelyHidden;
    bool lockedByInheritance;
    bool stageLocked;
    bool stageLockedAncestor;
};

class InheritanceTest : public EditorStateTest,
                        public ::testing::WithParamInterface<InheritanceCase> {};

TEST_P(InheritanceTest, OverridesShieldTheirSubtree) {
    const auto& c = GetParam();
    auto chain = addChain(3);
    chain[0]->setFlags(c.grandparent);
    chain[1]->setFlags(c.parent);
    chain[2]->setFlags(c.child);
    const Component& child = *chain[2];
    EXPECT_EQ(child.isHiddenByInheritance(), c.hiddenByInheritance);
    EXPECT_EQ(child.isEffectivelyEditorHidden(), c.effectivelyHidden);
    EXPECT_EQ(child.isLockedByInheritance(), c.lockedByInheritance);
    EXPECT_EQ(child.isEffectivelyStageLocked(), c.stageLocked);
    EXPECT_EQ(child.hasStageLockedAncestor(), c.stageLockedAncestor);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, InheritanceTest,
    ::testing::Values(
        InheritanceCase{"Plain", 0, 0, 0, false, false, false, false, false},
        InheritanceCase{"HiddenGrandparent", Flags::editorHidden, 0, 0, true, true, false, true,
                        true},
        InheritanceCase{"OverrideOnTheParentShields", Flags::editorHidden,
                        Flags::visibilityOverride, 0, false, false, false, false, false},
        InheritanceCase{"OverrideOnTheChildShieldsItself", 0, Flags::editorHidden,
                        Flags::visibilityOverride, false, false, false, false, true},
        InheritanceCase{"HiddenAndOverrideStopsTheWalk", 0,
                        Flags::editorHidden | Flags::visibilityOverride, 0, false, false, false,
                        false, false},
        InheritanceCase{"OwnHiddenFlag", 0, 0, Flags::editorHidden, false, true, false, true,
                        false},
        InheritanceCase{"LockedGrandparent", Flags::editorLocked, 0, 0, false, false, true, true,
                        true},
        InheritanceCase{"LockOverrideOnTheParent", Flags::editorLocked, Flags::lockOverride, 0,
                        false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorStateTest, AncestorFlagsLeaveOutTheComponentItself) {
    auto chain = addChain(2);
    chain[1]->setFlag(Flags::editorGuide);
    EXPECT_FALSE(chain[1]->hasAncestorFlag(Flags::editorGuide));
    EXPECT_TRUE(chain[1]->isFlaggedRecursive(Flags::editorGuide));
    EXPECT_FALSE(chain[1]->inheritsFlagState(Flags::editorHidden, Flags::editorLocked));
    chain[0]->setFlag(Flags::editorLocked);
    EXPECT_TRUE(chain[1]->inheritsFlagState(Flags::editorHidden, Flags::editorLocked));
    EXPECT_EQ(chain[0]->clearFlag(Flags::editorLocked), 0);
}

TEST_F(EditorStateTest, GuidesCountBelowTheArtboardOnly) {
    auto chain = addChain(2);
    std::shared_ptr<DistanceConstraint> constraint;
    std::shared_ptr<HookNode> belowConstraint;
    file.batchSync([&] { constraint = addNode<DistanceConstraint>(*chain[1]); });
    EXPECT_FALSE(chain[1]->isGuide());

    artboard->setFlag(Flags::editorGuide);
    EXPECT_FALSE(chain[1]->isGuide()) << "the artboard's own flag does not count";
    constraint->setFlag(Flags::editorGuide);
    EXPECT_FALSE(constraint->isGuide()) << "a constraint's own flag does not count";
    chain[0]->setFlag(Flags::editorGuide);
    EXPECT_TRUE(chain[1]->isGuide());
    EXPECT_TRUE(constraint->isGuide());
    EXPECT_FALSE(chain[1]->exportsWith(*artboard));

    HookNode loose;
    loose.setFlag(Flags::editorGuide);
    EXPECT_FALSE(loose.isGuide()) << "not under an artboard";
}

TEST_F(EditorStateTest, HidingAGroupRedrawsTheDrawablesBelowIt) {
    auto chain = addChain(2);
    std::shared_ptr<Shape> shape;
    file.batchSync([&] { shape = addNode<Shape>(*chain[1]); });
    file.advance(0);
    ASSERT_EQ(shape->dirt() & ComponentDirt::paint, 0);
    chain[0]->setFlag(Flags::editorHidden);
    EXPECT_NE(shape->dirt() & ComponentDirt::paint, 0);
    EXPECT_EQ(chain[1]->dirt() & ComponentDirt::paint, 0) << "a plain group draws nothing";

    file.advance(0);
    shape->setFlag(Flags::visibilityOverride);
    EXPECT_NE(shape->dirt() & ComponentDirt::paint, 0) << "the override redraws the drawable";
}

TEST_F(EditorStateTest, IsolationRegistersWithTheArtboard) {
    auto chain = addChain(1);
    chain[0]->setFlag(Flags::isolated);
    EXPECT_TRUE(artboard->isolatedComponents().contains(chain[0].get()));
    chain[0]->clearFlag(Flags::isolated);
    EXPECT_TRUE(artboard->isolatedComponents().empty());

    HookNode loose;
    loose.setFlag(Flags::isolated);
    EXPECT_TRUE(loose.isFlagged(Flags::isolated)) << "only the flag changes";
}

// A parent that finds its children by name, like a solo bound by name.
class NamedChildrenNode : public HookNode {
public:
    bool requiresChildNameExport() const override { return true; }
};

class UnexportableNameNode : public HookNode {
public:
    bool allowsNameExport() const override { return false; }
};

TEST_F(EditorStateTest, NamesExportByRuleAndBackupsKeepThemAll) {
    const core::ExportScope plain;
    const core::ExportScope everything({.exportAll = true});
    std::shared_ptr<HookNode> node, unnamed, byParent;
    std::shared_ptr<NamedChildrenNode> finder;
    std::shared_ptr<UnexportableNameNode> refusing;
    file.batchSync([&] {
        node = addNode(*artboard, "shown");
        unnamed = addNode(*artboard);
        finder = addNode<NamedChildrenNode>(*artboard, "finder");
        byParent = addNode(*finder, "found");
        refusing = addNode<UnexportableNameNode>(*artboard, "hidden");
    });
    EXPECT_FALSE(node->exports(4, plain));
    EXPECT_TRUE(node->exports(4, everything));
    EXPECT_TRUE(byParent->exports(4, plain));
    node->setExportName(true);
    refusing->setExportName(true);
    EXPECT_TRUE(node->exports(4, plain));
    EXPECT_FALSE(refusing->exports(4, plain));

    auto backupKeys = [](const Component& component) {
        core::CoopFileObject record;
        component.writeBackupProperties(record);
        std::vector<int64_t> keys;
        for (const auto& [key, property] : record.properties) keys.push_back(key);
        return std::count(keys.begin(), keys.end(), 4);
    };
    EXPECT_EQ(backupKeys(*refusing), 1) << "kept although not exported";
    EXPECT_EQ(backupKeys(*node), 1) << "written once";
    EXPECT_EQ(backupKeys(*unnamed), 0);
    EXPECT_TRUE(node->exportsWith(*artboard));
}

TEST_F(EditorStateTest, ArtboardKeepsItsMembersByKind) {
    int hosts = 0, inputs = 0, caches = 0;
    std::vector<utilities::Subscription> subscriptions;
    subscriptions.push_back(artboard->artboardHostsNotifier().listen([&] { hosts++; }));
    subscriptions.push_back(artboard->nestedInputsNotifier().listen([&] { inputs++; }));
    subscriptions.push_back(artboard->bitmapCacheNotifier().listen([&] { caches++; }));
    std::shared_ptr<NestedArtboard> nested;
    std::shared_ptr<NestedStateMachine> playing;
    std::shared_ptr<NestedNumber> input;
    std::shared_ptr<BitmapCache> cache;
    std::shared_ptr<Joystick> joystick;
    file.batchSync([&] {
        nested = addNode<NestedArtboard>(*artboard);
        // A nested input stands for an input of the state machine its
        // nested state machine plays.
        auto machine = file.addObject(std::make_shared<StateMachine>());
        auto number = std::make_shared<StateMachineNumber>();
        number->setMachineId(machine->id());
        file.addObject(number);
        playing = addNode<NestedStateMachine>(*nested);
        playing->setAnimationId(machine->id());
        input = addNode<NestedNumber>(*playing);
        input->setInputId(number->id());
        cache = addNode<BitmapCache>(*artboard);
        joystick = addNode<Joystick>(*artboard);
    });
    EXPECT_TRUE(artboard->artboardHosts().contains(nested.get()));
    EXPECT_TRUE(artboard->nestedInputs().contains(input.get()));
    EXPECT_EQ(artboard->bitmapCache(), cache);
    EXPECT_TRUE(artboard->joysticks().contains(joystick.get()));
    EXPECT_EQ(std::vector<int>({hosts, inputs, caches}), std::vector<int>({1, 1, 1}));

    file.batchSync([&] {
        for (auto* member : std::vector<Component*>{nested.get(), playing.get(), input.get(),
                                                    cache.get(), joystick.get()}) {
            file.removeObject(*member);
        }
    });
    EXPECT_TRUE(artboard->artboardHosts().empty());
    EXPECT_TRUE(artboard->nestedInputs().empty());
    EXPECT_EQ(artboard->bitmapCache(), nullptr);
    EXPECT_TRUE(artboard->joysticks().empty());
    EXPECT_EQ(std::vector<int>({hosts, inputs, caches}), std::vector<int>({2, 2, 2}));
}

}  // namespace
}  // namespace kavo::model
