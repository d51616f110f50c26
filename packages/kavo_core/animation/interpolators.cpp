#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/stored_enum.hpp"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace kavo::model {

bool CubicInterpolator::samePoints(const CubicInterpolator& other) const {
    return x1() == other.x1() && x2() == other.x2() && y1() == other.y1() && y2() == other.y2();
}

bool CubicInterpolator::equalParameters(const Interpolator& other) const {
    const auto* cubic = dynamic_cast<const CubicInterpolator*>(&other);
    return cubic != nullptr && samePoints(*cubic);
}

CubicEaseInterpolator::CubicEaseInterpolator() : ease_(CubicEase::make(x1(), y1(), x2(), y2())) {}

void CubicEaseInterpolator::updateInterpolator() {
    ease_ = CubicEase::make(x1(), y1(), x2(), y2());
    CubicEaseInterpolatorBase::updateInterpolator();
}

std::vector<double> CubicEaseInterpolator::graphExtrema(double from, double to) const {
    return {from + y1() * (to - from), from + (to - from) * y2()};
}

std::size_t CubicValueInterpolator::PairHash::operator()(
    const std::pair<double, double>& pair) const {
    const std::size_t first = std::hash<double>{}(pair.first);
    return first ^ (std::hash<double>{}(pair.second) + 0x9e3779b97f4a7c15ULL + (first << 6) +
                    (first >> 2));
}

double CubicValueInterpolator::transform(double) const {
    throw std::logic_error("Transform not supported on Cubic Value Interpolator.");
}

const CubicValueCurve& CubicValueInterpolator::curveFor(double from, double to) const {
    if (lastCurve_ != nullptr && lastPair_.first == from && lastPair_.second == to) {
        return *lastCurve_;
    }
    const std::pair<double, double> pair{from, to};
    auto it = curves_.find(pair);
    if (it == curves_.end()) {
        if (curves_.size() >= maxCachedCurves) curves_.clear();
        it = curves_.emplace(pair, CubicValueCurve(x1(), x2(), from, y1(), y2(), to)).first;
    }
    lastPair_ = pair;
    lastCurve_ = &it->second;
    return it->second;
}

double CubicValueInterpolator::transformValue(double from, double to, double t) const {
    // A NaN key would never match itself and fill the cache.
    if (std::isnan(from) || std::isnan(to)) return std::nan("");
    return curveFor(from, to).transform(t);
}

std::vector<double> CubicValueInterpolator::graphExtrema(double, double) const {
    return {y1(), y2()};
}

bool CubicValueInterpolator::equalParameters(const Interpolator& other) const {
    const auto* value = dynamic_cast<const CubicValueInterpolator*>(&other);
    return value != nullptr && samePoints(*value);
}

void CubicValueInterpolator::updateInterpolator() {
    curves_.clear();
    lastCurve_ = nullptr;
    CubicValueInterpolatorBase::updateInterpolator();
}

Easing ElasticInterpolator::easing() const { return storedEnum<Easing>(easingValue(), 3); }

std::vector<double> ElasticInterpolator::graphExtrema(double from, double to) const {
    const double d = (to - from) * amplitude();
    switch (easing()) {
        case Easing::easeOut:
            return {to - d, to + d};
        case Easing::easeInOut:
            return {from - d, to + d};
        case Easing::easeIn:
            break;
    }
    return {from - d, from + d};
}

bool ElasticInterpolator::equalParameters(const Interpolator& other) const {
    const auto* elastic = dynamic_cast<const ElasticInterpolator*>(&other);
    return elastic != nullptr && elastic->easingValue() == easingValue() &&
           elastic->amplitude() == amplitude() && elastic->period() == period();
}

void ElasticInterpolator::updateInterpolator() {
    ease_ = ElasticEase::make(amplitude(), period());
    ElasticInterpolatorBase::updateInterpolator();
}

}  // namespace kavo::model
