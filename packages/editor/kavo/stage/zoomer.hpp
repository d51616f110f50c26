#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace kavo::editor {

// A zoom range of a stage kind.
struct ZoomRange {
    double min = 0.05;
    double max = 256.0;
    double clamp(double value) const { return value < min ? min : (value > max ? max : value); }
};

// Turns wheel steps into zoom changes that follow the wheel's speed.
class Zoomer {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    explicit Zoomer(Clock now) : now_(std::move(now)) {}

    static constexpr std::chrono::milliseconds thresholdDuration{500};
    // The zoom change of one step; 0 for a reversed step right after another.
    double velocity(bool isTrackpad, double dy, double zoom);

private:
    Clock now_;
    std::optional<std::chrono::system_clock::time_point> lastTime_;
    double lastDirection_ = 0;
};

}  // namespace kavo::editor
