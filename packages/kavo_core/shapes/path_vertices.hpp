#pragma once

#include <cstddef>
#include <span>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
class PathInterface;
}

namespace kavo::model {

// The points a path draws from one vertex, as plain values: parametric shapes
// refill one reused array of these per build instead of making vertex
// objects, and document vertices are read into the same form.
struct VertexPoints {
    native::Vec2D position;
    // Control points; read only when cubic is set.
    native::Vec2D in;
    native::Vec2D out;
    // Corner radius of a straight vertex: 0 sharp, negative bends inwards.
    double radius = 0;
    bool cubic = false;

    static VertexPoints straight(double x, double y, double radius = 0) {
        return {{x, y}, {}, {}, radius, false};
    }
    static VertexPoints curve(native::Vec2D position, native::Vec2D in, native::Vec2D out) {
        return {position, in, out, 0, true};
    }
};

// A straight vertex's rounded corner: the cubic from start through c1 and c2
// to end.
struct RoundedCorner {
    native::Vec2D start;
    native::Vec2D c1;
    native::Vec2D c2;
    native::Vec2D end;
};

// Control-point distance that makes a cubic approximate a circular arc
// between the unit directions a and b at distance rho; never more than rho.
double idealControlPointDistance(const native::Vec2D& a, const native::Vec2D& b, double rho);

// Rounds the corner at position with the given radius (not 0) between the
// point towards the previous vertex and the point towards the next one. The
// corner never takes more than half of either adjacent segment.
RoundedCorner roundCorner(const native::Vec2D& position, double radius, const native::Vec2D& towardsPrev,
                          const native::Vec2D& towardsNext);

// Writes the outline of the vertices into the sink, command by command.
// Fewer than two vertices write nothing and answer false.
bool addVertices(native::PathInterface& target, std::span<const VertexPoints> vertices, bool isClosed);

// Signed area of the polygon through the vertex positions: positive when
// they run clockwise on screen (y grows downwards).
double signedArea(std::span<const VertexPoints> vertices);

// The winding of the outline through the vertices, cubic segments included
// (the closing segment only when closed): 1 clockwise on screen, -1
// counter-clockwise, 0 for fewer than two vertices or a degenerate outline.
int measureWinding(std::span<const VertexPoints> vertices, bool isClosed);

}  // namespace kavo::model
