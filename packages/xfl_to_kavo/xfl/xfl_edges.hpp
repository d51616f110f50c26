#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {

enum class PathCommandType { moveTo = 0, lineTo = 1, quadTo = 2, cubicTo = 3 };

std::string toString(PathCommandType type);

// In pixels.
struct PathCommand {
    PathCommandType type = PathCommandType::moveTo;
    Point point;
    Point control1;
    Point control2;

    static PathCommand moveTo(double x, double y) { return {PathCommandType::moveTo, {x, y}, {}, {}}; }
    static PathCommand lineTo(double x, double y) { return {PathCommandType::lineTo, {x, y}, {}, {}}; }
};

// A chain of commands without a jump of a pixel or more.
struct EdgeSegment {
    Point start;
    Point end;
    std::vector<PathCommand> commands;
    bool used = false;

    // Turns the chain around in place; `used` is kept.
    void reverse();
};

enum class KavoVertexType { straight = 0, cubicMirrored = 1, cubicDetached = 2 };

// Handles are polar, relative to the vertex: radians and pixels. Only
// cubicDetached vertices carry non-zero handles.
struct KavoVertex {
    KavoVertexType type = KavoVertexType::straight;
    double x = 0;
    double y = 0;
    double inRotation = 0;
    double inDistance = 0;
    double outRotation = 0;
    double outDistance = 0;
};

// Decodes an edge string (twips) into commands in pixels. Throws
// XflFormatException for a malformed number token.
std::vector<PathCommand> parseXflEdges(std::string_view text);
// One number token in twips; strict.
double parseTwipValue(std::string_view token);
// Segments with at least one command each.
std::vector<EdgeSegment> parseEdgeToSegments(std::string_view text);
// Joins one fill's segments into contours: marks every segment it takes as
// used and reverses those met end to end, so a list is traced once.
std::vector<std::vector<PathCommand>> traceContoursForFill(std::vector<EdgeSegment>& segments);
// The vertices of one contour and whether it closes.
std::pair<std::vector<KavoVertex>, bool> pathCommandsToKavoVertices(const std::vector<PathCommand>& commands);
// The cubic control points equal to the quadratic (p0, control, p2).
std::pair<Point, Point> quadToCubic(const Point& p0, const Point& control, const Point& p2);

}  // namespace kavo::xfl_to_kavo
