#pragma once

#include <memory>

namespace kavo::model {

class KavoCoreContext;
class KeyedCallbackReporter;
class LinearAnimation;

// One playback of a timeline: its time, direction and the time accumulated
// and spilled past an end. Keeps its timeline alive. UI thread only.
class LinearAnimationInstance {
public:
    // Starts at the timeline's start time, or at its end time for a
    // negative multiplier.
    explicit LinearAnimationInstance(std::shared_ptr<LinearAnimation> animation,
                                     double speedMultiplier = 1.0);

    const LinearAnimation& animation() const { return *animation_; }
    double time() const { return time_; }
    // A new time resets the direction to forward.
    void setTime(double seconds);
    double direction() const { return direction_; }
    void resetDirection() { direction_ = 1.0; }
    int speedDirection() const { return speedDirection_; }
    double totalTime() const { return totalTime_; }
    double lastTotalTime() const { return lastTotalTime_; }
    double spilledTime() const { return spilledTime_; }
    void clearSpilledTime() { spilledTime_ = 0.0; }

    // Moves the time by `elapsedSeconds` at the timeline's speed, in its loop
    // mode, reporting crossed callback keyframes; answers keepGoing(). On a
    // play range of no length the time holds.
    bool advance(double elapsedSeconds, KeyedCallbackReporter* reporter = nullptr);
    void apply(KavoCoreContext& core, double mix = 1.0) const;

    bool keepGoing() const { return shouldKeepGoing(1.0); }
    bool shouldKeepGoing(double speedMultiplier) const;
    double directedSpeed() const;
    // From 0 at the start time to 1 at the end time; 0 on an empty range.
    double progress() const;

private:
    void report(KeyedCallbackReporter* reporter, double from, double to, bool fromPong) const;

    std::shared_ptr<LinearAnimation> animation_;
    double time_ = 0.0;
    int speedDirection_ = 1;
    double direction_ = 1.0;
    double totalTime_ = 0.0;
    double lastTotalTime_ = 0.0;
    double spilledTime_ = 0.0;
};

}  // namespace kavo::model
