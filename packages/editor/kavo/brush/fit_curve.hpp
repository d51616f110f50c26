#pragma once

#include <optional>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"

namespace kavo::editor {

struct FitCurveOptions {
    bool closed = false;
    // Unit vectors in the direction of travel.
    std::optional<Vec2D> startTangent;
    std::optional<Vec2D> endTangent;
    bool seamIsSmooth = false;
};

// Least-squares cubic fit of a polyline within `tolerance` of every point,
// cut at corners sharper than one radian. Empty for fewer than 2 points.
Segments fitCurve(const std::vector<Vec2D>& points, double tolerance,
                  const FitCurveOptions& options = {});

// The first and last point when the line stays within `band` of its chord
// and neither runs back nor overshoots by more; otherwise the points.
std::vector<Vec2D> straightenIfIntended(const std::vector<Vec2D>& points, double band);

// Used by the path simplifier on cubics of its own.
double newtonRaphsonStep(const FitCubic& cubic, const Vec2D& point, double u);
Vec2D normalizedOrZero(const Vec2D& v);

}  // namespace kavo::editor
