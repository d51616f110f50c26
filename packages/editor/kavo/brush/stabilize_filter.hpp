#pragma once

#include <functional>
#include <optional>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::editor {

using native::Vec2D;

// Smooths the pen position while drawing: a low-pass filter whose cutoff
// rises with pen speed, so slow movement is steadied and fast movement
// follows the pen. Pressure is smoothed with the same factor. One per stroke.
class StabilizeFilter {
public:
    explicit StabilizeFilter(double stabilize);

    Vec2D filter(const Vec2D& raw, double dt, std::optional<double> pressure = std::nullopt);
    // Lets the ink catch up with a resting pen: calls `step` with the current
    // gap while it is at least minGap, at most 128 times; when that is not
    // enough, resets and calls step(0) once so the next sample snaps.
    void catchUp(const Vec2D& target, const std::function<void(double gap)>& step, double minGap);
    double gapTo(const Vec2D& position) const;
    void reset();

    static double minCutoff(double s);
    static double betaFor(double s);

    double stabilize() const { return stabilize_; }
    double beta() const { return beta_; }
    double alpha() const { return alpha_; }
    const std::optional<Vec2D>& filtered() const { return filtered_; }
    const std::optional<Vec2D>& velocity() const { return velocity_; }
    const std::optional<double>& pressure() const { return pressure_; }

private:
    double stabilize_;
    double beta_;
    std::optional<Vec2D> filtered_;
    std::optional<Vec2D> velocity_;
    std::optional<Vec2D> lastRaw_;
    std::optional<double> pressure_;
    double alpha_ = 1;
};

}  // namespace kavo::editor
