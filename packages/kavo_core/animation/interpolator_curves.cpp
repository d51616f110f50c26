#include "kavo_core/animation/interpolator_curves.hpp"

#include <cmath>
#include <numbers>

namespace kavo::model {

namespace {
constexpr double cubicSampleStep = 0.1;
constexpr double newtonMinSlope = 0.001;
constexpr int newtonIterations = 4;
constexpr double bisectionPrecision = 0.0000001;
constexpr int bisectionIterations = 10;
}  // namespace

InterpolatorCubicFactor::InterpolatorCubicFactor(double x1, double x2)
    : x1_(x1),
      x2_(x2),
      a_(1.0 - 3.0 * x2 + 3.0 * x1),
      b_(3.0 * x2 - 6.0 * x1),
      c_(3.0 * x1) {
    for (int i = 0; i < sampleCount; i++) samples_[i] = xAt(i * cubicSampleStep);
}

double InterpolatorCubicFactor::getT(double x) const {
    double intervalStart = 0.0;
    int i = 1;
    for (; i != sampleCount - 1 && samples_[i] <= x; i++) intervalStart += cubicSampleStep;
    const double span = samples_[i] - samples_[i - 1];
    const double guess =
        intervalStart + (x - samples_[i - 1]) / span * cubicSampleStep;
    const double slope = slopeAt(guess);
    if (slope >= newtonMinSlope) {
        double t = guess;
        for (int step = 0; step < newtonIterations; step++) {
            const double d = slopeAt(t);
            if (d == 0.0) return t;
            t -= (xAt(t) - x) / d;
        }
        return t;
    }
    if (slope == 0.0) return guess;
    double low = intervalStart;
    double high = intervalStart + cubicSampleStep;
    double mid = low;
    for (int step = 0; step < bisectionIterations; step++) {
        mid = low + (high - low) / 2.0;
        const double error = xAt(mid) - x;
        if (error > 0.0) {
            high = mid;
        } else {
            low = mid;
        }
        if (std::abs(error) <= bisectionPrecision) break;
    }
    return mid;
}

std::shared_ptr<const CubicEase> CubicEase::make(double x1, double y1, double x2, double y2) {
    if (x1 == y1 && x2 == y2) {
        static const auto identity = std::make_shared<const LinearCubicEase>();
        return identity;
    }
    return std::make_shared<const Cubic>(x1, y1, x2, y2);
}

Cubic::Cubic(double x1, double y1, double x2, double y2) : factor_(x1, x2), y1_(y1), y2_(y2) {}

double Cubic::transform(double t) const {
    const double u = factor_.getT(t);
    return (((1.0 - 3.0 * y2_ + 3.0 * y1_) * u + (3.0 * y2_ - 6.0 * y1_)) * u + 3.0 * y1_) * u;
}

CubicValueCurve::CubicValueCurve(double x1, double x2, double from, double y1, double y2,
                                 double to)
    : factor_(x1, x2),
      a_(to + 3.0 * (y1 - y2) - from),
      b_(3.0 * (y2 - 2.0 * y1 + from)),
      c_(3.0 * (y1 - from)),
      d_(from) {}

double CubicValueCurve::transform(double x) const {
    const double u = factor_.getT(x);
    return ((a_ * u + b_) * u + c_) * u + d_;
}

ElasticEase ElasticEase::make(double amplitude, double period) {
    if (period == 0.0) period = 0.5;
    // A NaN amplitude takes the first branch, as a comparison with it fails.
    const double s = amplitude < 1.0 ? period / 4.0
                                     : period / (2.0 * std::numbers::pi) * std::asin(1.0 / amplitude);
    return ElasticEase(amplitude, period, s);
}

double ElasticEase::computeActualAmplitude(double x) const {
    if (amplitude_ >= 1.0) return amplitude_;
    const double ratio = std::abs(x) / std::abs(s_);
    if (std::abs(x) < std::abs(s_)) return amplitude_ * ratio + (1.0 - ratio);
    return amplitude_;
}

double ElasticEase::easeIn(double x) const {
    const double y = x - 1.0;
    return -(computeActualAmplitude(y) * std::pow(2.0, 10.0 * y) *
             std::sin((-y - s_) * (2.0 * std::numbers::pi) / period_));
}

double ElasticEase::easeOut(double x) const {
    return computeActualAmplitude(x) * std::pow(2.0, -10.0 * x) *
               std::sin((x - s_) * (2.0 * std::numbers::pi) / period_) +
           1.0;
}

double ElasticEase::easeInOut(double x) const {
    const double y = 2.0 * x - 1.0;
    const double a = computeActualAmplitude(y);
    if (y < 0.0) {
        return -0.5 * a * std::pow(2.0, 10.0 * y) *
               std::sin((-y - s_) * (2.0 * std::numbers::pi) / period_);
    }
    return 0.5 * a * std::pow(2.0, -10.0 * y) *
               std::sin((y - s_) * (2.0 * std::numbers::pi) / period_) +
           1.0;
}

double ElasticEase::ease(Easing easing, double x) const {
    switch (easing) {
        case Easing::easeOut:
            return easeOut(x);
        case Easing::easeInOut:
            return easeInOut(x);
        case Easing::easeIn:
            break;
    }
    return easeIn(x);
}

}  // namespace kavo::model
