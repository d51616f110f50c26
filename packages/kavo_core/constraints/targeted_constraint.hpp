#pragma once

#include "kavo_core/constraints/constraint.hpp"
#include "kavo_core/generated/targeted_constraint_base.hpp"

namespace kavo::model {

// A constraint that reads another component, its target. The target keeps
// the set of constraints aimed at it; the constraint owns neither.
class TargetedConstraint : public TargetedConstraintBase {
public:
    TargetedConstraint();
    ~TargetedConstraint() override;

    WorldTransformComponent* target() const;
    void setTarget(WorldTransformComponent* value);

    void onAddedDirty() override;
    void buildDependencies() override;
    void onRemoved() override;

protected:
    void targetIdChanged(const core::Id& from, const core::Id& to) override;
    WorldTransformComponent* resolveTarget(const core::Id& id) const;
    // Stores the link without touching `targetId`.
    void linkTarget(WorldTransformComponent* value);

private:
    void targetRemoved();

    std::weak_ptr<Component> target_;
    core::RemovedCallbackRef onTargetRemoved_;
};

}  // namespace kavo::model
