#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
class Mat2D;
}

namespace kavo::model {

class ShapePaint;

// How far one paint's pixels reach beyond the path it paints.
struct ShapePaintOutset {
    double outset = 0;
    native::Vec2D featherOffset{0, 0};
    bool featherOffsetInWorld = false;
    // The paint paints the local path, so the outset scales with the shape.
    bool pathIsLocal = true;
};

ShapePaintOutset shapePaintOutset(const ShapePaint& paint);
// Cap, join and position are the stored stroke numbers.
double paintBoundsOutset(int64_t cap, int64_t join, int64_t position, std::optional<double> thickness,
                         double feather);
// The largest reach of the paints in world space; never negative.
double shapePaintsWorldOutset(const std::vector<ShapePaint*>& paints, const native::Mat2D& worldTransform);
// The largest factor by which the transform stretches any direction.
double findMaxScale(const native::Mat2D& transform);

}  // namespace kavo::model
