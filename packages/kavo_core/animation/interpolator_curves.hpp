#pragma once

#include <array>
#include <memory>

namespace kavo::model {

// The x of a cubic Bezier from (0, 0) to (1, 1) sampled at u = 0, 0.1, ... 1,
// so that solving for u starts close to the answer.
class InterpolatorCubicFactor {
public:
    static constexpr int sampleCount = 11;

    InterpolatorCubicFactor(double x1, double x2);

    double x1() const { return x1_; }
    double x2() const { return x2_; }
    double sample(int index) const { return samples_[index]; }
    // The curve parameter whose x is `x`.
    double getT(double x) const;
    double xAt(double u) const { return ((a_ * u + b_) * u + c_) * u; }

private:
    double slopeAt(double u) const { return 3.0 * a_ * u * u + 2.0 * b_ * u + c_; }

    double x1_;
    double x2_;
    double a_;
    double b_;
    double c_;
    std::array<double, sampleCount> samples_{};
};

// An easing curve of a time fraction. Immutable; replaced when its points change.
class CubicEase {
public:
    virtual ~CubicEase() = default;
    virtual double transform(double t) const = 0;
    virtual bool isIdentity() const { return false; }
    // The identity when both control points lie on the diagonal.
    static std::shared_ptr<const CubicEase> make(double x1, double y1, double x2, double y2);
};

class LinearCubicEase final : public CubicEase {
public:
    double transform(double t) const override { return t; }
    bool isIdentity() const override { return true; }
};

class Cubic final : public CubicEase {
public:
    Cubic(double x1, double y1, double x2, double y2);
    double transform(double t) const override;
    double y1() const { return y1_; }
    double y2() const { return y2_; }

private:
    InterpolatorCubicFactor factor_;
    double y1_;
    double y2_;
};

// A cubic Bezier in value space through from, y1, y2, to, with time
// remapped by (x1, x2).
class CubicValueCurve {
public:
    CubicValueCurve(double x1, double x2, double from, double y1, double y2, double to);
    double transform(double x) const;

private:
    InterpolatorCubicFactor factor_;
    double a_;
    double b_;
    double c_;
    double d_;
};

enum class Easing { easeIn = 0, easeOut = 1, easeInOut = 2 };

// An oscillating overshoot of `amplitude` with `period`; `s` is the phase.
class ElasticEase {
public:
    ElasticEase(double amplitude, double period, double s)
        : amplitude_(amplitude), period_(period), s_(s) {}
    // Period 0 is taken as 0.5; the phase follows from amplitude and period.
    static ElasticEase make(double amplitude, double period);

    double amplitude() const { return amplitude_; }
    double period() const { return period_; }
    double s() const { return s_; }

    double computeActualAmplitude(double x) const;
    double easeIn(double x) const;
    double easeOut(double x) const;
    double easeInOut(double x) const;
    double ease(Easing easing, double x) const;

private:
    double amplitude_;
    double period_;
    double s_;
};

}  // namespace kavo::model
