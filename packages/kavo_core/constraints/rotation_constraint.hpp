#pragma once

#include "kavo_core/generated/rotation_constraint_base.hpp"

namespace kavo::model {

// A channel constraint that copies the target's rotation; without a target only its limits act.
class RotationConstraint : public RotationConstraintBase {
public:
    std::string defaultName() const override { return "Rotation"; }
    void constrain(TransformComponent& component) override;
};

}  // namespace kavo::model
