// Where the items of a scrolling content sit, as plain boxes: item positions
// and indices, and snap points. The scroll constraint fills a ScrollItems
// from its content's laid-out children; nothing here touches the document.
#pragma once

#include <optional>
#include <vector>

#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

struct ScrollItems {
    // Item boxes in flat-index order, in the content's space.
    std::vector<native::AABB> boxes;
    native::Vec2D gap;
    bool actsHorizontally = false;
    bool actsVertically = true;
    bool infinite = false;
    // Which axis an index walks along.
    bool indexesHorizontally = false;
    double contentWidth = 0;
    double contentHeight = 0;

    // Zero or less on an axis acted on; a size that is not a number is not collapsed.
    bool isCollapsed(const native::AABB& box) const;
};

// The offsets that bring item `index` (fractional: between an item and the
// next) to the start of the viewport, or none when nothing can answer.
std::optional<native::Vec2D> scrollPositionAtIndex(const ScrollItems& items, double index);
// The fractional item index shown at the start of the viewport.
double scrollIndexAtPosition(const ScrollItems& items, const native::Vec2D& offsets);
// The starts of the items that are not collapsed, as distances from the
// start of the content.
std::vector<native::Vec2D> scrollSnapPoints(const ScrollItems& items);
// The candidate nearest `to` that does not lie behind it in the direction of
// travel from `from`; `to` when none qualifies.
double nearestSnapInDirection(const std::vector<double>& candidates, double from, double to);

}  // namespace kavo::model
