#pragma once

#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

// The sink of path commands: render paths, hit testers and path adapters.
class PathInterface {
public:
    virtual ~PathInterface() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual void close() = 0;
};

enum class PathVerb { move, line, quad, cubic, close };

// One command read back from a path: its verb and points. Line, quad and
// cubic start with the previous command's end point.
struct PathCommand {
    PathVerb verb;
    std::vector<Vec2D> points;
    bool operator==(const PathCommand&) const = default;
};

}  // namespace kavo::native
