#include "svg_to_kavo/svg_utils/svg_bounds.hpp"

#include <algorithm>
#include <limits>

#include "svg_to_kavo/svg_parser/svg_drawables.hpp"

namespace kavo::svg_to_kavo {

Bounds Bounds::fromRect(native::Vec2D a, native::Vec2D b) { return Bounds(a, {b.x, a.y}, {a.x, b.y}, b); }

Bounds Bounds::fromBounds(const std::vector<Bounds>& list) {
    return fromRect(getMinBounds(list), getMaxBounds(list));
}

native::Vec2D Bounds::transformPoint(native::Vec2D point, const native::Mat2D& matrix) {
    return matrix.mul(native::Mat2D::fromTranslation(point)).translation();
}

native::Vec2D Bounds::min() const {
    return {std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x}),
            std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y})};
}

native::Vec2D Bounds::max() const {
    return {std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x}),
            std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y})};
}

native::Vec2D Bounds::center() const {
    const auto a = min();
    const auto b = max();
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Bounds Bounds::transform(const native::Mat2D& m) const {
    return Bounds(transformPoint(topLeft, m), transformPoint(topRight, m), transformPoint(bottomLeft, m),
                  transformPoint(bottomRight, m));
}

std::string Bounds::toString() const { return "Bounds min:" + min().toString() + " max:" + max().toString(); }

native::Vec2D getMinBounds(const std::vector<Bounds>& list) {
    native::Vec2D out{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const auto& b : list) {
        const auto m = b.min();
        if (m.x < out.x) out.x = m.x;
        if (m.y < out.y) out.y = m.y;
    }
    return out;
}

native::Vec2D getMaxBounds(const std::vector<Bounds>& list) {
    native::Vec2D out{0, 0};
    for (const auto& b : list) {
        const auto m = b.max();
        if (m.x > out.x) out.x = m.x;
        if (m.y > out.y) out.y = m.y;
    }
    return out;
}

Bounds getShapeBounds(const SvgRecordedPath& path) {
    native::Vec2D lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    native::Vec2D hi{0, 0};
    auto add = [&](double x, double y) {
        lo = {std::min(lo.x, x), std::min(lo.y, y)};
        hi = {std::max(hi.x, x), std::max(hi.y, y)};
    };
    for (const auto& c : path.commands) {
        switch (c.kind) {
            case SvgPathCommandKind::oval:
            case SvgPathCommandKind::rect:
            case SvgPathCommandKind::roundedRect:
                add(c.rect.left, c.rect.top);
                add(c.rect.right, c.rect.bottom);
                break;
            case SvgPathCommandKind::move:
            case SvgPathCommandKind::line:
                add(c.p0.x, c.p0.y);
                break;
            case SvgPathCommandKind::cubic:
                add(c.p0.x, c.p0.y);
                add(c.p1.x, c.p1.y);
                add(c.p2.x, c.p2.y);
                break;
            case SvgPathCommandKind::close:
                break;
        }
    }
    return Bounds::fromRect(lo, hi);
}

Bounds getBoundsForNodes(const std::vector<core::Id>& nodes, const NodeBounds& nodeBounds) {
    if (nodes.empty()) return Bounds::fromRect({0, 0}, {0, 0});
    std::vector<Bounds> list;
    list.reserve(nodes.size());
    for (const auto& id : nodes) list.push_back(nodeBounds.at(id));
    return Bounds::fromBounds(list);
}

Bounds getTextBounds() { return Bounds::fromRect({0, 0}, {0, 0}); }

}  // namespace kavo::svg_to_kavo
