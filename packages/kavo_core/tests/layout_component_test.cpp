// Layout components laid out by the native engine through the artboard's
// layout pass: style to native settings, grids and stacks, computed boxes
// becoming transforms, measuring, and the clip export rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime/export_scope.hpp"
#include "core/snapshot/coop_file.hpp"
#include "document_test_support.hpp"
#include "layout_test_support.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_native/layout/layout_bindings.hpp"

namespace kavo::model {
namespace {

using native::LayoutFlexDirection;
using native::LayoutMeasureMode;
using native::LayoutUnit;

using layout_test::StyleSetup;

// Content a hugging layout measures: a fixed answer, or a throw.
class SizedLeaf : public Node, public IntrinsicallySizeable {
public:
    native::LayoutSize answer{};
    bool throws = false;
    std::vector<LayoutMeasureMode> widthModes;

    native::LayoutSize measureLayout(double, LayoutMeasureMode widthMode, double,
                                     LayoutMeasureMode) override {
        widthModes.push_back(widthMode);
        if (throws) throw std::runtime_error("measure failed");
        return answer;
    }
};

class LayoutComponentTest : public ::testing::Test, public layout_test::LayoutDocumentFixture {
protected:
    void SetUp() override {
        if (artboard->layoutNode() == nullptr) GTEST_SKIP() << "no native layout engine";
        root = addStyle(*artboard, [](LayoutComponentStyle&) {});
        artboard->setWidth(200);
        artboard->setHeight(100);
    }

    void layOut() { artboard->advance(0); }

    LayoutComponentStyle* root = nullptr;
};

std::vector<double> box(const LayoutComponent& layout) {
    return {layout.layoutX(), layout.layoutY(), layout.layoutWidth(), layout.layoutHeight()};
}

// ---- Alignment ----

TEST(LayoutAlignmentTest, NineBoxesAndSpaceBetweenMapToCrossAndMain) {
    using A = LayoutAlignmentType;
    using C = LayoutCrossAlign;
    using M = LayoutMainDistribute;
    struct Case {
        A alignment;
        C rowCross;
        M rowMain;
        C columnCross;
        M columnMain;
    };
    const Case cases[] = {
        {A::topLeft, C::start, M::start, C::start, M::start},
        {A::topCenter, C::start, M::center, C::center, M::start},
        {A::topRight, C::start, M::end, C::end, M::start},
        {A::centerLeft, C::center, M::start, C::start, M::center},
        {A::center, C::center, M::center, C::center, M::center},
        {A::centerRight, C::center, M::end, C::end, M::center},
        {A::bottomLeft, C::end, M::start, C::start, M::end},
        {A::bottomCenter, C::end, M::center, C::center, M::end},
        {A::bottomRight, C::end, M::end, C::end, M::end},
        {A::spaceBetweenStart, C::start, M::spaceBetween, C::start, M::spaceBetween},
        {A::spaceBetweenCenter, C::center, M::spaceBetween, C::center, M::spaceBetween},
        {A::spaceBetweenEnd, C::end, M::spaceBetween, C::end, M::spaceBetween},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        const auto row = containerAlignment(c.alignment, true);
        const auto column = containerAlignment(c.alignment, false);
        EXPECT_EQ(row.first, c.rowCross);
        EXPECT_EQ(row.second, c.rowMain);
        EXPECT_EQ(column.first, c.columnCross);
        EXPECT_EQ(column.second, c.columnMain);
    }
}

TEST_F(LayoutComponentTest, AlignmentPlacesAChildInRowsColumnsAndStacks) {
    using A = LayoutAlignmentType;
    struct Case {
        LayoutType type;
        LayoutFlexDirection direction;
        A alignment;
        double x, y;
    };
    // A 20 x 10 child in a 200 x 100 root.
    const Case cases[] = {
        {LayoutType::flex, LayoutFlexDirection::row, A::topLeft, 0, 0},
        {LayoutType::flex, LayoutFlexDirection::row, A::topRight, 180, 0},
        {LayoutType::flex, LayoutFlexDirection::column, A::topRight, 180, 0},
        {LayoutType::flex, LayoutFlexDirection::row, A::center, 90, 45},
        {LayoutType::flex, LayoutFlexDirection::column, A::bottomCenter, 90, 90},
        {LayoutType::flex, LayoutFlexDirection::row, A::spaceBetweenEnd, 0, 90},
        {LayoutType::stack, LayoutFlexDirection::row, A::bottomCenter, 90, 90},
        {LayoutType::stack, LayoutFlexDirection::row, A::spaceBetweenEnd, 180, 0},
        {LayoutType::stack, LayoutFlexDirection::column, A::centerRight, 180, 45},
    };
    auto child = addLayout(*artboard, 20, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + "/" +
                     std::to_string(static_cast<int>(c.direction)) + "/" +
                     std::to_string(static_cast<int>(c.alignment)));
        file.batchSync([&] {
            root->setLayoutType(c.type);
            root->setFlexDirection(c.direction);
            root->setAlignmentType(c.alignment);
        });
        layOut();
        EXPECT_EQ(box(*child), (std::vector<double>{c.x, c.y, 20, 10}));
    }
}

// ---- Sizing, units and edges ----

TEST_F(LayoutComponentTest, FillSharesTheMainAxisByFractionAndStretchesAcrossIt) {
    auto fixed = addLayout(*artboard, 40, 10);
    auto wide = addLayout(*artboard, 0, 0, [](LayoutComponentStyle& s) {
        s.setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::fill));
        s.setLayoutHeightScaleType(static_cast<int64_t>(ScaleType::fill));
    });
    auto narrow = addLayout(*artboard, 0, 10, [](LayoutComponentStyle& s) {
        s.setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::fill));
    });
    file.batchSync([&] { wide->setFractionalWidth(3); });
    layOut();
    EXPECT_EQ(box(*fixed), (std::vector<double>{0, 0, 40, 10}));
    EXPECT_EQ(box(*wide), (std::vector<double>{40, 0, 120, 100}));
    EXPECT_EQ(box(*narrow), (std::vector<double>{160, 0, 40, 10}));

    // In a column the fill height takes the free height, the fill width stretches.
    file.batchSync([&] { root->setFlexDirection(LayoutFlexDirection::column); });
    layOut();
    EXPECT_EQ(box(*wide), (std::vector<double>{0, 10, 200, 80}));
    EXPECT_EQ(box(*narrow), (std::vector<double>{0, 90, 200, 10}));
}

TEST_F(LayoutComponentTest, UnitsEdgesAndDirectionReachTheNativeStyle) {
    struct Case {
        std::string name;
        StyleSetup root;
        StyleSetup child;
        std::vector<double> box;
    };
    const Case cases[] = {
        {"padding left in ltr",
         [](LayoutComponentStyle& s) { s.setPaddingLeft(10); s.setPaddingLeftUnitsValue(1); },
         {}, {10, 0, 20, 10}},
        {"padding left is the end edge in rtl",
         [](LayoutComponentStyle& s) {
             s.setPaddingLeft(10);
             s.setPaddingLeftUnitsValue(1);
             s.setDirectionValue(static_cast<int64_t>(native::LayoutDirection::rtl));
         },
         {}, {170, 0, 20, 10}},
        {"percent width",
         {},
         [](LayoutComponentStyle& s) { s.setWidthUnits(LayoutUnit::percent); },
         {0, 0, 40, 10}},
        {"margin in points",
         {},
         [](LayoutComponentStyle& s) {
             s.setMarginTop(7);
             s.setMarginTopUnitsValue(1);
         },
         {0, 7, 20, 10}},
        {"absolute with insets",
         {},
         [](LayoutComponentStyle& s) {
             s.makeAbsolute();
             s.setPositionRight(5);
             s.setPositionRightUnitsValue(1);
             s.setPositionBottom(10);
             s.setPositionBottomUnitsValue(2);
         },
         {175, 80, 20, 10}},
        {"minimum width",
         {},
         [](LayoutComponentStyle& s) {
             s.setMinWidth(50);
             s.setMinWidthUnits(LayoutUnit::point);
         },
         {0, 0, 50, 10}},
        {"display none",
         {},
         [](LayoutComponentStyle& s) {
             s.setDisplayValue(static_cast<int64_t>(native::LayoutDisplay::none));
         },
         {0, 0, 0, 0}},
        {"out-of-range layout type reads as flex",
         [](LayoutComponentStyle& s) { s.setLayoutTypeValue(9); },
         {}, {0, 0, 20, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = addLayout(*artboard, 20, 10, c.child);
        if (c.root) file.batchSync([&] { c.root(*root); });
        layOut();
        EXPECT_EQ(box(*child), c.box);
        file.batchSync([&] {
            file.removeObject(*child);
            root->setPaddingLeft(0);
            root->setDirectionValue(0);
            root->setLayoutTypeValue(0);
        });
    }
}

TEST_F(LayoutComponentTest, ForcedSizesAreNonNegativePoints) {
    auto child = addLayout(*artboard, 20, 10);
    child->setForcedWidth(-5);
    child->setForcedHeight(33);
    layOut();
    EXPECT_EQ(box(*child), (std::vector<double>{0, 0, 0, 33}));
    child->setForcedWidth(std::nullopt);
    layOut();
    EXPECT_EQ(child->layoutWidth(), 20);
}

// ---- Grid and stack ----

TEST_F(LayoutComponentTest, GridTracksAndPlacementsGiveHandComputedLines) {
    file.batchSync([&] {
        root->setLayoutType(LayoutType::grid);
        root->setGapHorizontal(10);
        root->setGapHorizontalUnitsValue(1);
    });
    // Columns: 50 points, then 1fr and 1fr of the 200 - 50 - 20 gaps left.
    // Rows: 30 points, then automatic rows of 20.
    const auto addTrack = [&](GridTrackCollection collection, GridTrackSizeType type,
                              double value) {
        file.batchSync([&] {
            auto track = addNode<GridTrack>(*artboard);
            track->setCollection(static_cast<int64_t>(collection));
            track->setTrackType(static_cast<int64_t>(type));
            track->setTrackValue(value);
        });
    };
    addTrack(GridTrackCollection::templateColumns, GridTrackSizeType::points, 50);
    addTrack(GridTrackCollection::templateColumns, GridTrackSizeType::fr, 1);
    addTrack(GridTrackCollection::templateColumns, GridTrackSizeType::fr, 1);
    addTrack(GridTrackCollection::templateRows, GridTrackSizeType::points, 30);
    addTrack(GridTrackCollection::autoRows, GridTrackSizeType::points, 20);

    const auto placed = [&](int64_t column, int64_t row, int64_t columnSpan) {
        auto item = addLayout(*artboard, 10, 10, [](LayoutComponentStyle& s) {
            s.setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::fill));
        });
        file.batchSync([&] {
            auto placement = addNode<GridItemPlacement>(*item);
            placement->setGridColumn(column);
            placement->setGridRow(row);
            placement->setGridColumnSpan(static_cast<uint64_t>(columnSpan));
        });
        return item;
    };
    auto second = placed(2, 1, 1);
    auto last = placed(-1, 2, 1);
    auto spanning = placed(1, 3, 2);
    layOut();
    EXPECT_EQ(box(*second), (std::vector<double>{60, 0, 65, 10}));
    EXPECT_EQ(box(*last), (std::vector<double>{135, 30, 65, 10}));
    EXPECT_EQ(box(*spanning), (std::vector<double>{0, 50, 125, 10}));

    auto* node = artboard->layoutNode();
    EXPECT_EQ(node->gridColumnLineOffsets(), (std::vector<float>{0, 60, 135, 200}))
        << "a line's offset is where its track starts, past the gap";
    EXPECT_EQ(node->gridRowLineOffsets(), (std::vector<float>{0, 30, 50, 70}));
    EXPECT_EQ(node->gridColumnGap(), 10);
}

TEST(GridSyncTest, StartLinesCountFromTheEndForNegativeCells) {
    using native::LayoutGridLineType;
    EXPECT_EQ(gridStartLine(0).type, LayoutGridLineType::auto_);
    EXPECT_EQ(gridStartLine(3).value, 3);
    EXPECT_EQ(gridStartLine(-1).value, -2);
    EXPECT_EQ(gridStartLine(-1).type, LayoutGridLineType::lineIndex);
    // Far outside any grid: still an int, the engine clamps further.
    EXPECT_EQ(gridStartLine(int64_t{1} << 40).value, 1 << 20);
}

TEST_F(LayoutComponentTest, StackItemsShareTheOneCell) {
    file.batchSync([&] { root->setLayoutType(LayoutType::stack); });
    auto a = addLayout(*artboard, 30, 30);
    auto b = addLayout(*artboard, 10, 10);
    layOut();
    EXPECT_EQ(box(*a), (std::vector<double>{0, 0, 30, 30}));
    EXPECT_EQ(box(*b), (std::vector<double>{0, 0, 10, 10}));
}

// ---- Providers ----

TEST_F(LayoutComponentTest, ProvidersComeThroughGroupsAndOnlyTheActiveSoloChild) {
    std::shared_ptr<spine_test::HookNode> group;
    std::shared_ptr<Solo> solo;
    file.batchSync([&] {
        group = addNode(*artboard);
        solo = addNode<Solo>(*artboard);
    });
    auto inGroup = addLayout(*group, 10, 10);
    auto first = addLayout(*solo, 20, 10);
    auto second = addLayout(*solo, 30, 10);
    file.batchSync([&] { solo->setActiveComponent(second.get()); });
    artboard->syncLayoutChildren();
    std::vector<Component*> found;
    artboard->forEachLayoutProvider(
        [&](Component& component, LayoutNodeProvider&) { found.push_back(&component); });
    EXPECT_EQ(found, (std::vector<Component*>{inGroup.get(), second.get()}));
    EXPECT_FALSE(artboard->isLeaf());
    EXPECT_TRUE(inGroup->isLeaf());
    layOut();
    EXPECT_EQ(inGroup->layoutX(), 0);
    EXPECT_EQ(second->layoutX(), 10);
}

TEST_F(LayoutComponentTest, HiddenLayoutCollapsesWhatIsAddedEvenWhenItsParentExpands) {
    auto outer = addLayout(*artboard, 100, 50);
    auto hidden = addLayout(*outer, 50, 50, [](LayoutComponentStyle& s) {
        s.setDisplayValue(static_cast<int64_t>(native::LayoutDisplay::none));
    });
    ASSERT_TRUE(hidden->isLayoutCollapsed());
    ASSERT_FALSE(hidden->isCollapsed());
    std::shared_ptr<spine_test::HookNode> leaf, below;
    file.batchSync([&] {
        leaf = addNode(*hidden, "leaf");
        below = addNode(*leaf, "below");
    });
    auto nested = addLayout(*hidden, 10, 10);
    const std::vector<Component*> inside{leaf.get(), below.get(), nested.get()};
    for (const auto* each : inside) EXPECT_TRUE(each->isCollapsed()) << each->name();

    // The walk from an ancestor hands the hidden layout its own say.
    outer->propagateCollapse(true);
    EXPECT_TRUE(hidden->isCollapsed());
    outer->propagateCollapse(false);
    EXPECT_FALSE(hidden->isCollapsed());
    for (const auto* each : inside) EXPECT_TRUE(each->isCollapsed()) << each->name();

    file.batchSync([&] {
        hidden->style()->setDisplayValue(static_cast<int64_t>(native::LayoutDisplay::flex));
    });
    for (const auto* each : inside) EXPECT_FALSE(each->isCollapsed()) << each->name();
    std::shared_ptr<spine_test::HookNode> shown;
    file.batchSync([&] { shown = addNode(*hidden, "shown"); });
    EXPECT_FALSE(shown->isCollapsed());
}

// ---- Boxes and transforms ----

TEST_F(LayoutComponentTest, ComputedBoxesBecomeWorldTransformsOnlyWhenTheyChange) {
    file.batchSync([&] {
        artboard->setOriginX(0.5);
        artboard->setOriginY(0.5);
    });
    auto outer = addLayout(*artboard, 100, 50, [](LayoutComponentStyle& s) {
        s.setPaddingLeft(5);
        s.setPaddingLeftUnitsValue(1);
    });
    auto inner = addLayout(*outer, 10, 10);
    layOut();
    // Under the artboard its origin is taken off: -100, -50.
    EXPECT_EQ(outer->worldTransform()[4], -100);
    EXPECT_EQ(outer->worldTransform()[5], -50);
    EXPECT_EQ(inner->worldTransform()[4], -95);

    // Another pass with nothing changed leaves the boxes and transforms alone.
    inner->setDirtDirectly(0);
    outer->markLayoutNodeDirty();
    layOut();
    EXPECT_EQ(inner->dirt() & ComponentDirt::worldTransform, 0);

    // A moved box moves the child.
    file.batchSync([&] { outer->style()->setPaddingLeft(15); });
    layOut();
    EXPECT_EQ(inner->worldTransform()[4], -85);
    EXPECT_EQ(inner->layoutBounds().minX(), 15);
}

// ---- Measuring ----

TEST_F(LayoutComponentTest, HuggingLeafIsSizedByItsContent) {
    auto hug = addLayout(*artboard, 0, 0);
    // The bound layout turns a hugging scale type into an intrinsic size.
    file.batchSync([&] {
        hug->style()->setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::hug));
        hug->style()->setLayoutHeightScaleType(static_cast<int64_t>(ScaleType::hug));
    });
    std::shared_ptr<SizedLeaf> leaf, other;
    file.batchSync([&] {
        leaf = addNode<SizedLeaf>(*hug);
        other = addNode<SizedLeaf>(*hug);
    });
    leaf->answer = {40, 5};
    other->answer = {10, 25};
    hug->markLayoutNodeDirty();
    layOut();
    EXPECT_TRUE(hug->style()->intrinsicallySizedValue());
    EXPECT_EQ(box(*hug), (std::vector<double>{0, 0, 40, 25}));

    // A throwing measure answers 0 x 0 and does not unwind through the engine.
    leaf->throws = true;
    other->answer = {0, 0};
    hug->markLayoutNodeDirty();
    EXPECT_NO_THROW(layOut());
    EXPECT_EQ(box(*hug), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(LayoutComponentTest, HugUnboundedMeasuresAtMostAsUnbounded) {
    for (const bool unbounded : {false, true}) {
        SCOPED_TRACE(unbounded);
        auto hug = addLayout(*artboard, 0, 0, [&](LayoutComponentStyle& s) {
            s.setLayoutWidthScaleType(static_cast<int64_t>(ScaleType::hug));
            s.setHugUnbounded(unbounded);
        });
        std::shared_ptr<SizedLeaf> leaf;
        file.batchSync([&] { leaf = addNode<SizedLeaf>(*hug); });
        leaf->widthModes.clear();
        hug->measure(100, LayoutMeasureMode::atMost, 100, LayoutMeasureMode::exactly);
        ASSERT_EQ(leaf->widthModes.size(), 1u);
        EXPECT_EQ(leaf->widthModes[0],
                  unbounded ? LayoutMeasureMode::undefined : LayoutMeasureMode::atMost);
    }
}

// ---- Style lifetime ----

TEST_F(LayoutComponentTest, RemovedStyleStopsApplyingAndNotifying) {
    auto child = addLayout(*artboard, 20, 10, [](LayoutComponentStyle& s) {
        s.setMarginLeft(30);
        s.setMarginLeftUnitsValue(1);
    });
    layOut();
    EXPECT_EQ(child->layoutX(), 30);
    auto* style = child->style();
    file.batchSync([&] { file.removeObject(*style); });
    EXPECT_NO_THROW(layOut());
    // Whatever the native style last received stays; nothing reads the old style.
    EXPECT_NO_THROW(child->syncStyle());
    spine_test::expectEditsStillRecorded(file);
}

// ---- Export ----

TEST_F(LayoutComponentTest, PlainLayoutWritesClipOnlyWhenItClips) {
    auto child = addLayout(*artboard, 20, 10);
    const core::ExportScope plain;
    const core::ExportScope all({.exportAll = true});
    const auto backupHasClip = [](const Component& c) {
        core::CoopFileObject record;
        c.writeBackupProperties(record);
        return record.properties.contains(LayoutComponent::clipPropertyKey);
    };
    EXPECT_TRUE(child->exports(LayoutComponent::clipPropertyKey, plain));
    EXPECT_FALSE(backupHasClip(*child));
    file.batchSync([&] { child->setClip(false); });
    EXPECT_FALSE(child->exports(LayoutComponent::clipPropertyKey, plain));
    EXPECT_TRUE(child->exports(LayoutComponent::clipPropertyKey, all));
    EXPECT_TRUE(backupHasClip(*child));
    // The artboard keeps the generated rule.
    file.batchSync([&] { artboard->setClip(false); });
    EXPECT_TRUE(artboard->exports(LayoutComponent::clipPropertyKey, plain));
}

}  // namespace
}  // namespace kavo::model
