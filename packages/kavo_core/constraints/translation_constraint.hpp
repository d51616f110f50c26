#pragma once

#include "kavo_core/generated/translation_constraint_base.hpp"

namespace kavo::model {

// A channel constraint that copies the target's position; without a target only its limits act.
class TranslationConstraint : public TranslationConstraintBase {
public:
    std::string defaultName() const override { return "Translation"; }
    void constrain(TransformComponent& component) override;
};

}  // namespace kavo::model
