#pragma once

#include "kavo_core/constraints/transform_space_constraint.hpp"
#include "kavo_core/generated/transform_constraint_base.hpp"

namespace kavo::model {

// Copies the target's whole transform, taken at an origin point inside the
// target's bounds, mixed in by strength.
class TransformConstraint : public TransformConstraintBase {
public:
    std::string defaultName() const override { return "Transform"; }
    void constrain(TransformComponent& component) override;
    native::Mat2D targetTransform() const;
    // Mixes b into a by t: position, scale and skew linearly, rotation the
    // short way round.
    static void constrainWorld(native::Mat2D& a, native::TransformComponents& ca,
                               const native::Mat2D& b, native::TransformComponents& cb, double t);
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey key);

protected:
    void originXChanged(double, double) override { markConstraintDirty(); }
    void originYChanged(double, double) override { markConstraintDirty(); }
};

}  // namespace kavo::model
