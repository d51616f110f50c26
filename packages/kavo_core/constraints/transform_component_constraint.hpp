#pragma once

#include "kavo_core/constraints/transform_space_constraint.hpp"
#include "kavo_core/generated/transform_component_constraint_base.hpp"

namespace kavo::model {

// A channel constraint (translation, rotation, scale): copies, scales and
// limits channels of the target onto the constrained component.
class TransformComponentConstraint : public TransformComponentConstraintBase {
public:
    // A stored value outside 0-1 reads as world, like the other spaces.
    TransformSpace minMaxSpace() const { return transformSpaceOf(minMaxSpaceValue()); }

protected:
    void minMaxSpaceValueChanged(int64_t, int64_t) override { markConstraintDirty(); }
    void copyFactorChanged(double, double) override { markConstraintDirty(); }
    void minValueChanged(double, double) override { markConstraintDirty(); }
    void maxValueChanged(double, double) override { markConstraintDirty(); }
    void offsetChanged(bool, bool) override { markConstraintDirty(); }
    void doesCopyChanged(bool, bool) override { markConstraintDirty(); }
    void minChanged(bool, bool) override { markConstraintDirty(); }
    void maxChanged(bool, bool) override { markConstraintDirty(); }

    // Brings `components` between world and the constrained component's
    // parent space (toLocal: through the inverse); false when the parent
    // cannot be inverted.
    static bool moveSpace(TransformComponent& component, native::TransformComponents& components,
                          bool toLocal);
    // Clamps a value with max then min, so a lower limit above the upper one wins.
    static double clampChannel(double value, bool useMin, double minValue, bool useMax,
                               double maxValue);
    // Decomposes the target's world transform, read in the source space,
    // into `components`; false when the needed inverse is missing.
    bool readTargetComponents(native::TransformComponents& components) const;
};

}  // namespace kavo::model
