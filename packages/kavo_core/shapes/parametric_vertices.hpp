#pragma once

#include <cstdint>
#include <vector>

#include "kavo_core/shapes/path_vertices.hpp"

namespace kavo::model {

// Most vertices one polygon or star generates per ring. A stored or bound
// point count may be any uint; the stored value is kept as it is, only the
// number generated is limited, so one build can never run away.
inline constexpr int64_t maxGeneratedPoints = 1000;

// The box of a parametric shape: its width and height in effect (the layout
// override when set) and its origin fractions.
struct ParametricBox {
    double width = 0;
    double height = 0;
    double originX = 0.5;
    double originY = 0.5;

    double left() const { return -originX * width; }
    double top() const { return -originY * height; }
};

struct RectangleRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool linked = false;
};

// Each writer clears out and refills it, so a caller keeps one vector per
// path and its capacity is reused across builds. Every outline runs
// clockwise on screen and is closed.
void rectangleVertices(std::vector<VertexPoints>& out, const ParametricBox& box, const RectangleRadii& radii);
void ellipseVertices(std::vector<VertexPoints>& out, const ParametricBox& box);
void triangleVertices(std::vector<VertexPoints>& out, const ParametricBox& box);
void polygonVertices(std::vector<VertexPoints>& out, const ParametricBox& box, int64_t points, double cornerRadius);
void starVertices(std::vector<VertexPoints>& out, const ParametricBox& box, int64_t points, double cornerRadius,
                  double innerRadius);

// The point count a polygon or star generates from its value in effect.
int64_t generatedPointCount(int64_t points);

}  // namespace kavo::model
