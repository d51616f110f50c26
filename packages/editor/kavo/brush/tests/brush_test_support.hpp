#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "editor/kavo/brush/brush_spine_io.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::editor::testing {

// The fake timer source, installed for the life of the object.
class FakeTimers : public utilities::FakeTimers {
public:
    FakeTimers() { utilities::setTimerSource(this); }
    ~FakeTimers() override { utilities::setTimerSource(nullptr); }
    std::size_t pending() const { return timers.size(); }
};

inline double distance(Vec2D a, Vec2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline double length(Vec2D v) { return std::hypot(v.x, v.y); }

inline FitCubic straightCubic(Vec2D a, Vec2D b) {
    return {a, a + (b - a) * (1.0 / 3), a + (b - a) * (2.0 / 3), b};
}

// A smooth random pen path: a wandering heading at a steady step.
inline std::vector<Vec2D> randomStroke(std::mt19937& rng, int count, double step) {
    std::uniform_real_distribution<double> turn(-0.25, 0.25);
    std::uniform_real_distribution<double> start(-200, 200);
    std::vector<Vec2D> points;
    Vec2D p{start(rng), start(rng)};
    double heading = start(rng);
    double bend = 0;
    for (int i = 0; i < count; ++i) {
        points.push_back(p);
        bend = std::clamp(bend + turn(rng) * 0.2, -0.08, 0.08);
        heading += bend;
        p = p + Vec2D{std::cos(heading), std::sin(heading)} * step;
    }
    return points;
}

inline std::vector<BrushSample> samplesOf(const std::vector<Vec2D>& points, double pressure = 1) {
    std::vector<BrushSample> out;
    for (const auto& p : points) out.push_back({p, pressure});
    return out;
}

}  // namespace kavo::editor::testing
