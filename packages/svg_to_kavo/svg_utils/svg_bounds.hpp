#pragma once

// Boxes of converted nodes, in the coordinates of their parent; every node
// is placed at the centre of its content's box.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/store/id.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::svg_to_kavo {

struct SvgRecordedPath;

// An axis-aligned box held as its four corners; a value nobody changes.
class Bounds {
public:
    Bounds(native::Vec2D topLeft, native::Vec2D topRight, native::Vec2D bottomLeft, native::Vec2D bottomRight)
        : topLeft(topLeft), topRight(topRight), bottomLeft(bottomLeft), bottomRight(bottomRight) {}

    static Bounds fromRect(native::Vec2D a, native::Vec2D b);
    static Bounds fromBounds(const std::vector<Bounds>& list);
    static native::Vec2D transformPoint(native::Vec2D point, const native::Mat2D& matrix);

    native::Vec2D min() const;
    native::Vec2D max() const;
    native::Vec2D center() const;
    Bounds transform(const native::Mat2D& matrix) const;
    std::string toString() const;

    native::Vec2D topLeft;
    native::Vec2D topRight;
    native::Vec2D bottomLeft;
    native::Vec2D bottomRight;
};

// Bounds of converted nodes by object id.
using NodeBounds = std::unordered_map<core::Id, Bounds>;

// Minimum from (+inf, +inf); maximum from (0, 0), so unions always reach the origin.
native::Vec2D getMinBounds(const std::vector<Bounds>& list);
native::Vec2D getMaxBounds(const std::vector<Bounds>& list);
Bounds getShapeBounds(const SvgRecordedPath& path);
// All-zero box for no nodes; every node must have an entry.
Bounds getBoundsForNodes(const std::vector<core::Id>& nodes, const NodeBounds& nodeBounds);
Bounds getTextBounds();

}  // namespace kavo::svg_to_kavo
