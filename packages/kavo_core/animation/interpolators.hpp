#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "kavo_core/animation/interpolator_curves.hpp"
#include "kavo_core/generated/cubic_ease_interpolator_base.hpp"
#include "kavo_core/generated/cubic_value_interpolator_base.hpp"
#include "kavo_core/generated/elastic_interpolator_base.hpp"

namespace kavo::model {

class CubicEaseInterpolator : public CubicEaseInterpolatorBase {
public:
    CubicEaseInterpolator();
    double transform(double t) const override { return ease_->transform(t); }
    double transformValue(double from, double to, double t) const override {
        return from + (to - from) * ease_->transform(t);
    }
    std::vector<double> graphExtrema(double from, double to) const override;
    const CubicEase& ease() const { return *ease_; }

protected:
    void updateInterpolator() override;

private:
    std::shared_ptr<const CubicEase> ease_;
};

// The value itself follows the curve; y1 and y2 are values. One shared
// interpolator serves many keyframe pairs, so the curve of each (from, to)
// pair is kept until the points change; evaluating never notifies.
class CubicValueInterpolator : public CubicValueInterpolatorBase {
public:
    // Pairs kept at most; past it the cache starts over.
    static constexpr std::size_t maxCachedCurves = 4096;

    // "Transform not supported on Cubic Value Interpolator."
    double transform(double t) const override;
    double transformValue(double from, double to, double t) const override;
    std::vector<double> graphExtrema(double from, double to) const override;
    // Only another cubic-value interpolator can be equal.
    bool equalParameters(const Interpolator& other) const override;
    std::size_t cachedCurveCount() const { return curves_.size(); }

protected:
    void updateInterpolator() override;

private:
    struct PairHash {
        std::size_t operator()(const std::pair<double, double>& pair) const;
    };
    const CubicValueCurve& curveFor(double from, double to) const;

    mutable std::unordered_map<std::pair<double, double>, CubicValueCurve, PairHash> curves_;
    // The last pair asked for, so a keyframe pair evaluated every frame skips the lookup.
    mutable const CubicValueCurve* lastCurve_ = nullptr;
    mutable std::pair<double, double> lastPair_{};
};

class ElasticInterpolator : public ElasticInterpolatorBase {
public:
    double transform(double t) const override { return ease_.ease(easing(), t); }
    double transformValue(double from, double to, double t) const override {
        return from + (to - from) * transform(t);
    }
    std::vector<double> graphExtrema(double from, double to) const override;
    bool equalParameters(const Interpolator& other) const override;
    // An index past the known easings reads as ease in.
    Easing easing() const;
    const ElasticEase& ease() const { return ease_; }

protected:
    void easingValueChanged(int64_t, int64_t) override { updateInterpolator(); }
    void amplitudeChanged(double, double) override { updateInterpolator(); }
    void periodChanged(double, double) override { updateInterpolator(); }
    void updateInterpolator() override;

private:
    ElasticEase ease_ = ElasticEase::make(1.0, 0.5);
};

}  // namespace kavo::model
