#pragma once

#include <vector>

#include "kavo_native/hit/path_ops_buffers.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

// One contour of the path-operations geometry: a start point and segments.
struct PathContour {
    enum class Kind { line, quad, cubic };
    struct Segment {
        Kind kind;
        // line: x, y; quad: cx, cy, x, y; cubic: c1x, c1y, c2x, c2y, x, y.
        std::vector<double> coords;
        Vec2D end() const { return {coords[coords.size() - 2], coords[coords.size() - 1]}; }

        static Segment line(double x, double y) { return {Kind::line, {x, y}}; }
        static Segment quad(double cx, double cy, double x, double y) {
            return {Kind::quad, {cx, cy, x, y}};
        }
        static Segment cubic(double c1x, double c1y, double c2x, double c2y, double x, double y) {
            return {Kind::cubic, {c1x, c1y, c2x, c2y, x, y}};
        }
    };

    double startX = 0;
    double startY = 0;
    std::vector<Segment> segments;

    Vec2D segmentStart(std::size_t i) const;
    bool isExplicitlyClosed() const;
    // Segment i as points starting with its start point.
    std::vector<Vec2D> flattenSegment(std::size_t i, int count, bool subdivideLines = false) const;
    // The whole contour as a polyline.
    std::vector<Vec2D> flatten(int steps = 12) const;
    // Appends segment i (no move) to the buffers.
    void emitSegment(PathOpsPathBuffers& buffers, std::size_t i) const;
};

}  // namespace kavo::native
