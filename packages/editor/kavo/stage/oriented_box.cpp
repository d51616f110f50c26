#include "editor/kavo/stage/oriented_box.hpp"

namespace kavo::editor {

OBB::OBB(const native::AABB& box, const native::Mat2D& transform)
    : box_(box), transform_(transform) {
    const native::Vec2D points[4] = {{box.minX(), box.minY()},
                                     {box.maxX(), box.minY()},
                                     {box.maxX(), box.maxY()},
                                     {box.minX(), box.maxY()}};
    for (int i = 0; i < 4; ++i) {
        native::Vec2D p = transform * points[i];
        corners_[2 * i] = static_cast<float>(p.x);
        corners_[2 * i + 1] = static_cast<float>(p.y);
    }
}

}  // namespace kavo::editor
