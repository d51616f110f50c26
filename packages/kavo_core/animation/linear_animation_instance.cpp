#include "kavo_core/animation/linear_animation_instance.hpp"

#include <cmath>

#include "kavo_core/animation/linear_animation.hpp"

namespace kavo::model {

LinearAnimationInstance::LinearAnimationInstance(std::shared_ptr<LinearAnimation> animation,
                                                 double speedMultiplier)
    : animation_(std::move(animation)),
      time_(speedMultiplier >= 0 ? animation_->startTime() : animation_->endTime()),
      speedDirection_(speedMultiplier >= 0 ? 1 : -1) {}

void LinearAnimationInstance::setTime(double seconds) {
    if (seconds == time_) return;
    lastTotalTime_ = seconds - (totalTime_ - lastTotalTime_);
    totalTime_ = seconds;
    time_ = seconds;
    direction_ = 1.0;
}

double LinearAnimationInstance::directedSpeed() const { return animation_->speed() * direction_; }

bool LinearAnimationInstance::shouldKeepGoing(double speedMultiplier) const {
    const LinearAnimation& timeline = *animation_;
    if (timeline.loop() != Loop::oneShot) return true;
    const double d = timeline.speed() * direction_ * speedMultiplier;
    if (d > 0) return time_ < timeline.endSeconds();
    if (d < 0) return time_ > timeline.startSeconds();
    return false;
}

double LinearAnimationInstance::progress() const {
    const double span = std::abs(animation_->endTime() - animation_->startTime());
    if (span == 0.0) return 0.0;
    return std::abs(time_ - animation_->startTime()) / span;
}

void LinearAnimationInstance::report(KeyedCallbackReporter* reporter, double from, double to,
                                     bool fromPong) const {
    if (reporter != nullptr) {
        animation_->reportKeyedCallbacks(*reporter, speedDirection_, from, to, fromPong);
    }
}

bool LinearAnimationInstance::advance(double elapsedSeconds, KeyedCallbackReporter* reporter) {
    const LinearAnimation& timeline = *animation_;
    const double delta = elapsedSeconds * timeline.speed() * direction_;
    spilledTime_ = 0.0;
    if (delta == 0.0) return true;
    // An endless step would bounce for ever.
    if (!std::isfinite(delta)) return keepGoing();

    const auto fps = static_cast<double>(timeline.playFps());
    const auto start = static_cast<double>(timeline.startFrame());
    const auto end = static_cast<double>(timeline.endFrame());
    const double range = end - start;
    // An empty (or inverted) play range has nowhere to go: folding into it
    // would divide by zero and bouncing in it would never end.
    if (!(range > 0.0)) return keepGoing();

    lastTotalTime_ = totalTime_;
    totalTime_ += std::abs(delta);
    const bool wasStopped = !keepGoing();

    const double from = time_;
    time_ += delta;
    report(reporter, from, time_, false);

    double frames = time_ * fps;
    int stepDirection = delta < 0 ? -1 : 1;
    switch (timeline.loop()) {
        case Loop::oneShot:
            if (stepDirection == 1 && frames > end) {
                spilledTime_ = (frames - end) / (delta * fps) * elapsedSeconds;
                time_ = end / fps;
            } else if (stepDirection == -1 && frames < start) {
                spilledTime_ = (start - frames) / std::abs(delta * fps) * elapsedSeconds;
                time_ = start / fps;
            }
            break;
        case Loop::loop:
            if (stepDirection == 1 && frames >= end) {
                const double m = std::fmod(std::fmod(frames - start, range) + range, range);
                spilledTime_ = m / (delta * fps) * elapsedSeconds;
                time_ = (start + m) / fps;
                report(reporter, 0.0, time_, false);
            } else if (stepDirection == -1 && frames <= start) {
                const double m = std::fmod(std::fmod(start - frames, range) + range, range);
                spilledTime_ = std::abs(m / (delta * fps)) * elapsedSeconds;
                time_ = (end - m) / fps;
                report(reporter, timeline.endSeconds(), time_, false);
            }
            break;
        case Loop::pingPong: {
            bool fromBounce = true;
            while (true) {
                double bounceFrom = 0.0;
                if (stepDirection == 1 && frames >= end) {
                    spilledTime_ = (frames - end) / fps;
                    frames = 2.0 * end - frames;
                    bounceFrom = timeline.endSeconds();
                } else if (stepDirection == -1 && frames < start) {
                    spilledTime_ = (start - frames) / fps;
                    frames = 2.0 * start - frames;
                    bounceFrom = timeline.startSeconds();
                } else {
                    break;
                }
                time_ = frames / fps;
                direction_ *= -1.0;
                stepDirection *= -1;
                report(reporter, bounceFrom, time_, fromBounce);
                fromBounce = !fromBounce;
            }
            break;
        }
    }
    if (wasStopped) spilledTime_ = 0.0;
    return keepGoing();
}

void LinearAnimationInstance::apply(KavoCoreContext& core, double mix) const {
    animation_->apply(core, time_, mix, this);
}

}  // namespace kavo::model
