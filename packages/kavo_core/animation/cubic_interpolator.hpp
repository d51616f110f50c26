#pragma once

#include "kavo_core/generated/cubic_interpolator_base.hpp"

namespace kavo::model {

// The two control points of a cubic curve; a change of either rebuilds it.
class CubicInterpolator : public CubicInterpolatorBase {
public:
    // Any cubic interpolator with the same four numbers.
    bool equalParameters(const Interpolator& other) const override;

protected:
    void x1Changed(double, double) override { updateInterpolator(); }
    void y1Changed(double, double) override { updateInterpolator(); }
    void x2Changed(double, double) override { updateInterpolator(); }
    void y2Changed(double, double) override { updateInterpolator(); }
    bool samePoints(const CubicInterpolator& other) const;
};

}  // namespace kavo::model
