#pragma once

#include "kavo_core/constraints/transform_component_constraint.hpp"
#include "kavo_core/generated/transform_component_constraint_y_base.hpp"

namespace kavo::model {

// A channel constraint with a second (y) channel.
class TransformComponentConstraintY : public TransformComponentConstraintYBase {
protected:
    void copyFactorYChanged(double, double) override { markConstraintDirty(); }
    void minValueYChanged(double, double) override { markConstraintDirty(); }
    void maxValueYChanged(double, double) override { markConstraintDirty(); }
    void doesCopyYChanged(bool, bool) override { markConstraintDirty(); }
    void minYChanged(bool, bool) override { markConstraintDirty(); }
    void maxYChanged(bool, bool) override { markConstraintDirty(); }
};

}  // namespace kavo::model
