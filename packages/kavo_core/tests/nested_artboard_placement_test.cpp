#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data_binding_test_support.hpp"
#include "document_test_support.hpp"
#include "kavo_core/artboard/component_origin.hpp"
#include "kavo_core/artboard/nested_artboard_leaf.hpp"
#include "kavo_core/layout/layout_component.hpp"

namespace kavo::model {
namespace {

using binding_test::FakeMounted;
using spine_test::DocumentFixture;

class NestedPlacementTest : public ::testing::Test, public DocumentFixture {
protected:
    template <class T = NestedArtboard>
    std::shared_ptr<T> addNested(const Component& parent) {
        std::shared_ptr<T> nested;
        file.batchSync([&] {
            source = file.addObject(std::make_shared<Artboard>());
            source->setWidth(100);
            source->setHeight(50);
            nested = std::make_shared<T>();
            nested->setParentId(parent.id());
            nested->setArtboardId(source->id());
            file.addObject(nested);
        });
        return nested;
    }
    FakeMounted& mount(NestedArtboard& nested) { return binding_test::mountFake(nested, record); }

    std::shared_ptr<Artboard> source;
    std::shared_ptr<FakeMounted::Record> record = std::make_shared<FakeMounted::Record>();
};

TEST_F(NestedPlacementTest, TheLeafFitsAndAlignsItsContentIntoTheLayoutBox) {
    std::shared_ptr<LayoutComponent> layout;
    file.batchSync([&] {
        layout = addNode<LayoutComponent>(*artboard);
        layout->setWidth(200);
        layout->setHeight(200);
    });
    auto leaf = addNested<NestedArtboardLeaf>(*layout);
    mount(*leaf);  // content 100 x 50
    struct Case {
        int64_t fit;
        double alignX;
        double alignY;
        native::Mat2D expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, {2, 0, 0, 4, 0, 0}},      // fill
        {1, 0, 0, {2, 0, 0, 2, 0, 50}},     // contain, centred
        {1, -1, -1, {2, 0, 0, 2, 0, 0}},    // contain, top left
        {2, 0, 0, {4, 0, 0, 4, -100, 0}},   // cover
        {5, 1, 1, {1, 0, 0, 1, 100, 150}},  // none, bottom right
        {6, 0, 0, {1, 0, 0, 1, 50, 75}},    // scale down never grows
        {7, 1, 1, {1, 0, 0, 1, 0, 0}},      // layout: identity
        {9, 0, 0, {2, 0, 0, 4, 0, 0}},      // past the list: fill
    };
    for (const auto& c : cases) {
        leaf->fitBind(c.fit);
        leaf->setAlignmentX(c.alignX);
        leaf->setAlignmentY(c.alignY);
        leaf->worldTransform() = native::Mat2D();
        leaf->updateMountedTransform();
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(leaf->alignmentTransform()[i], c.expected[i], 1e-9) << c.fit << " " << i;
            EXPECT_NEAR(record->transform[i], c.expected[i], 1e-9) << c.fit << " " << i;
        }
    }
}

TEST_F(NestedPlacementTest, WithoutALayoutTheLeafFitsIntoItsMountedSize) {
    std::shared_ptr<Node> group;
    file.batchSync([&] { group = addNode<Node>(*artboard); });
    auto leaf = addNested<NestedArtboardLeaf>(*group);
    auto& mounted = mount(*leaf);
    leaf->fitBind(2);
    leaf->worldTransform() = native::Mat2D();
    leaf->updateMountedTransform();
    EXPECT_DOUBLE_EQ(leaf->alignmentTransform()[0], 1);
    // An empty content gives the identity.
    mounted.contentBounds = native::AABB(0, 0, 0, 10);
    leaf->worldTransform() = native::Mat2D::fromTranslate(5, 5);
    leaf->updateMountedTransform();
    EXPECT_DOUBLE_EQ(leaf->alignmentTransform()[4], 0);
    EXPECT_DOUBLE_EQ(record->transform[4], 5);
}

TEST_F(NestedPlacementTest, LocalTransformForWorldUndoesTheAlignment) {
    std::shared_ptr<LayoutComponent> layout;
    file.batchSync([&] {
        layout = addNode<LayoutComponent>(*artboard);
        layout->setWidth(200);
        layout->setHeight(100);
    });
    auto leaf = addNested<NestedArtboardLeaf>(*layout);
    mount(*leaf);
    leaf->worldTransform() = native::Mat2D();
    leaf->updateMountedTransform();  // fill: scale 2
    const auto local =
        leaf->localTransformForWorld(native::Mat2D::fromScale(2, 2), native::Mat2D());
    EXPECT_DOUBLE_EQ(local[0], 1);
    EXPECT_DOUBLE_EQ(local[3], 1);
}

TEST_F(NestedPlacementTest, MeasureScalesTheContentBox) {
    auto nested = addNested(*artboard);
    file.batchSync([&] { nested->setScaleX(2); });
    // Unmounted: the source artboard's size.
    EXPECT_EQ(nested->measure(7, 9), (native::Vec2D{200, 50}));
    auto& mounted = mount(*nested);
    mounted.contentBounds = native::AABB(0, 0, 30, 20);
    EXPECT_EQ(nested->measure(7, 9), (native::Vec2D{60, 20}));
    auto orphan = std::make_shared<NestedArtboard>();
    EXPECT_EQ(orphan->measure(7, 9), (native::Vec2D{7, 9}));
}

TEST_F(NestedPlacementTest, AnOriginOverrideReachesTheMountedArtboardUntilRemoved) {
    auto nested = addNested(*artboard);
    file.batchSync([&] {
        source->setOriginX(0.5);
        source->setOriginY(0.5);
    });
    mount(*nested);
    EXPECT_FALSE(record->origin.has_value());
    EXPECT_EQ(ComponentOrigin::originOf(*nested), (native::Vec2D{0.5, 0.5}));

    ComponentOrigin& origin = ComponentOrigin::ensureNested(*nested);
    EXPECT_EQ(nested->originOverride(), &origin);
    EXPECT_EQ(&ComponentOrigin::ensureNested(*nested), &origin);
    EXPECT_EQ(record->origin, (native::Vec2D{0.5, 0.5}));
    // Animated and bound values reach it too.
    origin.originXBind(1.0);
    EXPECT_EQ(record->origin, (native::Vec2D{1, 0.5}));

    // An origin that is not the current override unregisters nothing.
    ComponentOrigin stranger;
    nested->unregisterOriginOverride(stranger);
    EXPECT_EQ(nested->originOverride(), &origin);

    file.batchSync([&] { origin.remove(); });
    EXPECT_EQ(nested->originOverride(), nullptr);
    EXPECT_FALSE(record->origin.has_value());
    EXPECT_EQ(ComponentOrigin::originOf(*nested), (native::Vec2D{0.5, 0.5}));
}

TEST_F(NestedPlacementTest, LayoutOriginsAreMadeOnlyForLayoutsThatAreNotArtboards) {
    EXPECT_EQ(ComponentOrigin::ensure(*artboard), nullptr);
    EXPECT_EQ(artboard->children().length(), 0u);
    std::shared_ptr<LayoutComponent> layout;
    file.batchSync([&] { layout = addNode<LayoutComponent>(*artboard); });
    ComponentOrigin* origin = ComponentOrigin::ensure(*layout);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->originX(), 0);
    EXPECT_EQ(ComponentOrigin::ensure(*layout), origin);
}

}  // namespace
}  // namespace kavo::model
