// How a scroll constraint's offsets move once the user lets go. Offsets are
// 0 at the start of the content and grow negative toward its end; on each
// axis the lower bound is the largest offset and the upper bound 0 (or
// +infinity on a looping axis).
#pragma once

#include <optional>
#include <vector>

#include "kavo_core/constraints/draggable_constraint.hpp"
#include "kavo_core/generated/scroll_physics_base.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

class ScrollConstraint;

enum class ScrollPhysicsType { elastic = 0, clamped = 1 };

// One axis of elastic physics: coasting with friction, then a spring to the
// target (or the snap target), with elastic resistance shown past the bounds.
class ElasticAxisSimulation {
public:
    ElasticAxisSimulation(double friction, double speedMultiplier, double elasticFactor)
        : friction_(friction), speedMultiplier_(speedMultiplier), elasticFactor_(elasticFactor) {}

    // `snapValues` are distances from the start of the content; `cycleLength`
    // is the period of a looping axis.
    void run(const std::optional<std::vector<double>>& snapValues, double velocity, double min,
             double max, double current, double cycleLength);
    double advance(double seconds);
    double clamp(double min, double max, double value) const;
    void scrollTo(double current, double target, double min, double max);
    void shift(double delta);

    bool isRunning() const { return isRunning_; }
    double current() const { return current_; }
    double target() const { return target_; }
    double speed() const { return speed_; }
    double friction() const { return friction_; }
    std::optional<double> snapTarget() const { return snapTarget_; }

private:
    bool isRunning_ = false;
    double target_ = 0;
    double current_ = 0;
    double speed_ = 0;
    double min_ = 0;
    double max_ = 0;
    double friction_;
    double speedMultiplier_;
    double elasticFactor_;
    std::optional<double> snapTarget_;
};

// The document object behind a scroll constraint's physics; one per
// constraint, found again through `constraintId` when a document loads.
class ScrollPhysics : public ScrollPhysicsBase {
public:
    ScrollConstraint* constraint() const;
    void setConstraint(ScrollConstraint* value);

    bool isRunning() const { return isRunning_; }
    void setRunning(bool value) { isRunning_ = value; }
    const native::Vec2D& speed() const { return speed_; }
    const native::Vec2D& flingVelocity() const { return flingVelocity_; }

    // Measures a drag step: `timeStamp` in microseconds, 0 when the event has none.
    void accumulate(const native::Vec2D& delta, double timeStamp);
    void clearVelocity() { speed_ = {0, 0}; }
    void stop();
    virtual void reset();
    virtual void prepare(DraggableConstraintDirection direction);
    virtual void run(const native::Vec2D& lower, const native::Vec2D& upper,
                     const native::Vec2D& current,
                     const std::optional<std::vector<native::Vec2D>>& snapPoints,
                     const native::Vec2D& contentSize, const native::Vec2D& viewportSize) = 0;
    virtual native::Vec2D advance(double seconds) = 0;
    virtual native::Vec2D clamp(const native::Vec2D& lower, const native::Vec2D& upper,
                                const native::Vec2D& value) const = 0;
    virtual void scrollToPosition(const native::Vec2D& current, bool horizontal,
                                  const native::Vec2D& upper, const native::Vec2D& lower,
                                  const native::Vec2D& target, bool vertical) = 0;
    virtual bool equalParameters(const ScrollPhysics& other) const = 0;
    // Active: prepared for a motion; running: a motion is under way.
    virtual bool isActive() const { return isRunning_; }
    virtual bool isMoving() const { return isRunning_; }

    void onAddedDirty() override;
    void buildDependencies() override;
    bool validate() override;
    // Physics hang off no component; the constraint names them by id.
    bool canBeOrphaned() const override { return true; }

protected:
    void constraintIdChanged(const core::Id& from, const core::Id& to) override;
    void setSpeed(const native::Vec2D& value) { speed_ = value; }

private:
    ScrollConstraint* resolveConstraint(const core::Id& id) const;

    std::weak_ptr<Component> constraint_;
    bool isRunning_ = false;
    native::Vec2D speed_;
    native::Vec2D flingVelocity_;
    double lastTime_ = 0;
};

}  // namespace kavo::model
