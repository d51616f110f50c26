#pragma once

#include <memory>
#include <optional>

namespace kavo::ui {

// Where a scrollable stands: its offset and the range it may take.
struct ScrollMetrics {
    double pixels = 0;
    double minScrollExtent = 0;
    double maxScrollExtent = 0;
    bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
};

// Motion of a scroll position after the pointer lets go.
class ScrollSimulation {
public:
    virtual ~ScrollSimulation() = default;
    virtual double x(double seconds) const = 0;
    virtual double dx(double seconds) const = 0;
    virtual bool isDone(double seconds) const = 0;
};

// Puts the position at its target at once and stays there.
class ForceSetPositionSimulation : public ScrollSimulation {
public:
    explicit ForceSetPositionSimulation(double target) : target_(target) {}
    double target() const { return target_; }
    double x(double) const override { return target_; }
    double dx(double) const override { return 0; }
    bool isDone(double) const override { return true; }

    static constexpr double kDistanceTolerance = 0.001;
    static constexpr double kTimeTolerance = 0.001;
    static constexpr double kVelocityTolerance = 0.001;

private:
    double target_;
};

// How a scrollable reacts when released.
class ScrollPhysics {
public:
    virtual ~ScrollPhysics() = default;
    // Slower releases than this (logical pixels per second) are a standstill.
    virtual double toleranceVelocity() const { return 20.0; }
    // Null: the position stays where it is.
    virtual std::unique_ptr<ScrollSimulation> createBallisticSimulation(
        const ScrollMetrics& position, double velocity) const = 0;
};

// Never flings: a release only brings an out-of-range position back into range.
class ClampNeverScrollPhysics : public ScrollPhysics {
public:
    explicit ClampNeverScrollPhysics(std::shared_ptr<const ScrollPhysics> parent = nullptr)
        : parent_(std::move(parent)) {}
    const std::shared_ptr<const ScrollPhysics>& parent() const { return parent_; }
    std::shared_ptr<ClampNeverScrollPhysics> applyTo(
        std::shared_ptr<const ScrollPhysics> ancestor) const {
        return std::make_shared<ClampNeverScrollPhysics>(std::move(ancestor));
    }
    std::unique_ptr<ScrollSimulation> createBallisticSimulation(const ScrollMetrics& position,
                                                                double velocity) const override;

private:
    std::shared_ptr<const ScrollPhysics> parent_;
};

// A scroll offset bound to one scrollable, with the physics it uses.
class ScrollPosition {
public:
    ScrollPosition(ScrollMetrics metrics, std::shared_ptr<const ScrollPhysics> physics)
        : metrics_(metrics), physics_(std::move(physics)) {}
    const ScrollMetrics& metrics() const { return metrics_; }
    const ScrollPhysics& physics() const { return *physics_; }
    void setPixels(double pixels) { metrics_.pixels = pixels; }
    void setExtents(double minExtent, double maxExtent) {
        metrics_.minScrollExtent = minExtent;
        metrics_.maxScrollExtent = maxExtent;
    }

private:
    ScrollMetrics metrics_;
    std::shared_ptr<const ScrollPhysics> physics_;
};

// The scroll controller of the timeline and the tab strip: whatever physics the
// scrollable offers, its positions never fling.
class BouncyCustomScrollController {
public:
    explicit BouncyCustomScrollController(double initialScrollOffset = 0)
        : initialScrollOffset_(initialScrollOffset) {}
    std::unique_ptr<ScrollPosition> createScrollPosition(
        std::shared_ptr<const ScrollPhysics> offered, const ScrollPosition* oldPosition) const;

private:
    double initialScrollOffset_;
};

}  // namespace kavo::ui
