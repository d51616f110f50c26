#pragma once

#include "kavo_core/generated/cubic_weight_base.hpp"

namespace kavo::model {

// The weights of a cubic vertex: the position's, and one lane set for each
// control point.
class CubicWeight : public CubicWeightBase {
public:
    native::Vec2D& deformedIn() { return deformedIn_; }
    native::Vec2D& deformedOut() { return deformedOut_; }
    const native::Vec2D& deformedIn() const { return deformedIn_; }
    const native::Vec2D& deformedOut() const { return deformedOut_; }
    bool validate() override;

protected:
    void inValuesChanged(int64_t, int64_t) override { invalidateDeform(); }
    void inIndicesChanged(int64_t, int64_t) override { invalidateDeform(); }
    void outValuesChanged(int64_t, int64_t) override { invalidateDeform(); }
    void outIndicesChanged(int64_t, int64_t) override { invalidateDeform(); }

private:
    native::Vec2D deformedIn_;
    native::Vec2D deformedOut_;
};

}  // namespace kavo::model
