#pragma once

#include <array>

#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {

// An oriented box: a local box under a transform, with its four corners mapped through the
// transform (minX,minY), (maxX,minY), (maxX,maxY), (minX,maxY) as eight floats.
class OBB {
public:
    OBB(const native::AABB& box, const native::Mat2D& transform);

    const native::AABB& box() const { return box_; }
    const native::Mat2D& transform() const { return transform_; }
    const std::array<float, 8>& corners() const { return corners_; }

private:
    native::AABB box_;
    native::Mat2D transform_;
    std::array<float, 8> corners_{};
};

}  // namespace kavo::editor
