#pragma once

#include <limits>
#include <vector>

#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/blend_state1_d_base.hpp"

namespace kavo::model {

class BlendAnimation1D;

// A blend state whose animations sit on one axis. Keeps the editor's view
// of that axis: the animations with distinct values sorted by value, the
// smallest and largest value, and each animation's index on it.
class BlendState1D : public BlendState1DBase {
public:
    const std::vector<BlendAnimation1D*>& sortedAnimations() const { return sorted_; }
    double maxValue() const { return maxValue_; }
    double minValue() const { return minValue_; }
    Notifier& mixValuesNotifier() { return mixValuesNotifier_; }

    void computeMixValues();
    // The animations ordered by value, as the runtime file lists them.
    std::vector<BlendAnimation1D*> blendAnimationsForExport() const;

    void onAdded() override;

protected:
    void animationsChanged() override { computeMixValues(); }

private:
    std::vector<BlendAnimation1D*> sorted_;
    double maxValue_ = -std::numeric_limits<double>::max();
    double minValue_ = std::numeric_limits<double>::max();
    Notifier mixValuesNotifier_;
};

}  // namespace kavo::model
