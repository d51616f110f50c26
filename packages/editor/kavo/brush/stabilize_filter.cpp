#include "editor/kavo/brush/stabilize_filter.hpp"

#include <algorithm>
#include <cmath>

#include "editor/kavo/brush/brush_math.hpp"

namespace kavo::editor {

namespace {
constexpr double kStabilizeTwoPi = 2 * 3.14159265358979323846;
}

StabilizeFilter::StabilizeFilter(double stabilize) : stabilize_(stabilize), beta_(betaFor(stabilize)) {}

double StabilizeFilter::minCutoff(double s) {
    return 12 * std::pow(1.0 / 24, std::clamp(s, 0.0, 1.0));
}

double StabilizeFilter::betaFor(double s) {
    const double k = 1 - std::clamp(s, 0.0, 1.0);
    return 0.009 * k * k + 0.007;
}

Vec2D StabilizeFilter::filter(const Vec2D& raw, double dt, std::optional<double> pressure) {
    const std::optional<Vec2D> f = filtered_;
    const std::optional<Vec2D> r = lastRaw_;
    lastRaw_ = raw;
    if (f && r && stabilize_ > 0) {
        const double step = std::clamp(dt, 0.0001, 0.1);
        Vec2D v = (raw - *r) * (1 / step);
        if (velocity_) {
            const double tauD = 1 / (kStabilizeTwoPi * 1.0);
            v = *velocity_ + (v - *velocity_) * (1 / (1 + tauD / step));
        }
        velocity_ = v;
        const double cutoff = minCutoff(stabilize_) + beta_ * brush_math::len(v);
        const double a = 1 / (1 + (1 / (kStabilizeTwoPi * cutoff)) / step);
        filtered_ = *f + (raw - *f) * a;
        alpha_ = a;
        if (pressure) pressure_ = pressure_ ? *pressure_ + (*pressure - *pressure_) * a : *pressure;
        return *filtered_;
    }
    filtered_ = raw;
    velocity_ = Vec2D{0, 0};
    alpha_ = 1;
    if (pressure) pressure_ = pressure;
    return raw;
}

double StabilizeFilter::gapTo(const Vec2D& position) const {
    return filtered_ ? brush_math::dist(*filtered_, position) : 0;
}

void StabilizeFilter::catchUp(const Vec2D& target, const std::function<void(double)>& step,
                              double minGap) {
    for (int i = 0; i < 128; ++i) {
        const double gap = gapTo(target);
        if (!(gap >= minGap)) return;
        step(gap);
    }
    if (gapTo(target) >= minGap) {
        reset();
        step(0);
    }
}

void StabilizeFilter::reset() {
    filtered_.reset();
    velocity_.reset();
    lastRaw_.reset();
    pressure_.reset();
}

}  // namespace kavo::editor
