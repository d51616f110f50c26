// The layout engine through its C interface: style settings as they reach the
// computed boxes, gaps, grid tracks and placements, measuring, and the tree
// operations the engine itself would abort on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

namespace {

enum : int32_t { kUndefined = 0, kPoint = 1, kPercent = 2, kAuto = 3 };
enum : int32_t { kColumn = 0, kColumnReverse = 1, kRow = 2, kRowReverse = 3 };
enum : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3, kStart = 4, kEnd = 5 };
enum : int32_t { kWidth = 0, kHeight = 1 };
// Track types and line types.
enum : int32_t { kTrackAuto = 0, kTrackPoints = 1, kTrackPercent = 2, kTrackFr = 3 };
enum : int32_t { kLineAuto = 0, kLineIndex = 1, kLineSpan = 2 };

// A node with its own style; both released with the test object.
struct TestNode {
    KavoLayoutNode* node = makeYogaNode();
    KavoLayoutStyle* style = makeYogaStyle();
    TestNode() = default;
    TestNode(const TestNode&) = delete;
    ~TestNode() {
        disposeYogaNode(node);
        disposeYogaStyle(style);
    }
    TestNode& size(float w, float h) {
        yogaStyleSetDimension(style, kWidth, w, kPoint);
        yogaStyleSetDimension(style, kHeight, h, kPoint);
        return apply();
    }
    TestNode& apply() {
        yogaNodeSetStyle(node, style);
        return *this;
    }
    KavoYGLayout box() const { return yogaNodeGetLayout(node); }
    std::vector<float> lines(bool row) const {
        std::vector<float> out(row ? yogaNodeGetGridRowLineCount(node)
                                   : yogaNodeGetGridColumnLineCount(node));
        yogaNodeCopyGridLineOffsets(node, row, out.data(), static_cast<uint32_t>(out.size()));
        return out;
    }
};

void layoutRoot(TestNode& root, int32_t direction = 1) {
    yogaNodeCalculateLayout(root.node, NAN, NAN, direction);
}

struct JustifyCase {
    int32_t flexDirection;
    int32_t justify;
    float left;
};

TEST(LayoutEngine, JustifyMembersMapToPositions) {
    // flexStart, center, flexEnd, spaceBetween, spaceAround, spaceEvenly, auto,
    // stretch, start, end: a 20-wide child in a 100-wide row.
    const JustifyCase cases[] = {
        {kRow, 0, 0},        {kRow, 1, 40},        {kRow, 2, 80},        {kRow, 6, 0},
        {kRow, 7, 0},        {kRow, 8, 0},         {kRow, 9, 80},        {kRowReverse, 0, 80},
        {kRowReverse, 2, 0}, {kRowReverse, 8, 0},  {kRowReverse, 9, 80}, {kRow, 4, 40},
        {kRow, 5, 40},
    };
    for (const auto& c : cases) {
        TestNode root, child;
        yogaStyleSetFlexDirection(root.style, c.flexDirection);
        yogaStyleSetJustifyContent(root.style, c.justify);
        root.size(100, 50);
        child.size(20, 20);
        yogaNodeInsertChild(root.node, child.node, 0);
        layoutRoot(root);
        EXPECT_FLOAT_EQ(child.box().a, c.left)
            << "direction " << c.flexDirection << " justify " << c.justify;
    }
}

struct AlignCase {
    int32_t align;
    int32_t wrap;
    float top;
    float height;
};

TEST(LayoutEngine, AlignMembersMapToCrossPositions) {
    // auto, flexStart, center, flexEnd, stretch, ..., start (8), end (9).
    const AlignCase cases[] = {
        {1, 0, 0, 20}, {2, 0, 40, 20}, {3, 0, 80, 20}, {4, 0, 0, 100},
        {8, 0, 0, 20}, {9, 0, 80, 20},
        // Wrapping in reverse puts the cross start at the bottom; start and
        // end stay top and bottom.
        {1, 2, 80, 20}, {8, 2, 0, 20}, {9, 2, 80, 20},
    };
    for (const auto& c : cases) {
        TestNode root, child;
        yogaStyleSetFlexDirection(root.style, kRow);
        yogaStyleSetFlexWrap(root.style, c.wrap);
        yogaStyleSetAlignItems(root.style, c.align);
        root.size(100, 100);
        yogaStyleSetDimension(child.style, kWidth, 20, kPoint);
        if (c.align != 4) yogaStyleSetDimension(child.style, kHeight, 20, kPoint);
        child.apply();
        yogaNodeInsertChild(root.node, child.node, 0);
        layoutRoot(root);
        EXPECT_FLOAT_EQ(child.box().b, c.top) << "align " << c.align;
        EXPECT_FLOAT_EQ(child.box().d, c.height) << "align " << c.align;
    }
}

struct UnitCase {
    int32_t unit;
    float value;
    float width;
};

TEST(LayoutEngine, UnitsOfALength) {
    // Points, percent of the parent, auto and undefined (both: stretched in
    // the parent's column).
    const UnitCase cases[] = {
        {kPoint, 30, 30}, {kPercent, 25, 50}, {kAuto, NAN, 200}, {kUndefined, 0, 200}};
    for (const auto& c : cases) {
        TestNode root, child;
        root.size(200, 100);
        yogaStyleSetDimension(child.style, kWidth, c.value, c.unit);
        child.apply();
        yogaNodeInsertChild(root.node, child.node, 0);
        layoutRoot(root);
        EXPECT_FLOAT_EQ(child.box().c, c.width) << "unit " << c.unit;
    }
}

TEST(LayoutEngine, StartAndEndEdgesFollowTheDirection) {
    for (int32_t direction : {1, 2}) {
        TestNode root, child;
        yogaStyleSetFlexDirection(root.style, kRow);
        yogaStyleSetPadding(root.style, kStart, 5, kPoint);
        root.size(100, 50);
        yogaStyleSetMargin(child.style, kStart, 10, kPoint);
        child.size(20, 20);
        yogaNodeInsertChild(root.node, child.node, 0);
        layoutRoot(root, direction);
        const KavoYGLayout padding = yogaNodeGetPadding(root.node);
        if (direction == 1) {
            EXPECT_FLOAT_EQ(child.box().a, 15);
            EXPECT_FLOAT_EQ(padding.a, 5);
        } else {
            EXPECT_FLOAT_EQ(child.box().a, 100 - 5 - 10 - 20);
            EXPECT_FLOAT_EQ(padding.c, 5);
        }
    }
}

TEST(LayoutEngine, StaticNodesIgnoreInsets) {
    for (int32_t position : {0, 1}) {
        TestNode root, child;
        root.size(100, 100);
        yogaStyleSetPositionType(child.style, position);
        yogaStyleSetPosition(child.style, kLeft, 7, kPoint);
        child.size(10, 10);
        yogaNodeInsertChild(root.node, child.node, 0);
        layoutRoot(root);
        EXPECT_FLOAT_EQ(child.box().a, position == 0 ? 0 : 7);
    }
}

struct GapCase {
    int32_t flexDirection;
    std::vector<float> offsets;  // left for rows, top for columns
};

TEST(LayoutEngine, GapsSitBetweenInFlowChildrenOnly) {
    const GapCase cases[] = {
        {kRow, {0, 15, 30}},
        {kRowReverse, {90, 75, 60}},
        {kColumn, {0, 13, 26}},
        {kColumnReverse, {90, 77, 64}},
    };
    for (const auto& c : cases) {
        TestNode root, a, b, hidden, d;
        yogaStyleSetFlexDirection(root.style, c.flexDirection);
        yogaStyleSetGap(root.style, 0, 5, kPoint);  // between columns
        yogaStyleSetGap(root.style, 1, 3, kPoint);  // between rows
        root.size(100, 100);
        for (TestNode* n : {&a, &b, &d}) n->size(10, 10);
        yogaStyleSetDisplay(hidden.style, 1);
        hidden.size(10, 10);
        yogaNodeInsertChild(root.node, a.node, 0);
        yogaNodeInsertChild(root.node, b.node, 1);
        yogaNodeInsertChild(root.node, hidden.node, 2);
        yogaNodeInsertChild(root.node, d.node, 3);
        layoutRoot(root);
        const bool row = c.flexDirection >= kRow;
        std::vector<float> got;
        for (TestNode* n : {&a, &b, &d}) got.push_back(row ? n->box().a : n->box().b);
        EXPECT_EQ(got, c.offsets) << "direction " << c.flexDirection;
        // A removed child takes no gap of its old parent with it.
        yogaNodeRemoveChild(root.node, d.node);
        layoutRoot(d);
        EXPECT_FLOAT_EQ(row ? d.box().c : d.box().d, 10);
    }
}

struct WrapGapCase {
    const char* what;
    int32_t flexDirection;
    float width, height;  // NaN: hugging
    KavoYGLayout gaps;    // column gap, its unit, row gap, its unit
    int32_t alignContent;
    std::vector<std::pair<float, float>> positions;
};

// Wrapping lines: items a gap apart within a line, lines a gap apart, and
// the last item of a line takes no gap with it when the line breaks.
TEST(LayoutEngine, WrappedLinesTakeBothGaps) {
    const WrapGapCase cases[] = {
        {"row", kRow, 100, NAN, {10, kPoint, 5, kPoint}, 1, {{0, 0}, {55, 0}, {0, 15}}},
        {"column", kColumn, NAN, 100, {5, kPoint, 10, kPoint}, 1, {{0, 0}, {0, 55}, {15, 0}}},
        {"percent of the width; the hugging height has none",
         kRow, 100, NAN, {10, kPercent, 50, kPercent}, 1, {{0, 0}, {55, 0}, {0, 10}}},
        {"percent of both", kRow, 100, 40, {10, kPercent, 50, kPercent}, 1,
         {{0, 0}, {55, 0}, {0, 30}}},
        {"lines centred with their gap", kRow, 100, 101, {10, kPoint, 5, kPoint}, 2,
         {{0, 38}, {55, 38}, {0, 53}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestNode root, a, b, d;
        yogaStyleSetFlexDirection(root.style, c.flexDirection);
        yogaStyleSetFlexWrap(root.style, 1);
        yogaStyleSetAlignItems(root.style, 1);
        yogaStyleSetAlignContent(root.style, c.alignContent);
        yogaStyleSetGap(root.style, 0, c.gaps.a, static_cast<int32_t>(c.gaps.b));
        yogaStyleSetGap(root.style, 1, c.gaps.c, static_cast<int32_t>(c.gaps.d));
        if (!std::isnan(c.width)) yogaStyleSetDimension(root.style, kWidth, c.width, kPoint);
        if (!std::isnan(c.height)) yogaStyleSetDimension(root.style, kHeight, c.height, kPoint);
        root.apply();
        const bool row = c.flexDirection == kRow;
        int32_t i = 0;
        for (TestNode* n : {&a, &b, &d}) {
            n->size(row ? 45 : 10, row ? 10 : 45);
            yogaNodeInsertChild(root.node, n->node, i++);
        }
        layoutRoot(root);
        std::vector<std::pair<float, float>> got;
        for (TestNode* n : {&a, &b, &d}) got.emplace_back(n->box().a, n->box().b);
        EXPECT_EQ(got, c.positions);
    }
}

TEST(LayoutEngine, HuggingWrapCountsItsGaps) {
    TestNode root, a, b;
    yogaStyleSetFlexDirection(root.style, kRow);
    yogaStyleSetFlexWrap(root.style, 1);
    yogaStyleSetGap(root.style, 0, 10, kPoint);
    yogaStyleSetGap(root.style, 1, 5, kPoint);
    root.apply();
    a.size(45, 10);
    b.size(45, 10);
    yogaNodeInsertChild(root.node, a.node, 0);
    yogaNodeInsertChild(root.node, b.node, 1);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(root.box().c, 100);
    EXPECT_FLOAT_EQ(root.box().d, 10);
    // Squeezed to 90 the second item breaks onto a line 5 below.
    yogaNodeCalculateLayout(root.node, 90, NAN, 1);
    EXPECT_FLOAT_EQ(b.box().b, 15);
    EXPECT_FLOAT_EQ(root.box().d, 25);
}

TEST(LayoutEngine, GridTracksGiveHandComputedLineOffsets) {
    TestNode grid;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetPadding(grid.style, kLeft, 5, kPoint);
    yogaStyleSetPadding(grid.style, kTop, 4, kPoint);
    yogaStyleSetGap(grid.style, 0, 10, kPoint);
    yogaStyleSetGap(grid.style, 1, 2, kPoint);
    // Columns: 100 points, 1fr, 2fr in 420 of content: fr shares 300.
    yogaStyleSetGridTrackCount(grid.style, 0, 3);
    yogaStyleSetGridTrack(grid.style, 0, 0, kTrackPoints, 100);
    yogaStyleSetGridTrack(grid.style, 0, 1, kTrackFr, 1);
    yogaStyleSetGridTrack(grid.style, 0, 2, kTrackFr, 2);
    // Rows: auto (content 25), 30 points, 10 percent of 200.
    yogaStyleSetGridTrackCount(grid.style, 1, 3);
    yogaStyleSetGridTrack(grid.style, 1, 0, kTrackAuto, 0);
    yogaStyleSetGridTrack(grid.style, 1, 1, kTrackPoints, 30);
    yogaStyleSetGridTrack(grid.style, 1, 2, kTrackPercent, 10);
    yogaStyleSetDimension(grid.style, kWidth, 425, kPoint);
    yogaStyleSetDimension(grid.style, kHeight, 204, kPoint);
    grid.apply();
    TestNode tall;
    tall.size(20, 25);
    yogaNodeInsertChild(grid.node, tall.node, 0);
    layoutRoot(grid);
    EXPECT_EQ(grid.lines(false), (std::vector<float>{5, 115, 225, 425}));
    EXPECT_EQ(grid.lines(true), (std::vector<float>{4, 31, 63, 83}));
    EXPECT_FLOAT_EQ(yogaNodeGetGridGap(grid.node, false), 10);
    EXPECT_FLOAT_EQ(yogaNodeGetGridGap(grid.node, true), 2);
}

struct GridContentCase {
    int32_t justifyContent;  // LayoutJustify
    int32_t alignContent;    // LayoutAlign
    std::vector<float> columns, rows;
};

// Tracks smaller than the grid: the content alignment places them, with
// the free space before and between them (fr tracks would take it all).
TEST(LayoutEngine, GridContentAlignmentHandsOutFreeSpace) {
    // Columns 40 + 10 gap + 40 + 10 + 40 = 140 in 200; rows 20 + 20 in 100.
    const GridContentCase cases[] = {
        {0, 1, {0, 50, 100, 140}, {0, 20, 40}},      // flexStart
        {1, 2, {30, 80, 130, 170}, {30, 50, 70}},    // centre
        {2, 3, {60, 110, 160, 200}, {60, 80, 100}},  // flexEnd
        {9, 9, {60, 110, 160, 200}, {60, 80, 100}},  // end
        {3, 6, {0, 80, 160, 200}, {0, 80, 100}},     // spaceBetween
        {4, 7, {10, 80, 150, 190}, {15, 65, 85}},    // spaceAround
        {5, 10, {15, 80, 145, 185}, {20, 60, 80}},   // spaceEvenly
        {7, 4, {0, 50, 100, 140}, {0, 20, 40}},      // stretch: no auto track to grow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.justifyContent << "/" << c.alignContent);
        TestNode grid, item;
        yogaStyleSetDisplay(grid.style, 2);
        yogaStyleSetGap(grid.style, 0, 10, kPoint);
        yogaStyleSetGridTrackCount(grid.style, 0, 3);
        for (uint32_t i = 0; i < 3; ++i) yogaStyleSetGridTrack(grid.style, 0, i, kTrackPoints, 40);
        yogaStyleSetGridTrackCount(grid.style, 1, 2);
        for (uint32_t i = 0; i < 2; ++i) yogaStyleSetGridTrack(grid.style, 1, i, kTrackPoints, 20);
        yogaStyleSetJustifyContent(grid.style, c.justifyContent);
        yogaStyleSetAlignContent(grid.style, c.alignContent);
        grid.size(200, 100);
        yogaStyleSetGridLine(item.style, 0, kLineIndex, 2);
        yogaStyleSetGridLine(item.style, 2, kLineIndex, 2);
        item.apply();
        yogaNodeInsertChild(grid.node, item.node, 0);
        layoutRoot(grid);
        EXPECT_EQ(grid.lines(false), c.columns);
        EXPECT_EQ(grid.lines(true), c.rows);
        // The item fills its area between the moved lines.
        EXPECT_FLOAT_EQ(item.box().a, c.columns[1]);
        EXPECT_FLOAT_EQ(item.box().b, c.rows[1]);
        EXPECT_FLOAT_EQ(item.box().c, 40);
    }
}

TEST(LayoutEngine, GridStretchGrowsAutoTracksAndFrTracksTakeTheSpace) {
    TestNode grid, item;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGap(grid.style, 0, 10, kPoint);
    yogaStyleSetGridTrackCount(grid.style, 0, 3);
    yogaStyleSetGridTrack(grid.style, 0, 0, kTrackPoints, 40);
    yogaStyleSetGridTrack(grid.style, 0, 1, kTrackAuto, 0);
    yogaStyleSetGridTrack(grid.style, 0, 2, kTrackPoints, 40);
    yogaStyleSetJustifyContent(grid.style, 7);
    grid.size(200, 100);
    yogaStyleSetGridLine(item.style, 0, kLineIndex, 2);
    item.size(20, 20);
    yogaNodeInsertChild(grid.node, item.node, 0);
    layoutRoot(grid);
    // The auto column of 20 takes the 80 left over.
    EXPECT_EQ(grid.lines(false), (std::vector<float>{0, 50, 160, 200}));
    // With an fr column the space is the track's, whatever the alignment.
    yogaStyleSetGridTrack(grid.style, 0, 1, kTrackFr, 1);
    yogaStyleSetJustifyContent(grid.style, 1);
    grid.apply();
    layoutRoot(grid);
    EXPECT_EQ(grid.lines(false), (std::vector<float>{0, 50, 160, 200}));
}

TEST(LayoutEngine, GridPercentGapsShareTheKnownSizeOnly) {
    TestNode grid, a, b;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGap(grid.style, 0, 10, kPercent);
    yogaStyleSetGap(grid.style, 1, 50, kPercent);
    yogaStyleSetGridTrackCount(grid.style, 0, 2);
    yogaStyleSetGridTrack(grid.style, 0, 0, kTrackFr, 1);
    yogaStyleSetGridTrack(grid.style, 0, 1, kTrackFr, 1);
    yogaStyleSetDimension(grid.style, kWidth, 200, kPoint);
    grid.apply();
    a.size(10, 10);
    b.size(10, 10);
    yogaNodeInsertChild(grid.node, a.node, 0);
    yogaNodeInsertChild(grid.node, b.node, 1);
    yogaStyleSetGridLine(b.style, 2, kLineIndex, 2);
    b.apply();
    layoutRoot(grid);
    // 10 percent of 200 between the columns. The hugging height counts the
    // row gap as 0; the rows are then laid out with half of that height.
    EXPECT_EQ(grid.lines(false), (std::vector<float>{0, 110, 200}));
    EXPECT_FLOAT_EQ(yogaNodeGetGridGap(grid.node, false), 20);
    EXPECT_FLOAT_EQ(grid.box().d, 20);
    EXPECT_EQ(grid.lines(true), (std::vector<float>{0, 20, 30}));
    EXPECT_FLOAT_EQ(yogaNodeGetGridGap(grid.node, true), 10);
}

TEST(LayoutEngine, GridColumnsRunFromTheRightInRtl) {
    TestNode grid, first, second;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGap(grid.style, 0, 10, kPoint);
    yogaStyleSetPadding(grid.style, kLeft, 5, kPoint);
    yogaStyleSetGridTrackCount(grid.style, 0, 2);
    yogaStyleSetGridTrack(grid.style, 0, 0, kTrackPoints, 50);
    yogaStyleSetGridTrack(grid.style, 0, 1, kTrackPoints, 100);
    yogaStyleSetJustifyItems(grid.style, 8);  // start
    grid.size(205, 40);
    first.size(20, 20);
    yogaStyleSetDimension(second.style, kHeight, 20, kPoint);
    yogaStyleSetJustifySelf(second.style, 7);  // stretch
    second.apply();
    yogaNodeInsertChild(grid.node, first.node, 0);
    yogaNodeInsertChild(grid.node, second.node, 1);
    layoutRoot(grid, 1);
    EXPECT_EQ(grid.lines(false), (std::vector<float>{5, 65, 165}));
    EXPECT_FLOAT_EQ(first.box().a, 5);
    EXPECT_FLOAT_EQ(second.box().a, 65);
    layoutRoot(grid, 2);
    // Content box 5..205: the first column is 155..205, the second 45..145.
    EXPECT_EQ(grid.lines(false), (std::vector<float>{205, 145, 45}));
    EXPECT_FLOAT_EQ(first.box().a, 185);  // start is the right edge
    EXPECT_FLOAT_EQ(second.box().a, 45);
    EXPECT_FLOAT_EQ(second.box().c, 100);
}

struct PlacementCase {
    const char* what;
    KavoYGLayout lines;  // column start, column end, row start, row end as (type << 8 | value)
    int column, row;
};

TEST(LayoutEngine, GridPlacementsByLineSpanNegativeLineAndAuto) {
    // Three 10-wide columns and 10-high auto rows, no gaps: an item's box is
    // its cell. One item is placed first on column 2 row 1 to be flowed around.
    struct Item {
        int32_t cs[2], ce[2], rs[2], re[2];
        float left, top, width;
    };
    const Item items[] = {
        {{kLineIndex, 2}, {kLineAuto, 0}, {kLineIndex, 1}, {kLineAuto, 0}, 10, 0, 10},
        // auto: first free cell
        {{kLineAuto, 0}, {kLineAuto, 0}, {kLineAuto, 0}, {kLineAuto, 0}, 0, 0, 10},
        // span 2 does not fit after the cursor in row 1: next row
        {{kLineSpan, 2}, {kLineAuto, 0}, {kLineAuto, 0}, {kLineAuto, 0}, 0, 10, 20},
        // -1 is the last line: the item ends there and starts at -2
        {{kLineIndex, -2}, {kLineIndex, -1}, {kLineIndex, 3}, {kLineAuto, 0}, 20, 20, 10},
        // line 1 to line 3: two columns, row 4 by line
        {{kLineIndex, 1}, {kLineIndex, 3}, {kLineIndex, 4}, {kLineSpan, 1}, 0, 30, 20},
        // ends on line 4 with a span of 3
        {{kLineSpan, 3}, {kLineIndex, 4}, {kLineIndex, 5}, {kLineAuto, 0}, 0, 40, 30},
    };
    TestNode grid;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGridTrackCount(grid.style, 0, 3);
    for (uint32_t i = 0; i < 3; ++i) yogaStyleSetGridTrack(grid.style, 0, i, kTrackPoints, 10);
    yogaStyleSetGridTrackCount(grid.style, 3, 1);
    yogaStyleSetGridTrack(grid.style, 3, 0, kTrackPoints, 10);
    grid.apply();
    std::vector<std::unique_ptr<TestNode>> children;
    for (const auto& it : items) {
        auto child = std::make_unique<TestNode>();
        yogaStyleSetGridLine(child->style, 0, it.cs[0], it.cs[1]);
        yogaStyleSetGridLine(child->style, 1, it.ce[0], it.ce[1]);
        yogaStyleSetGridLine(child->style, 2, it.rs[0], it.rs[1]);
        yogaStyleSetGridLine(child->style, 3, it.re[0], it.re[1]);
        yogaStyleSetDimension(child->style, kHeight, 10, kPoint);
        child->apply();
        yogaNodeInsertChild(grid.node, child->node, static_cast<int32_t>(children.size()));
        children.push_back(std::move(child));
    }
    layoutRoot(grid);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const KavoYGLayout b = children[i]->box();
        EXPECT_FLOAT_EQ(b.a, items[i].left) << "item " << i;
        EXPECT_FLOAT_EQ(b.b, items[i].top) << "item " << i;
        EXPECT_FLOAT_EQ(b.c, items[i].width) << "item " << i;
    }
    EXPECT_EQ(grid.lines(false), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_FLOAT_EQ(grid.box().d, 50);

    // Back to flex: a column of the same children, no grid lines left.
    yogaStyleSetDisplay(grid.style, 0);
    grid.apply();
    layoutRoot(grid);
    EXPECT_EQ(yogaNodeGetGridColumnLineCount(grid.node), 0u);
    EXPECT_FLOAT_EQ(children[1]->box().a, 0);
    EXPECT_FLOAT_EQ(children[1]->box().b, 10);
    EXPECT_FLOAT_EQ(grid.box().d, 60);
}

// Cell-by-cell placement: the plain form of the grid's placement rules, for
// checking the engine's own on many small grids.
struct GridAreaSketch {
    int column, columnSpan, row, rowSpan;  // start -1: automatic
};

std::vector<GridAreaSketch> placeCellByCell(std::vector<GridAreaSketch> items, int explicitColumns) {
    int columns = std::max(explicitColumns, 1);
    for (const auto& it : items) columns = std::max(columns, std::max(it.column, 0) + it.columnSpan);
    std::set<std::pair<int, int>> taken;
    auto free = [&](int row, int column, const GridAreaSketch& it) {
        if (column + it.columnSpan > columns) return false;
        for (int r = row; r < row + it.rowSpan; ++r) {
            for (int c = column; c < column + it.columnSpan; ++c) {
                if (taken.count({r, c})) return false;
            }
        }
        return true;
    };
    auto take = [&](const GridAreaSketch& it) {
        for (int r = it.row; r < it.row + it.rowSpan; ++r) {
            for (int c = it.column; c < it.column + it.columnSpan; ++c) taken.insert({r, c});
        }
    };
    for (const auto& it : items) {
        if (it.column >= 0 && it.row >= 0) take(it);
    }
    for (auto& it : items) {
        if (it.row < 0 || it.column >= 0) continue;
        int c = 0;
        while (c + it.columnSpan <= columns && !free(it.row, c, it)) ++c;
        it.column = c + it.columnSpan <= columns ? c : 0;
        take(it);
    }
    int cursorRow = 0, cursorColumn = 0;
    for (auto& it : items) {
        if (it.row >= 0) continue;
        if (it.column >= 0) {
            if (it.column < cursorColumn) ++cursorRow;
            while (!free(cursorRow, it.column, it)) ++cursorRow;
            cursorColumn = it.column + it.columnSpan;
        } else {
            for (;;) {
                if (cursorColumn + it.columnSpan > columns) {
                    cursorColumn = 0;
                    ++cursorRow;
                }
                if (free(cursorRow, cursorColumn, it)) break;
                ++cursorColumn;
            }
            it.column = cursorColumn;
            cursorColumn += it.columnSpan;
        }
        it.row = cursorRow;
        take(it);
    }
    return items;
}

TEST(LayoutEngine, GridPlacementMatchesCellByCellPlacement) {
    // 10-point tracks everywhere and 10-high stretched items: an item's box
    // gives its column, row and column span.
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        const int explicitColumns = pick(0, 4);
        TestNode grid;
        yogaStyleSetDisplay(grid.style, 2);
        yogaStyleSetGridTrackCount(grid.style, 0, static_cast<uint32_t>(explicitColumns));
        for (int i = 0; i < explicitColumns; ++i) {
            yogaStyleSetGridTrack(grid.style, 0, static_cast<uint32_t>(i), kTrackPoints, 10);
        }
        for (int32_t collection : {2, 3}) {
            yogaStyleSetGridTrackCount(grid.style, collection, 1);
            yogaStyleSetGridTrack(grid.style, collection, 0, kTrackPoints, 10);
        }
        grid.apply();
        std::vector<GridAreaSketch> areas(static_cast<std::size_t>(pick(1, 10)));
        std::vector<std::unique_ptr<TestNode>> children;
        for (auto& area : areas) {
            area = {pick(0, 1) ? -1 : pick(0, 5), pick(1, 3), pick(0, 1) ? -1 : pick(0, 4), pick(1, 3)};
            auto child = std::make_unique<TestNode>();
            for (int32_t axis : {0, 2}) {
                const int start = axis == 0 ? area.column : area.row;
                const int span = axis == 0 ? area.columnSpan : area.rowSpan;
                if (start >= 0) yogaStyleSetGridLine(child->style, axis, kLineIndex, start + 1);
                yogaStyleSetGridLine(child->style, axis + 1, kLineSpan, span);
            }
            yogaStyleSetDimension(child->style, kHeight, 10, kPoint);
            child->apply();
            yogaNodeInsertChild(grid.node, child->node, static_cast<int32_t>(children.size()));
            children.push_back(std::move(child));
        }
        layoutRoot(grid);
        const auto expected = placeCellByCell(areas, explicitColumns);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const KavoYGLayout b = children[i]->box();
            const GridAreaSketch& e = expected[i];
            ASSERT_FLOAT_EQ(b.a, 10.0f * static_cast<float>(e.column)) << "round " << round << " item " << i;
            ASSERT_FLOAT_EQ(b.b, 10.0f * static_cast<float>(e.row)) << "round " << round << " item " << i;
            ASSERT_FLOAT_EQ(b.c, 10.0f * static_cast<float>(e.columnSpan)) << "round " << round << " item " << i;
        }
    }
}

struct StackCase {
    int32_t justifySelf;  // LayoutJustify
    int32_t alignSelf;    // LayoutAlign
    float left, top, width, height;
};

TEST(LayoutEngine, StackIsOneFrCellWithItemAlignment) {
    const StackCase cases[] = {
        {7, 4, 0, 0, 100, 80},    // stretch both
        {1, 2, 40, 30, 20, 20},   // centre both
        {9, 9, 80, 60, 20, 20},   // end both
        {0, 1, 0, 0, 20, 20},     // flexStart
        {8, 3, 0, 60, 20, 20},    // start, flexEnd
    };
    for (const auto& c : cases) {
        TestNode stack, child;
        yogaStyleSetDisplay(stack.style, 2);
        for (int32_t collection : {0, 1}) {
            yogaStyleSetGridTrackCount(stack.style, collection, 1);
            yogaStyleSetGridTrack(stack.style, collection, 0, kTrackFr, 1);
        }
        stack.size(100, 80);
        yogaStyleSetJustifySelf(child.style, c.justifySelf);
        yogaStyleSetAlignSelf(child.style, c.alignSelf);
        if (c.justifySelf != 7) yogaStyleSetDimension(child.style, kWidth, 20, kPoint);
        if (c.alignSelf != 4) yogaStyleSetDimension(child.style, kHeight, 20, kPoint);
        child.apply();
        yogaNodeInsertChild(stack.node, child.node, 0);
        layoutRoot(stack);
        const KavoYGLayout b = child.box();
        EXPECT_FLOAT_EQ(b.a, c.left) << c.justifySelf << "/" << c.alignSelf;
        EXPECT_FLOAT_EQ(b.b, c.top) << c.justifySelf << "/" << c.alignSelf;
        EXPECT_FLOAT_EQ(b.c, c.width) << c.justifySelf << "/" << c.alignSelf;
        EXPECT_FLOAT_EQ(b.d, c.height) << c.justifySelf << "/" << c.alignSelf;
    }
}

TEST(LayoutEngine, HuggingGridTakesItsTracksAndNestsInFlex) {
    // A grid without a size inside a row: 2 auto columns of its children.
    TestNode root, grid, a, b;
    yogaStyleSetFlexDirection(root.style, kRow);
    yogaStyleSetAlignItems(root.style, 1);
    root.size(300, 300);
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGap(grid.style, 0, 4, kPoint);
    yogaStyleSetGridTrackCount(grid.style, 0, 2);
    grid.apply();
    a.size(30, 10);
    b.size(50, 20);
    yogaNodeInsertChild(root.node, grid.node, 0);
    yogaNodeInsertChild(grid.node, a.node, 0);
    yogaNodeInsertChild(grid.node, b.node, 1);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(grid.box().c, 84);
    EXPECT_FLOAT_EQ(grid.box().d, 20);
    EXPECT_FLOAT_EQ(b.box().a, 34);
    // A change below a grid child reaches the grid: the next layout sees it.
    b.size(60, 20);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(grid.box().c, 94);
}

TEST(LayoutEngine, VirtualContributionsSizeContentTracks) {
    TestNode grid;
    yogaStyleSetDisplay(grid.style, 2);
    yogaStyleSetGridTrackCount(grid.style, 1, 2);
    grid.apply();
    const float rows[] = {15, 25};
    EXPECT_TRUE(yogaNodeSetGridVirtualContributions(grid.node, rows, 2, nullptr, 0));
    EXPECT_FALSE(yogaNodeSetGridVirtualContributions(grid.node, rows, 2, nullptr, 0));
    TestNode child;
    child.size(5, 5);
    yogaNodeInsertChild(grid.node, child.node, 0);
    yogaNodeMarkDirty(grid.node);
    layoutRoot(grid);
    EXPECT_EQ(grid.lines(true), (std::vector<float>{0, 15, 40}));
    EXPECT_TRUE(yogaNodeSetGridVirtualContributions(grid.node, nullptr, 0, nullptr, 0));
    yogaNodeMarkDirty(grid.node);
    layoutRoot(grid);
    EXPECT_EQ(grid.lines(true), (std::vector<float>{0, 5, 5}));
}

TEST(LayoutEngine, GridWithoutLinesCopiesNothing) {
    TestNode plain;
    plain.size(10, 10);
    layoutRoot(plain);
    EXPECT_EQ(yogaNodeGetGridRowLineCount(plain.node), 0u);
    float out[2] = {-1, -1};
    EXPECT_EQ(yogaNodeCopyGridLineOffsets(plain.node, true, out, 2), 0u);
    EXPECT_FLOAT_EQ(out[0], -1);
}

KavoYGSize layoutTestMeasure(KavoLayoutNode*, float width, int32_t widthMode, float, int32_t) {
    // Wraps at the offered width: 60 wide unconstrained, 2 lines of 10 when
    // squeezed below that.
    if (widthMode != 0 && width < 60) return {width, 20};
    return {60, 10};
}

KavoYGSize layoutTestMeasureBad(KavoLayoutNode*, float, int32_t, float, int32_t) {
    return {NAN, -5};
}

int layoutTestMeasureCalls = 0;
KavoYGSize layoutTestMeasureCounted(KavoLayoutNode*, float, int32_t, float, int32_t) {
    ++layoutTestMeasureCalls;
    return {12, 7};
}

TEST(LayoutEngine, MeasuredLeavesHugUnboundedAndWrapWhenSqueezed) {
    TestNode free, leaf;
    yogaNodeSetMeasureFunc(leaf.node, &layoutTestMeasure);
    yogaNodeInsertChild(free.node, leaf.node, 0);
    yogaStyleSetAlignItems(free.style, 1);
    free.apply();
    layoutRoot(free);
    EXPECT_FLOAT_EQ(leaf.box().c, 60);
    EXPECT_FLOAT_EQ(leaf.box().d, 10);
    yogaStyleSetDimension(free.style, kWidth, 40, kPoint);
    free.apply();
    layoutRoot(free);
    EXPECT_FLOAT_EQ(leaf.box().c, 40);
    EXPECT_FLOAT_EQ(leaf.box().d, 20);

    TestNode bad;
    yogaNodeSetMeasureFunc(bad.node, &layoutTestMeasureBad);
    layoutRoot(bad);
    EXPECT_FLOAT_EQ(bad.box().c, 0);
    EXPECT_FLOAT_EQ(bad.box().d, 0);
    EXPECT_FALSE(yogaNodeHasError(bad.node));
}

TEST(LayoutEngine, MeasureFunctionIsIgnoredWhileTheNodeHasChildren) {
    // Yoga aborts on each of these; the engine goes on.
    TestNode parent, child, other;
    yogaNodeSetMeasureFunc(parent.node, &layoutTestMeasureCounted);
    child.size(30, 30);
    yogaNodeInsertChild(parent.node, child.node, 0);
    layoutTestMeasureCalls = 0;
    layoutRoot(parent);
    EXPECT_EQ(layoutTestMeasureCalls, 0);
    EXPECT_FLOAT_EQ(parent.box().c, 30);
    // Set again while it has children: still not used.
    yogaNodeSetMeasureFunc(parent.node, &layoutTestMeasureCounted);
    layoutRoot(parent);
    EXPECT_EQ(layoutTestMeasureCalls, 0);
    // Without children the function measures again.
    yogaNodeRemoveChild(parent.node, child.node);
    layoutRoot(parent);
    EXPECT_GT(layoutTestMeasureCalls, 0);
    EXPECT_FLOAT_EQ(parent.box().c, 12);
    EXPECT_FLOAT_EQ(parent.box().d, 7);
    yogaNodeClearMeasureFunc(parent.node);
    layoutRoot(parent);
    EXPECT_FLOAT_EQ(parent.box().c, 0);
    (void)other;
}

// What a measure function does to the tree while the engine walks it.
KavoLayoutNode* layoutTestVictim = nullptr;
KavoLayoutNode* layoutTestParent = nullptr;
KavoLayoutNode* layoutTestStray = nullptr;
KavoYGSize layoutTestMeasureMeddling(KavoLayoutNode* self, float, int32_t, float, int32_t) {
    disposeYogaNode(layoutTestVictim);
    layoutTestVictim = nullptr;
    yogaNodeRemoveChild(layoutTestParent, self);
    yogaNodeInsertChild(layoutTestParent, layoutTestStray, 0);
    yogaNodeCalculateLayout(layoutTestParent, 5, 5, 1);
    return {8, 8};
}

TEST(LayoutEngine, TreeChangesFromAMeasureFunctionWaitOrAreRefused) {
    TestNode root, measured, stray;
    layoutTestVictim = makeYogaNode();
    layoutTestParent = root.node;
    layoutTestStray = stray.node;
    yogaStyleSetAlignItems(root.style, 1);
    root.apply();
    yogaNodeSetMeasureFunc(measured.node, &layoutTestMeasureMeddling);
    yogaNodeInsertChild(root.node, measured.node, 0);
    yogaNodeInsertChild(root.node, layoutTestVictim, 1);
    layoutRoot(root);
    // The victim went after the calculation; the measured leaf stayed and
    // the stray node was not inserted.
    EXPECT_FLOAT_EQ(measured.box().c, 8);
    EXPECT_FLOAT_EQ(root.box().d, 8);
    yogaNodeSetMeasureFunc(measured.node, &layoutTestMeasureCounted);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(measured.box().c, 12);
    EXPECT_FLOAT_EQ(root.box().d, 7);
}

TEST(LayoutEngine, AnUnchangedStyleCostsNoRemeasure) {
    TestNode root, leaf;
    yogaStyleSetAlignItems(root.style, 1);
    root.apply();
    yogaNodeSetMeasureFunc(leaf.node, &layoutTestMeasureCounted);
    yogaNodeInsertChild(root.node, leaf.node, 0);
    layoutRoot(root);
    layoutTestMeasureCalls = 0;
    leaf.apply();
    root.apply();
    layoutRoot(root);
    EXPECT_EQ(layoutTestMeasureCalls, 0);
    // Any change dirties the node, settings Yoga does not hold included.
    yogaStyleSetGap(leaf.style, 0, 3, kPoint);
    leaf.apply();
    layoutRoot(root);
    EXPECT_GT(layoutTestMeasureCalls, 0);
}

TEST(LayoutEngine, InsertingANodeAgainMovesIt) {
    TestNode first, second, child;
    child.size(10, 10);
    yogaNodeInsertChild(first.node, child.node, 0);
    yogaNodeInsertChild(second.node, child.node, 7);  // past the end: appended
    yogaNodeInsertChild(second.node, child.node, 0);  // already its child: moved in place
    layoutRoot(first);
    layoutRoot(second);
    EXPECT_FLOAT_EQ(first.box().d, 0);
    EXPECT_FLOAT_EQ(second.box().d, 10);
    // A node is never put inside its own subtree.
    yogaNodeInsertChild(child.node, second.node, 0);
    layoutRoot(second);
    EXPECT_FLOAT_EQ(second.box().d, 10);
}

TEST(LayoutEngine, DisposingAParentOrAChildLeavesTheOtherUsable) {
    auto parent = std::make_unique<TestNode>();
    TestNode child;
    child.size(10, 10);
    yogaNodeInsertChild(parent->node, child.node, 0);
    parent.reset();
    layoutRoot(child);
    EXPECT_FLOAT_EQ(child.box().c, 10);

    TestNode keeper;
    auto gone = std::make_unique<TestNode>();
    gone->size(10, 10);
    yogaNodeInsertChild(keeper.node, gone->node, 0);
    gone.reset();
    layoutRoot(keeper);
    EXPECT_FLOAT_EQ(keeper.box().d, 0);
}

TEST(LayoutEngine, UpdatedFlagAndErrors) {
    TestNode root;
    root.size(10, 10);
    layoutRoot(root);
    EXPECT_TRUE(yogaNodeCheckAndResetUpdated(root.node));
    EXPECT_FALSE(yogaNodeCheckAndResetUpdated(root.node));
    layoutRoot(root);
    EXPECT_FALSE(yogaNodeCheckAndResetUpdated(root.node));
    root.size(20, 10);
    layoutRoot(root);
    EXPECT_TRUE(yogaNodeCheckAndResetUpdated(root.node));

    EXPECT_FALSE(yogaNodeHasError(root.node));
    yogaStyleSetMinDimension(root.style, kWidth, 50, kPoint);
    yogaStyleSetMaxDimension(root.style, kWidth, 40, kPoint);
    root.apply();
    layoutRoot(root);
    EXPECT_TRUE(yogaNodeHasError(root.node));

    TestNode huge;
    yogaStyleSetDimension(huge.style, kWidth, INFINITY, kPoint);
    huge.apply();
    layoutRoot(huge);
    EXPECT_TRUE(yogaNodeHasError(huge.node));
}

// Lengths that Yoga on its own turns into NaN or infinite sizes and then
// aborts on: percent margins against a width not known yet, infinities, and
// values whose sums or quotients overflow. Each is set on one node of a
// hugging row holding a sized child and an absolute child; the layout must
// finish with finite boxes, and only non-finite stored lengths are errors.
enum class ExtremeTarget { root, child, absolute };

struct ExtremeCase {
    const char* name;
    ExtremeTarget target;
    void (*set)(KavoLayoutStyle*);
    bool error;
};

TEST(LayoutEngine, ExtremeLengthsLayOutFinite) {
    const ExtremeCase cases[] = {
        {"percent margin on a hugging root", ExtremeTarget::root,
         [](KavoLayoutStyle* s) { yogaStyleSetMargin(s, kLeft, 1e-44f, kPercent); }, false},
        {"percent margin on a sized child of a hugging row", ExtremeTarget::child,
         [](KavoLayoutStyle* s) { yogaStyleSetMargin(s, kLeft, 10, kPercent); }, false},
        {"percent margin on an absolute child", ExtremeTarget::absolute,
         [](KavoLayoutStyle* s) { yogaStyleSetMargin(s, kTop, 10, kPercent); }, false},
        {"percent inset on an absolute child", ExtremeTarget::absolute,
         [](KavoLayoutStyle* s) {
             yogaStyleSetPosition(s, kLeft, 10, kPercent);
             yogaStyleSetPosition(s, kRight, 10, kPercent);
         },
         false},
        {"infinite width", ExtremeTarget::child,
         [](KavoLayoutStyle* s) { yogaStyleSetDimension(s, kWidth, INFINITY, kPoint); }, true},
        {"minus infinite margin", ExtremeTarget::child,
         [](KavoLayoutStyle* s) { yogaStyleSetMargin(s, kTop, -INFINITY, kPoint); }, true},
        {"infinite percent padding", ExtremeTarget::root,
         [](KavoLayoutStyle* s) { yogaStyleSetPadding(s, kLeft, INFINITY, kPercent); }, true},
        // The binding sends NaN for lengths it has none for: stored as 0.
        {"NaN padding", ExtremeTarget::root,
         [](KavoLayoutStyle* s) { yogaStyleSetPadding(s, kLeft, NAN, kPercent); }, false},
        {"huge width and margin", ExtremeTarget::child,
         [](KavoLayoutStyle* s) {
             yogaStyleSetDimension(s, kWidth, 3e38f, kPoint);
             yogaStyleSetMargin(s, kRight, 3e38f, kPoint);
         },
         false},
        {"huge gap", ExtremeTarget::root,
         [](KavoLayoutStyle* s) { yogaStyleSetGap(s, 0, 3e38f, kPoint); }, false},
        {"huge inset", ExtremeTarget::absolute,
         [](KavoLayoutStyle* s) { yogaStyleSetPosition(s, kRight, -3e38f, kPoint); }, false},
        {"tiny aspect ratio", ExtremeTarget::child,
         [](KavoLayoutStyle* s) {
             yogaStyleSetDimension(s, kHeight, 0, kAuto);
             yogaStyleSetAspectRatio(s, 1e-44f);
         },
         false},
        {"huge flex basis", ExtremeTarget::child,
         [](KavoLayoutStyle* s) { yogaStyleSetFlexBasis(s, 3e38f, kPoint); }, false},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNode root, child, absolute;
        yogaStyleSetFlexDirection(root.style, kRow);
        yogaStyleSetGap(root.style, 0, 5, kPoint);
        child.size(10, 10);
        absolute.size(4, 4);
        yogaStyleSetPositionType(absolute.style, 2);
        TestNode& target = c.target == ExtremeTarget::root    ? root
                           : c.target == ExtremeTarget::child ? child
                                                              : absolute;
        c.set(target.style);
        root.apply();
        child.apply();
        absolute.apply();
        yogaNodeInsertChild(root.node, child.node, 0);
        yogaNodeInsertChild(root.node, absolute.node, 1);
        layoutRoot(root);
        for (const TestNode* n : {&root, &child, &absolute}) {
            const KavoYGLayout b = n->box();
            EXPECT_TRUE(std::isfinite(b.a) && std::isfinite(b.b) && std::isfinite(b.c) &&
                        std::isfinite(b.d));
        }
        EXPECT_EQ(yogaNodeHasError(target.node), c.error);
    }
}

TEST(LayoutEngine, PercentMarginWithoutAKnownWidthCountsZero) {
    TestNode root, child;
    yogaStyleSetFlexDirection(root.style, kRow);
    root.apply();
    yogaStyleSetMargin(child.style, kLeft, 50, kPercent);
    child.size(10, 10);
    yogaNodeInsertChild(root.node, child.node, 0);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(child.box().a, 0);
    EXPECT_FLOAT_EQ(root.box().c, 10);
    // With a width it is a share of it.
    yogaNodeCalculateLayout(root.node, 200, NAN, 1);
    EXPECT_FLOAT_EQ(child.box().a, 100);
}

TEST(LayoutEngine, OutOfRangeSettingsAreIgnored) {
    TestNode root, child;
    yogaStyleSetFlexDirection(root.style, kRow);
    yogaStyleSetFlexDirection(root.style, 99);
    yogaStyleSetJustifyContent(root.style, -1);
    yogaStyleSetAlignItems(root.style, 11);
    yogaStyleSetDimension(root.style, 2, 5, kPoint);
    yogaStyleSetDimension(root.style, kWidth, 100, 9);
    yogaStyleSetMargin(root.style, 9, 5, kPoint);
    yogaStyleSetGridLine(root.style, 4, kLineIndex, 1);
    yogaStyleSetGridTrack(root.style, 0, 5, kTrackPoints, 1);
    yogaStyleSetGridTrackCount(root.style, 0, 0xFFFFFFFFu);
    yogaStyleSetGridTrackMinMax(root.style, 0, 0, 7, 1, kTrackFr, 1);
    root.size(100, 20);
    child.size(10, 10);
    yogaNodeInsertChild(root.node, child.node, 0);
    layoutRoot(root);
    EXPECT_FLOAT_EQ(child.box().a, 0);
    EXPECT_FLOAT_EQ(child.box().b, 0);  // still a row: alignment stretch kept
    // Null handles are no-ops.
    yogaNodeInsertChild(nullptr, child.node, 0);
    yogaNodeSetStyle(child.node, nullptr);
    yogaNodeCalculateLayout(nullptr, NAN, NAN, 1);
    EXPECT_EQ(yogaNodeGetGridColumnLineCount(nullptr), 0u);
}

TEST(LayoutEngine, HugeSpansAndLinesAreClamped) {
    TestNode grid, child;
    yogaStyleSetDisplay(grid.style, 2);
    grid.apply();
    yogaStyleSetGridLine(child.style, 0, kLineIndex, 2000000000);
    yogaStyleSetGridLine(child.style, 3, kLineSpan, 2000000000);
    child.size(1, 1);
    yogaNodeInsertChild(grid.node, child.node, 0);
    layoutRoot(grid);
    EXPECT_LE(yogaNodeGetGridColumnLineCount(grid.node), 1002u);
    EXPECT_LE(yogaNodeGetGridRowLineCount(grid.node), 1002u);
}

TEST(LayoutEngine, GridItemsPastTheCellLimitAreLeftOut) {
    // Each item takes 1000 x 1000 cells below the one before: four fit in
    // the limit of 2^22 cells, the rest are not placed.
    TestNode grid;
    yogaStyleSetDisplay(grid.style, 2);
    grid.apply();
    std::vector<std::unique_ptr<TestNode>> items;
    for (int i = 0; i < 6; ++i) {
        auto item = std::make_unique<TestNode>();
        yogaStyleSetGridLine(item->style, 0, kLineSpan, 1000);
        yogaStyleSetGridLine(item->style, 2, kLineSpan, 1000);
        item->size(1, 1);
        yogaNodeInsertChild(grid.node, item->node, i);
        items.push_back(std::move(item));
    }
    layoutRoot(grid);
    EXPECT_EQ(yogaNodeGetGridRowLineCount(grid.node), 4001u);
    EXPECT_EQ(yogaNodeGetGridColumnLineCount(grid.node), 1001u);
}

}  // namespace
