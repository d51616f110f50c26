#pragma once

#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/generated/constraint_base.hpp"

namespace kavo::model {

// A child of a transform component that rewrites that component's world
// transform right after it is composed, mixing its result in by `strength`.
// Constraints run in child order, each from the previous one's result.
class Constraint : public ConstraintBase, public Constrainer {
public:
    // The parent when it is a transform component.
    TransformComponent* constrainedComponent() const;

    bool validate() override;
    void buildDependencies() override;
    void onDirty(int64_t dirt) override;
    void onRemoved() override;
    void pasteAt(Component& target, bool below = false) override;
    virtual void markConstraintDirty();
    // Each concrete constraint's work; kinds not written yet leave the
    // transform as composed.
    void constrain(TransformComponent& /*component*/) override {}
    std::string timelineParentGroup() const { return "constraints"; }

    // Shared helpers of the concrete constraints.
    // The parent's world transform, or identity when the parent is no
    // transform component.
    static const native::Mat2D& parentWorld(const Component& component);
    static native::Vec2D inParentSpace(const Component& component, const native::Vec2D& point);
    static native::Mat2D offsetInParentFrame(const TransformComponent& component,
                                             const native::Mat2D& m);
    static void composeLandingAnchor(TransformComponent& component,
                                     const native::TransformComponents& components, double t);
    static void landAnchor(TransformComponent& component, double t);
    static void composeKeepingAnchor(TransformComponent& component,
                                     const native::TransformComponents& components);
    // `to` − `from` brought into (−π, π] after both are taken into [0, 2π).
    static double shortestTurn(double from, double to);
    // value mod 2π, taken into [0, 2π).
    static double positiveTurn(double value);

protected:
    void strengthChanged(double from, double to) override;
    void flagsChanged(int64_t from, int64_t to) override;
    // A new place in the list changes what the constraints before it left.
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;
    // Marks the constrained component, never through an override.
    void markConstrainedDirty();
};

}  // namespace kavo::model
