#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kavo_core/constraints/transform_space_constraint.hpp"
#include "kavo_core/generated/follow_path_constraint_base.hpp"

namespace kavo::native {
class PathMeasure;
class RenderPath;
}  // namespace kavo::native

namespace kavo::model {

// Measures a built world path; the runtime library's measure unless a test
// puts its own in.
using FollowPathMeasureMaker =
    std::function<std::unique_ptr<native::PathMeasure>(native::RenderPath& path)>;
void setFollowPathMeasureMaker(FollowPathMeasureMaker maker);

// Places its constrained component on a point of a target shape's (or
// path's) outline, a fraction `distance` along it, optionally turned along
// the path.
class FollowPathConstraint : public FollowPathConstraintBase {
public:
    FollowPathConstraint();
    ~FollowPathConstraint() override;

    std::string defaultName() const override { return "Follow Path"; }
    bool validate() override;
    void buildDependencies() override;
    // Rebuilds the world path and its measure, whatever the dirt.
    void update(int64_t dirt) override;
    void constrain(TransformComponent& component) override;

    native::Mat2D targetTransform(double distance);
    // The blend of the component's transform `world` with `target`; none when
    // the target's parent cannot be inverted in local source space.
    std::optional<native::TransformComponents> constrainHelper(const native::Mat2D& world,
                                                               native::Mat2D target,
                                                               const native::Mat2D* parentWorld);
    static std::optional<std::string> timelinePropertyUIKey(core::PropertyKey key);
    const native::PathMeasure* pathMeasure() const { return measure_.get(); }

protected:
    void distanceChanged(double, double) override { markConstraintDirty(); }
    void orientChanged(bool, bool) override { markConstraintDirty(); }
    void offsetChanged(bool, bool) override { markConstraintDirty(); }
    bool hasPathTarget() const;

private:
    std::unique_ptr<native::RenderPath> worldPath_;
    std::unique_ptr<native::PathMeasure> measure_;
};

}  // namespace kavo::model
