#pragma once

#include "kavo_core/constraints/targeted_constraint.hpp"
#include "kavo_core/generated/transform_space_constraint_base.hpp"

namespace kavo::model {

// Reads `value` as a space; anything but 1 reads as world.
inline TransformSpace transformSpaceOf(int64_t value) {
    return value == 1 ? TransformSpace::local : TransformSpace::world;
}

// A targeted constraint that reads its target in one space and writes in
// another, with two scratch records to decompose into without allocating.
class TransformSpaceConstraint : public TransformSpaceConstraintBase {
public:
    // A stored value outside 0-1 reads as world, for both spaces.
    TransformSpace sourceSpace() const { return transformSpaceOf(sourceSpaceValue()); }
    TransformSpace destSpace() const { return transformSpaceOf(destSpaceValue()); }

protected:
    void sourceSpaceValueChanged(int64_t, int64_t) override { markConstraintDirty(); }
    void destSpaceValueChanged(int64_t, int64_t) override { markConstraintDirty(); }
    // Copies the target's world transform (or `source`) into `out`, in the
    // source space; false when the target's parent cannot be inverted.
    bool readTarget(const native::Mat2D& source, native::Mat2D& out) const;

    native::TransformComponents componentsA_;
    native::TransformComponents componentsB_;
};

}  // namespace kavo::model
