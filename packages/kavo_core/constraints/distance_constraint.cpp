#include "kavo_core/constraints/distance_constraint.hpp"

#include <cmath>

namespace kavo::model {

DistanceConstraintMode DistanceConstraint::mode() const {
    const int64_t value = modeValue();
    return value >= 0 && value <= 2 ? static_cast<DistanceConstraintMode>(value)
                                    : DistanceConstraintMode::closer;
}

void DistanceConstraint::constrain(TransformComponent& component) {
    const WorldTransformComponent* t = target();
    if (t == nullptr || t->isCollapsed()) return;
    native::Mat2D& w = component.worldTransform();
    const native::Vec2D anchor = component.localAnchor();
    const native::Vec2D k{w[0] * anchor.x + w[2] * anchor.y, w[1] * anchor.x + w[3] * anchor.y};
    const native::Vec2D targetPoint = t->worldTranslation();
    const native::Vec2D p{w[4] + k.x, w[5] + k.y};
    const native::Vec2D v{p.x - targetPoint.x, p.y - targetPoint.y};
    const double l = std::hypot(v.x, v.y);
    const double d = distance();
    switch (mode()) {
        case DistanceConstraintMode::closer:
            if (l < d) return;
            break;
        case DistanceConstraintMode::further:
            if (l > d) return;
            break;
        case DistanceConstraintMode::exact:
            break;
    }
    if (l < 0.001) return;
    const double unit = 1 / l;
    const native::Vec2D q{targetPoint.x + v.x * unit * d, targetPoint.y + v.y * unit * d};
    const double s = strength();
    w[4] = static_cast<float>(p.x + (q.x - p.x) * s - k.x);
    w[5] = static_cast<float>(p.y + (q.y - p.y) * s - k.y);
}

std::optional<std::string> DistanceConstraint::timelinePropertyUIKey(core::PropertyKey key) {
    if (key == distancePropertyKey) return "distance_constraint_value";
    return std::nullopt;
}

}  // namespace kavo::model
