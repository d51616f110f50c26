#include "kavo_core/constraints/scrolling/scroll_items.hpp"

#include <cmath>
#include <limits>

namespace kavo::model {

bool ScrollItems::isCollapsed(const native::AABB& box) const {
    return (actsHorizontally && box.width() <= 0) || (actsVertically && box.height() <= 0);
}

namespace {

native::Vec2D scrollItemStart(const native::AABB& box) { return {-box.minX(), -box.minY()}; }

}  // namespace

std::optional<native::Vec2D> scrollPositionAtIndex(const ScrollItems& items, double index) {
    if (std::isnan(index) || (items.infinite && std::isinf(index))) return native::Vec2D{0, 0};
    const auto n = static_cast<double>(items.boxes.size());
    if (items.boxes.empty()) return std::nullopt;
    if (items.infinite) {
        index = std::fmod(index, n);
        if (index < 0) index += n;
    } else {
        index = std::max(index, 0.0);
        if (index >= n) {
            if (items.contentWidth <= 0 && items.contentHeight <= 0) return std::nullopt;
            return native::Vec2D{-items.contentWidth, -items.contentHeight};
        }
    }
    const double whole = std::floor(index);
    const double fraction = index - whole;
    const auto i = static_cast<std::size_t>(whole);
    const native::AABB& box = items.boxes[i];
    if (!items.isCollapsed(box)) {
        return native::Vec2D{-box.minX() - (box.width() + items.gap.x) * fraction,
                             -box.minY() - (box.height() + items.gap.y) * fraction};
    }
    for (std::size_t j = i + 1; j < items.boxes.size(); ++j) {
        if (!items.isCollapsed(items.boxes[j])) return scrollItemStart(items.boxes[j]);
    }
    if (items.infinite) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!items.isCollapsed(items.boxes[j])) return scrollItemStart(items.boxes[j]);
        }
    } else {
        for (std::size_t j = i; j-- > 0;) {
            if (!items.isCollapsed(items.boxes[j])) return scrollItemStart(items.boxes[j]);
        }
    }
    return std::nullopt;
}

double scrollIndexAtPosition(const ScrollItems& items, const native::Vec2D& offsets) {
    const bool horizontal = items.indexesHorizontally;
    for (std::size_t i = 0; i < items.boxes.size(); ++i) {
        const native::AABB& box = items.boxes[i];
        const double size = horizontal ? box.width() + items.gap.x : box.height() + items.gap.y;
        const double start = horizontal ? box.minX() : box.minY();
        const double offset = horizontal ? offsets.x : offsets.y;
        const bool reached = horizontal ? offset > -start - size : offset >= -(start + size);
        if (!reached) continue;
        const auto index = static_cast<double>(i);
        return size != 0 ? index + (-offset - start) / size : index;
    }
    return static_cast<double>(items.boxes.size());
}

std::vector<native::Vec2D> scrollSnapPoints(const ScrollItems& items) {
    std::vector<native::Vec2D> points;
    for (const auto& box : items.boxes) {
        if (!items.isCollapsed(box)) points.push_back({box.minX(), box.minY()});
    }
    return points;
}

double nearestSnapInDirection(const std::vector<double>& candidates, double from, double to) {
    if (from == to) return to;
    const bool towardStart = from < to;
    double best = to;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double candidate : candidates) {
        if (towardStart ? candidate < to : candidate > to) continue;
        const double distance = std::abs(candidate - to);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace kavo::model
