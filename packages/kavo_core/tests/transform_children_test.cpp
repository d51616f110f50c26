#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/drawing/draw_rules.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_core/shapes/clipping_shape.hpp"
#include "kavo_core/constraints/distance_constraint.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

// A constraint that moves what it constrains by `shift` and notes its name.
class ShiftConstraint : public DistanceConstraint {
public:
    double shift = 0;
    std::vector<std::string>* log = nullptr;

    // Only the spine's marking is under test, not the constraints' own.
    void onDirty(int64_t) override {}
    // Like the real constraints: updated after what it constrains.
    void buildDependencies() override {
        if (auto* container = parent()) container->addDependent(*this);
    }
    void constrain(TransformComponent& component) override {
        if (log != nullptr) log->push_back(name());
        component.worldTransform()[4] += static_cast<float>(shift);
    }
};

// A stage item that counts what its component tells it.
class CountingStageItem : public BoundsDelegate {
public:
    bool usesStageColor = false;
    int bounds = 0;
    int appearance = 0;

    void boundsChanged() override { bounds++; }
    bool drawsWithStageColor() const override { return usesStageColor; }
    void appearanceChanged() override { appearance++; }
};

class TransformChildrenTest : public ::testing::Test, public DocumentFixture {
protected:
    int count(utilities::ChangeNotifier& notifier, int& counter) {
        subscriptions_.push_back(notifier.listen([&counter] { counter++; }));
        return counter;
    }

    std::vector<utilities::Subscription> subscriptions_;
};

TEST_F(TransformChildrenTest, ConstraintsApplyInChildOrderAfterTheParentProduct) {
    auto chain = addChain(2);
    std::vector<std::string> log;
    std::shared_ptr<ShiftConstraint> first, second, hidden;
    file.batchSync([&] {
        second = addNode<ShiftConstraint>(*chain[1], "second");
        first = addNode<ShiftConstraint>(*chain[1], "first");
        hidden = addNode<ShiftConstraint>(*chain[1], "hidden");
    });
    // Added second first: the child sort of the dirt pass orders them.
    first->setChildOrder(fractional::FractionalIndex(1, 4));
    second->setChildOrder(fractional::FractionalIndex(1, 2));
    hidden->setChildOrder(fractional::FractionalIndex(3, 4));
    hidden->setFlag(ComponentFlags::editorHidden);
    for (auto* constraint : {first.get(), second.get(), hidden.get()}) {
        constraint->log = &log;
        constraint->shift = 100;
    }
    chain[0]->setX(5);
    chain[1]->setX(1);
    file.advance(0);

    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // Parent 5 + own 1, then two shifts of 100; the hidden one is skipped.
    EXPECT_NEAR(chain[1]->worldTransform()[4], 206, 1e-4);
    EXPECT_TRUE(chain[1]->isConstrained());
    EXPECT_FALSE(chain[0]->isConstrained());
}

TEST_F(TransformChildrenTest, RemovedConstraintIsResortedInTheNextDirtPass) {
    auto chain = addChain(1);
    std::shared_ptr<ShiftConstraint> a, b;
    file.batchSync([&] {
        a = addNode<ShiftConstraint>(*chain[0], "a");
        b = addNode<ShiftConstraint>(*chain[0], "b");
    });
    int notified = 0;
    count(chain[0]->constraintsNotifier(), notified);
    file.batchSync([&] { file.removeObject(*a); });
    // The removal queued the update; the batch's pass ran it once.
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(chain[0]->constraints().size(), 1u);
    EXPECT_EQ(chain[0]->constraints()[0], b);

    file.batchSyncSkipClean([&] { file.removeObject(*b); });
    EXPECT_EQ(notified, 1) << "waits for the next dirt pass";
    EXPECT_NE(file.dirtBits() & KavoFile::callbacksDirtBit, 0);
    file.cleanDirt();
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(chain[0]->constraints().empty());
}

TEST_F(TransformChildrenTest, CollapsingATargetDirtiesTheConstraintsOnIt) {
    auto chain = addChain(2);
    std::shared_ptr<ShiftConstraint> constraint;
    file.batchSync([&] { constraint = addNode<ShiftConstraint>(*chain[1], "c"); });
    chain[1]->addTargetFor(*constraint);
    file.advance(0);
    ASSERT_EQ(constraint->dirt() & ComponentDirt::worldTransform, 0);
    // The collapse reaches chain[1] through its parent's walk.
    chain[0]->propagateCollapse(true);
    EXPECT_NE(constraint->dirt() & ComponentDirt::worldTransform, 0);
    chain[1]->removeTargetFor(*constraint);
    file.advance(0);
    chain[0]->propagateCollapse(false);
    EXPECT_EQ(constraint->dirt() & ComponentDirt::worldTransform, 0);
}

// Each kind of child kept by a transform component: what it marks on arrival
// and on leaving, and which notifier fires.
struct KeptChildCase {
    const char* name;
    // Adds the child below `owner` in `file`, with whatever it needs to be valid.
    std::function<std::shared_ptr<Component>(KavoFile& file, const Component& owner,
                                             const Component& source)>
        add;
    int64_t subtreeDirt;
    int64_t artboardDirt;
};

class KeptChildTest : public TransformChildrenTest,
                      public ::testing::WithParamInterface<KeptChildCase> {};

TEST_P(KeptChildTest, ArrivalAndRemovalMarkAndNotify) {
    const auto& kind = GetParam();
    auto chain = addChain(2);
    // Outside the chain, so a mask using it is not self-referential.
    auto source = addNode(*artboard, "source");
    file.advance(0);
    int clipping = 0, masks = 0, rules = 0;
    count(chain[0]->clippingShapesNotifier(), clipping);
    count(chain[0]->layerMasksNotifier(), masks);
    count(chain[0]->drawRulesNotifier(), rules);
    auto child = kind.add(file, *chain[0], *source);

    auto held = [&] {
        std::vector<std::shared_ptr<Component>> all = chain[0]->clippingShapes();
        for (auto& mask : chain[0]->layerMasks()) all.push_back(mask);
        if (auto rulesChild = chain[0]->drawRules()) all.push_back(rulesChild);
        return all;
    };
    EXPECT_EQ(held(), std::vector<std::shared_ptr<Component>>{child});
    EXPECT_EQ(clipping + masks + rules, 1);
    if (kind.subtreeDirt != 0) {
        EXPECT_NE(chain[1]->dirt() & kind.subtreeDirt, 0) << "reaches the dependents";
    }
    EXPECT_NE(artboard->dirt() & kind.artboardDirt, 0);

    file.advance(0);
    file.removeObject(*child);
    EXPECT_TRUE(held().empty());
    EXPECT_EQ(clipping + masks + rules, 2);
    if (kind.subtreeDirt != 0) {
        EXPECT_NE(chain[1]->dirt() & kind.subtreeDirt, 0);
    }
    EXPECT_NE(artboard->dirt() & kind.artboardDirt, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeptChildTest,
    ::testing::Values(
        KeptChildCase{"ClippingShape",
                      [](KavoFile& file, const Component& owner, const Component& source) {
                          auto shape = std::make_shared<ClippingShape>();
                          shape->setParentId(owner.id());
                          shape->setSourceId(source.id());
                          return std::shared_ptr<Component>(file.addObject(shape));
                      },
                      ComponentDirt::clip, ComponentDirt::components},
        // A mask without a source is scrubbed as invalid.
        KeptChildCase{"LayerMask",
                      [](KavoFile& file, const Component& owner, const Component& source) {
                          auto mask = std::make_shared<LayerMask>();
                          mask->setParentId(owner.id());
                          mask->setSourceId(source.id());
                          return std::shared_ptr<Component>(file.addObject(mask));
                      },
                      ComponentDirt::paint, ComponentDirt::drawOrder},
        // Rules without a target are scrubbed as invalid: both arrive in one batch.
        KeptChildCase{"DrawRules",
                      [](KavoFile& file, const Component& owner, const Component&) {
                          auto rules = std::make_shared<DrawRules>();
                          file.batchSync([&] {
                              rules->setParentId(owner.id());
                              file.addObject(rules);
                              auto target = std::make_shared<DrawTarget>();
                              target->setParentId(rules->id());
                              file.addObject(target);
                          });
                          return std::shared_ptr<Component>(rules);
                      },
                      0, ComponentDirt::naturalDrawOrder}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformChildrenTest, BoundsDelegateHearsOfWorldBoundsAndAppearance) {
    auto chain = addChain(2);
    auto item = std::make_shared<CountingStageItem>();
    chain[1]->setUserData(item);
    file.advance(0);
    item->bounds = 0;
    chain[1]->setX(4);
    file.advance(0);
    EXPECT_EQ(item->bounds, 1);
    chain[1]->setStyleValue(3);
    EXPECT_EQ(item->bounds, 2);
    EXPECT_EQ(chain[1]->nodeStyle(), NodeStyle::square);

    chain[1]->setStageColor(0xFF00FF00);
    EXPECT_EQ(item->appearance, 0) << "only items drawn with the stage colour";
    item->usesStageColor = true;
    chain[1]->setStageColor(0xFF0000FF);
    EXPECT_EQ(item->appearance, 1);

    // The stage drops its item before the component: nothing is told, nothing breaks.
    item.reset();
    chain[1]->setX(9);
    file.advance(0);
    EXPECT_EQ(chain[1]->boundsDelegate(), nullptr);
}

TEST_F(TransformChildrenTest, ReparentingTellsExpandableAncestorsOnBothSides) {
    auto from = addChain(3);
    auto to = addChain(1);
    auto fromItem = std::make_shared<CountingStageItem>();
    auto toItem = std::make_shared<CountingStageItem>();
    from[0]->setUserData(fromItem);
    to[0]->setUserData(toItem);
    file.batchSync([&] { from[2]->setParent(to[0].get()); });
    // from[1] and from[0] are nodes, so both expandable; from[0] carries the item.
    EXPECT_EQ(fromItem->bounds, 1);
    EXPECT_EQ(toItem->bounds, 1);
}

TEST(NodeStyleTest, StoredValuesPastTheEndReadAsGroup) {
    struct Case {
        int64_t stored;
        NodeStyle style;
    };
    for (const auto& c : {Case{0, NodeStyle::group}, Case{4, NodeStyle::squareSmall},
                          Case{6, NodeStyle::triangleSmall}, Case{7, NodeStyle::group},
                          Case{9, NodeStyle::group}, Case{-1, NodeStyle::group}}) {
        Node node;
        node.setStyleValue(c.stored);
        EXPECT_EQ(node.nodeStyle(), c.style) << c.stored;
    }
    EXPECT_EQ(toString(TransformSpace::local), "TransformSpace.local");
    EXPECT_EQ(Node::unknown().nullableContext(), nullptr);
}

TEST(NodeExtensionTest, GroupAndSliceEligibilityByType) {
    struct Case {
        core::TypeKey type;
        bool group;
        bool slice;
    };
    const auto& definitions = *KavoCoreDefinitions::shared();
    for (const auto& c : {Case{1, false, false}, Case{40, false, false}, Case{3, true, true},
                          Case{2, true, true}, Case{409, true, false}, Case{559, true, false},
                          Case{1087, false, false}, Case{147, true, true}}) {
        auto object = definitions.makeCoreInstance(c.type);
        auto* component = dynamic_cast<Component*>(object.get());
        ASSERT_NE(component, nullptr) << c.type;
        EXPECT_EQ(NodeExtension::isEligibleGroupChild(*component), c.group) << c.type;
        EXPECT_EQ(NodeExtension::isEligibleNSliceChild(*component), c.slice) << c.type;
    }
}

// Pasting next to a target: which place the pasted component takes among
// a, b, c. A node always takes the target's place; other components may go
// below it.
struct PasteCase {
    const char* name;
    bool node;
    int target;  // index into a, b, c; -1 for the artboard
    bool below;
    std::vector<std::string> order;
};

class PasteTest : public TransformChildrenTest,
                  public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, PastedNodeTakesItsPlace) {
    const auto& c = GetParam();
    std::vector<std::shared_ptr<HookNode>> siblings;
    std::shared_ptr<HookNode> clipSource;
    file.batchSync([&] {
        for (const char* name : {"a", "b", "c"}) siblings.push_back(addNode(*artboard, name));
        // The pasted clipping shape's source, named as it shows.
        clipSource = addNode(*siblings[0], "p");
    });
    file.captureJournalEntry();
    std::shared_ptr<Component> pasted;
    if (c.node) {
        pasted = std::make_shared<HookNode>();
    } else {
        // A plain component: valid under the artboard, and not a transform component.
        auto clip = std::make_shared<ClippingShape>();
        clip->setSourceId(clipSource->id());
        pasted = clip;
    }
    pasted->setName("p");
    file.batchSyncAndCapture([&] {
        file.addObject(pasted);
        Component& target = c.target < 0 ? static_cast<Component&>(*artboard)
                                         : static_cast<Component&>(*siblings[c.target]);
        pasted->pasteAt(target, c.below);
    });
    std::vector<std::string> order;
    for (Component* child : artboard->children()) order.push_back(child->name());
    EXPECT_EQ(order, c.order);
    // One undo step takes the paste back whole.
    file.undo();
    order.clear();
    for (Component* child : artboard->children()) order.push_back(child->name());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PasteTest,
    ::testing::Values(PasteCase{"IntoTheArtboard", true, -1, false, {"a", "b", "c", "p"}},
                      PasteCase{"BeforeTheMiddle", true, 1, false, {"a", "p", "b", "c"}},
                      PasteCase{"NodeIgnoresBelow", true, 1, true, {"a", "p", "b", "c"}},
                      PasteCase{"BeforeTheFirst", true, 0, false, {"p", "a", "b", "c"}},
                      PasteCase{"BelowTheMiddle", false, 1, true, {"a", "b", "p", "c"}},
                      PasteCase{"BelowTheLast", false, 2, true, {"a", "b", "c", "p"}},
                      PasteCase{"BeforeTheLast", false, 2, false, {"a", "b", "p", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavo::model
