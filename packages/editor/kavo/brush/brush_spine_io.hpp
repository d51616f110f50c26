#pragma once

#include <cstdint>
#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
class Mat2D;
}

namespace kavo::editor {

using native::Vec2D;

// One cubic Bézier segment of a spine or an outline.
struct FitCubic {
    Vec2D p0, c1, c2, p3;

    Vec2D pointAt(double t) const;
    // The first derivative; not normalised.
    Vec2D tangentAt(double t) const;
    // Fall back to the farther control points when a handle is collapsed.
    Vec2D startTangent() const;
    Vec2D endTangent() const;
    bool operator==(const FitCubic&) const = default;
};

using Segments = std::vector<FitCubic>;

// A conditioned pen sample: position and width factor (1 for constant width).
struct BrushSample {
    Vec2D position;
    double pressure = 1;
    bool operator==(const BrushSample&) const = default;
};

// The stroke's radius along the spine's arc length.
struct RadiusProfile {
    std::vector<double> arcs;
    std::vector<double> radii;

    // 0 for an empty profile.
    double radiusAt(double s) const;
    double totalArc() const { return arcs.empty() ? 0 : arcs.back(); }
    double maxRadius() const;
    RadiusProfile scaled(double k) const;
    RadiusProfile rescaled(double length) const;
    RadiusProfile deTremored(double strength) const;
    static RadiusProfile fromSamples(const std::vector<BrushSample>& samples, double size,
                                     double minWidth);
    bool operator==(const RadiusProfile&) const = default;
};

// Arc length of one segment as 12 equal-parameter chords.
double segmentArc(const FitCubic& segment);

Segments spineToSegments(const std::vector<double>& values);
std::vector<double> segmentsToSpine(const Segments& segments);
RadiusProfile widthsToProfile(const std::vector<double>& values);
std::vector<double> profileToWidths(const RadiusProfile& profile);
Segments translateSegments(const Segments& segments, const Vec2D& offset);
Vec2D centerOfSegments(const Segments& segments);
Segments transformSegments(const Segments& segments, const native::Mat2D& m);
double uniformScaleOf(const native::Mat2D& m);
bool isClosedSpine(const Segments& segments);
// Moves the end away from the start when float32 rounding would read it closed.
Segments markOpenSpine(const Segments& segments);

}  // namespace kavo::editor
