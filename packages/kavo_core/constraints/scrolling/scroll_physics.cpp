#include "kavo_core/constraints/scrolling/scroll_physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kavo_core/constraints/scrolling/clamped_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/elastic_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

namespace {

// Release speeds at or below this do not coast.
constexpr double kFlingThreshold = 100;
// Coasting below this speed turns into the spring phase.
constexpr double kRestSpeed = 5;
// The spring phase ends within this distance of its target.
constexpr double kSpringRestDistance = 0.1;
constexpr double kSpringRate = 15;
constexpr double kOutOfBoundsFrictionFactor = 4;

double clampScrollAxis(double value, double min, double max) {
    return std::max(min, std::min(max, value));
}

}  // namespace

// ---- Axis simulation ----

void ElasticAxisSimulation::run(const std::optional<std::vector<double>>& snapValues,
                                double velocity, double min, double max, double current,
                                double cycleLength) {
    isRunning_ = true;
    min_ = min;
    max_ = max;
    const bool canMove = min < max;
    speed_ = 0;
    if (canMove && std::abs(velocity) > kFlingThreshold) {
        speed_ = velocity * 0.16 * 0.16 * 0.1 * speedMultiplier_;
    }
    target_ = clampScrollAxis(current, min, max);
    current_ = current;
    snapTarget_.reset();
    if (!canMove || !snapValues) return;

    const double period = cycleLength == 0 ? 1 : cycleLength;
    double projected = -(current + speed_ / friction_);
    double cycle = 0;
    const bool loops = std::isinf(max) && max > 0;
    if (loops) {
        cycle = std::floor(projected / period);
        projected = std::fmod(projected, period);
        if (projected < 0) projected += period;
    }
    const double farEnd = loops ? std::numeric_limits<double>::infinity() : -min;
    double best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (const double s : *snapValues) {
        const double distance = std::abs(s - projected);
        if (distance < bestDistance) {
            best = s + cycle * period;
            bestDistance = distance;
        }
    }
    if (std::isfinite(farEnd) && std::abs(farEnd - projected) < bestDistance) best = farEnd;
    best = std::min(farEnd, best);
    speed_ = -(current + best) * friction_;
    snapTarget_ = -best;
}

double ElasticAxisSimulation::advance(double seconds) {
    if (seconds <= 0) return current_;
    if (speed_ != 0) {
        current_ += speed_ * seconds;
        if (current_ < min_ || current_ > max_) friction_ *= kOutOfBoundsFrictionFactor;
        const double k = std::min(seconds * friction_, 1.0);
        speed_ -= speed_ * k;
        if (std::abs(speed_) < kRestSpeed) {
            speed_ = 0;
            target_ = clampScrollAxis(current_, min_, max_);
        }
        return current_;
    }
    const double d = target_ - current_;
    if (d != 0 && std::abs(d) >= kSpringRestDistance) {
        current_ += d * std::min(seconds * kSpringRate, 1.0);
        return current_;
    }
    current_ = snapTarget_.value_or(target_);
    isRunning_ = false;
    return current_;
}

double ElasticAxisSimulation::clamp(double min, double max, double value) const {
    if (value < min) return min - std::pow(min - value, elasticFactor_);
    if (value > max) return max + std::pow(value - max, elasticFactor_);
    return value;
}

void ElasticAxisSimulation::scrollTo(double current, double target, double min, double max) {
    isRunning_ = true;
    current_ = current;
    target_ = target;
    min_ = min;
    max_ = max;
    speed_ = 0;
    snapTarget_.reset();
}

void ElasticAxisSimulation::shift(double delta) {
    target_ += delta;
    current_ += delta;
    min_ += delta;
    if (snapTarget_) *snapTarget_ += delta;
}

// ---- Shared physics ----

ScrollConstraint* ScrollPhysics::constraint() const {
    return dynamic_cast<ScrollConstraint*>(constraint_.lock().get());
}

void ScrollPhysics::setConstraint(ScrollConstraint* value) {
    if (value == constraint()) return;
    if (value != nullptr) {
        constraint_ = std::static_pointer_cast<Component>(value->shared_from_this());
    } else {
        constraint_.reset();
    }
    setConstraintId(value != nullptr ? value->id() : core::Id());
    markRebuildDependencies();
}

ScrollConstraint* ScrollPhysics::resolveConstraint(const core::Id& id) const {
    KavoFile* file = document();
    return file != nullptr ? file->resolve<ScrollConstraint>(id).get() : nullptr;
}

void ScrollPhysics::constraintIdChanged(const core::Id&, const core::Id& to) {
    ScrollConstraint* resolved = resolveConstraint(to);
    if (resolved == constraint()) return;
    if (resolved != nullptr) {
        constraint_ = std::static_pointer_cast<Component>(resolved->shared_from_this());
    } else {
        constraint_.reset();
    }
    markRebuildDependencies();
}

void ScrollPhysics::onAddedDirty() {
    ScrollPhysicsBase::onAddedDirty();
    if (constraint() == nullptr) constraintIdChanged(core::Id(), constraintId());
}

void ScrollPhysics::buildDependencies() {
    ScrollPhysicsBase::buildDependencies();
    if (auto* owner = constraint()) owner->addDependent(*this);
}

bool ScrollPhysics::validate() {
    if (!ScrollPhysicsBase::validate()) return false;
    return constraint() != nullptr || resolveConstraint(constraintId()) != nullptr;
}

void ScrollPhysics::accumulate(const native::Vec2D& delta, double timeStamp) {
    const double t = timeStamp / 1000000.0;
    const double dt = t - lastTime_;
    if (dt > 0) {
        const native::Vec2D previous = speed_;
        speed_ = {delta.x / dt, delta.y / dt};
        flingVelocity_ = {(previous.x + delta.x / dt) / dt, (previous.y + delta.y / dt) / dt};
    }
    lastTime_ = t;
}

void ScrollPhysics::stop() {
    isRunning_ = false;
    speed_ = {0, 0};
}

void ScrollPhysics::reset() {
    speed_ = {0, 0};
    flingVelocity_ = {0, 0};
    stop();
}

void ScrollPhysics::prepare(DraggableConstraintDirection) { reset(); }

// ---- Clamped ----

void ClampedScrollPhysics::run(const native::Vec2D& lower, const native::Vec2D& upper,
                               const native::Vec2D& current,
                               const std::optional<std::vector<native::Vec2D>>&,
                               const native::Vec2D&, const native::Vec2D&) {
    setRunning(true);
    value_ = clamp(lower, upper, current);
}

native::Vec2D ClampedScrollPhysics::advance(double) {
    stop();
    return value_;
}

native::Vec2D ClampedScrollPhysics::clamp(const native::Vec2D& lower, const native::Vec2D& upper,
                                          const native::Vec2D& value) const {
    return {clampScrollAxis(value.x, lower.x, upper.x), clampScrollAxis(value.y, lower.y, upper.y)};
}

// The constraint jumps there itself.
void ClampedScrollPhysics::scrollToPosition(const native::Vec2D&, bool, const native::Vec2D&,
                                            const native::Vec2D&, const native::Vec2D&, bool) {}

bool ClampedScrollPhysics::equalParameters(const ScrollPhysics& other) const {
    return dynamic_cast<const ClampedScrollPhysics*>(&other) != nullptr;
}

// ---- Elastic ----

ElasticAxisSimulation ElasticScrollPhysics::makeSimulation() const {
    return ElasticAxisSimulation(friction(), speedMultiplier(), elasticFactor());
}

void ElasticScrollPhysics::reset() {
    ScrollPhysics::reset();
    simulationX_.reset();
    simulationY_.reset();
}

void ElasticScrollPhysics::prepare(DraggableConstraintDirection direction) {
    reset();
    if (constrainsHorizontal(direction)) simulationX_ = makeSimulation();
    if (constrainsVertical(direction)) simulationY_ = makeSimulation();
}

void ElasticScrollPhysics::run(const native::Vec2D& lower, const native::Vec2D& upper,
                               const native::Vec2D& current,
                               const std::optional<std::vector<native::Vec2D>>& snapPoints,
                               const native::Vec2D& contentSize, const native::Vec2D&) {
    setRunning(true);
    const auto axisValues = [&](bool horizontal) -> std::optional<std::vector<double>> {
        if (!snapPoints) return std::nullopt;
        std::vector<double> values;
        values.reserve(snapPoints->size());
        for (const auto& p : *snapPoints) values.push_back(horizontal ? p.x : p.y);
        return values;
    };
    if (simulationX_) {
        simulationX_->run(axisValues(true), flingVelocity().x, lower.x, upper.x, current.x,
                          contentSize.x);
    }
    if (simulationY_) {
        simulationY_->run(axisValues(false), flingVelocity().y, lower.y, upper.y, current.y,
                          contentSize.y);
    }
}

native::Vec2D ElasticScrollPhysics::advance(double seconds) {
    const double previousX = simulationX_ ? simulationX_->current() : 0;
    const double previousY = simulationY_ ? simulationY_->current() : 0;
    const double x = simulationX_ ? simulationX_->advance(seconds) : 0;
    const double y = simulationY_ ? simulationY_->advance(seconds) : 0;
    if (seconds > 0) setSpeed({(x - previousX) / seconds, (y - previousY) / seconds});
    if (!isMoving()) reset();
    return {x, y};
}

native::Vec2D ElasticScrollPhysics::clamp(const native::Vec2D& lower, const native::Vec2D& upper,
                                          const native::Vec2D& value) const {
    return {simulationX_ ? simulationX_->clamp(lower.x, upper.x, value.x) : 0,
            simulationY_ ? simulationY_->clamp(lower.y, upper.y, value.y) : 0};
}

void ElasticScrollPhysics::scrollToPosition(const native::Vec2D& current, bool horizontal,
                                            const native::Vec2D& upper,
                                            const native::Vec2D& lower,
                                            const native::Vec2D& target, bool vertical) {
    if (horizontal) {
        if (!simulationX_) simulationX_ = makeSimulation();
        simulationX_->scrollTo(current.x, target.x, lower.x, upper.x);
    }
    if (vertical) {
        if (!simulationY_) simulationY_ = makeSimulation();
        simulationY_->scrollTo(current.y, target.y, lower.y, upper.y);
    }
}

bool ElasticScrollPhysics::equalParameters(const ScrollPhysics& other) const {
    const auto* elastic = dynamic_cast<const ElasticScrollPhysics*>(&other);
    return elastic != nullptr && elastic->friction() == friction() &&
           elastic->speedMultiplier() == speedMultiplier() &&
           elastic->elasticFactor() == elasticFactor();
}

bool ElasticScrollPhysics::isMoving() const {
    return (simulationX_ && simulationX_->isRunning()) ||
           (simulationY_ && simulationY_->isRunning());
}

}  // namespace kavo::model
