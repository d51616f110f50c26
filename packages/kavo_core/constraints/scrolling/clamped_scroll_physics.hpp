#pragma once

#include "kavo_core/generated/clamped_scroll_physics_base.hpp"

namespace kavo::model {

// Holds the offsets inside the bounds: no coasting, no overshoot.
class ClampedScrollPhysics : public ClampedScrollPhysicsBase {
public:
    const native::Vec2D& value() const { return value_; }

    void run(const native::Vec2D& lower, const native::Vec2D& upper,
             const native::Vec2D& current,
             const std::optional<std::vector<native::Vec2D>>& snapPoints,
             const native::Vec2D& contentSize, const native::Vec2D& viewportSize) override;
    native::Vec2D advance(double seconds) override;
    native::Vec2D clamp(const native::Vec2D& lower, const native::Vec2D& upper,
                        const native::Vec2D& value) const override;
    void scrollToPosition(const native::Vec2D& current, bool horizontal,
                          const native::Vec2D& upper, const native::Vec2D& lower,
                          const native::Vec2D& target, bool vertical) override;
    bool equalParameters(const ScrollPhysics& other) const override;

private:
    native::Vec2D value_;
};

}  // namespace kavo::model
