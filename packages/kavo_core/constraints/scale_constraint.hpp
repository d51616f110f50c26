#pragma once

#include "kavo_core/generated/scale_constraint_base.hpp"

namespace kavo::model {

// A channel constraint that copies the target's scale; without a target only its limits act.
class ScaleConstraint : public ScaleConstraintBase {
public:
    std::string defaultName() const override { return "Scale"; }
    void constrain(TransformComponent& component) override;
};

}  // namespace kavo::model
