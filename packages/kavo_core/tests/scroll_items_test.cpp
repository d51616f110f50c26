// Item positions, indices and snap choices of a scrolling content, over
// plain boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/constraints/scrolling/scroll_items.hpp"

namespace kavo::model {
namespace {

constexpr double kItemsNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kItemsInf = std::numeric_limits<double>::infinity();

// A vertical list: items of the given heights, 200 wide, stacked with a gap.
ScrollItems scrollColumn(const std::vector<double>& heights, double gap = 10) {
    ScrollItems items;
    double y = 0;
    for (const double h : heights) {
        items.boxes.emplace_back(0, y, 200, y + h);
        y += h + gap;
    }
    items.gap = {0, gap};
    items.contentWidth = 200;
    items.contentHeight = y - gap;
    return items;
}

TEST(ScrollItemsTest, PositionsOfIndices) {
    struct Case {
        std::string name;
        std::vector<double> heights;
        bool infinite;
        double index;
        std::optional<double> y;
    };
    const std::vector<double> three{100, 100, 100};
    const std::vector<double> five{100, 100, 100, 100, 100};
    const Case cases[] = {
        {"first", three, false, 0, 0},
        {"whole", three, false, 1, -110},
        {"halfway past the gap", three, false, 2.5, -220 - (100 + 10) * 0.5},
        {"negative holds at the start", three, false, -3, 0},
        {"not a number", three, false, kItemsNaN, 0},
        {"past the end is the content's end", three, false, 3, -320},
        {"far past the end", three, false, 40, -320},
        {"collapsed takes the next item", {100, 0, 100}, false, 1, -120},
        {"collapsed at the end takes the previous", {100, 100, 0}, false, 2, -110},
        {"collapsed throughout", {0, 0}, false, 1, std::nullopt},
        {"looping wraps forward", five, true, 7, -220},
        {"looping wraps backward", five, true, -1, -440},
        {"looping infinity is the start", five, true, kItemsInf, 0},
        {"looping collapsed at the end takes the first", {100, 100, 0}, true, 2, 0},
        {"no items", {}, false, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollItems items = scrollColumn(c.heights);
        items.infinite = c.infinite;
        const auto position = scrollPositionAtIndex(items, c.index);
        ASSERT_EQ(position.has_value(), c.y.has_value());
        if (c.y) {
            EXPECT_DOUBLE_EQ(position->y, *c.y);
        }
    }
}

TEST(ScrollItemsTest, PastTheEndOfEmptyContentHasNoPosition) {
    ScrollItems items = scrollColumn({0});
    items.actsVertically = false;  // nothing collapses, but the content is empty
    items.contentWidth = 0;
    items.contentHeight = 0;
    EXPECT_FALSE(scrollPositionAtIndex(items, 1).has_value());
    EXPECT_TRUE(scrollPositionAtIndex(items, 0).has_value());
}

TEST(ScrollItemsTest, IndexAtPositionInvertsPositions) {
    const ScrollItems items = scrollColumn({100, 100, 100, 100, 100});
    for (const double k : {0.0, 1.0, 2.5, 3.25, 4.0}) {
        SCOPED_TRACE(k);
        const auto position = scrollPositionAtIndex(items, k);
        ASSERT_TRUE(position.has_value());
        EXPECT_DOUBLE_EQ(scrollIndexAtPosition(items, *position), k);
    }
    EXPECT_EQ(scrollIndexAtPosition(items, {0, -10000}), 5) << "past every item: the count";
    EXPECT_EQ(scrollIndexAtPosition(ScrollItems{}, {0, -50}), 0);
}

TEST(ScrollItemsTest, HorizontalIndicesWalkAlongX) {
    ScrollItems items;
    items.boxes = {{0, 0, 50, 10}, {60, 0, 110, 10}, {120, 0, 170, 10}};
    items.gap = {10, 0};
    items.actsHorizontally = true;
    items.actsVertically = false;
    items.indexesHorizontally = true;
    EXPECT_DOUBLE_EQ(scrollPositionAtIndex(items, 1.5)->x, -90);
    EXPECT_DOUBLE_EQ(scrollIndexAtPosition(items, {-90, 0}), 1.5);
}

TEST(ScrollItemsTest, SnapPointsAreTheStartsOfVisibleItems) {
    const ScrollItems items = scrollColumn({100, 0, 50});
    const auto points = scrollSnapPoints(items);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].y, 0);
    EXPECT_EQ(points[1].y, 120);
}

TEST(ScrollItemsTest, NearestSnapLooksOnlyAheadOfTheMove) {
    struct Case {
        std::string name;
        double from, to, expected;
    };
    const std::vector<double> snaps{0, -110, -220, -330};
    const Case cases[] = {
        {"no move", -50, -50, -50},
        {"toward the end picks at or below", 0, -150, -220},
        {"toward the start picks at or above", -300, -150, -110},
        {"exact hit", 0, -220, -220},
        {"nothing further toward the end", 0, -400, -400},
        {"nothing further toward the start", -300, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearestSnapInDirection(snaps, c.from, c.to), c.expected);
    }
    EXPECT_EQ(nearestSnapInDirection({-100, -120}, 0, -110), -120)
        << "toward the end, -100 lies behind the move";
    EXPECT_EQ(nearestSnapInDirection({-100, -120}, -200, -110), -100)
        << "toward the start, -120 lies behind the move";
}

}  // namespace
}  // namespace kavo::model
