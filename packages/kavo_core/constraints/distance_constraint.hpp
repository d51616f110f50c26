#pragma once

#include "kavo_core/constraints/targeted_constraint.hpp"
#include "kavo_core/generated/distance_constraint_base.hpp"

namespace kavo::model {

enum class DistanceConstraintMode { closer = 0, further = 1, exact = 2 };

// Keeps the constrained component's anchor within, beyond or at `distance`
// from the target's origin.
class DistanceConstraint : public DistanceConstraintBase {
public:
    // A stored value outside 0-2 reads as closer.
    DistanceConstraintMode mode() const;
    std::string defaultName() const override { return "Distance"; }
    void constrain(TransformComponent& component) override;
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey key);

protected:
    void distanceChanged(double, double) override { markConstraintDirty(); }
    void modeValueChanged(int64_t, int64_t) override { markConstraintDirty(); }
};

}  // namespace kavo::model
