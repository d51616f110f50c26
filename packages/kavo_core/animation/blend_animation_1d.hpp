#pragma once

#include "kavo_core/generated/blend_animation1_d_base.hpp"
#include "utilities/observable/value_notifier.hpp"

namespace kavo::model {

// A timeline at one value on a one-dimensional blend state's axis. Index
// and mix are for the editor's blend graph.
class BlendAnimation1D : public BlendAnimation1DBase {
public:
    utilities::ValueNotifier<int>& index() { return index_; }
    utilities::ValueNotifier<double>& mix() { return mix_; }
    // Its position on the state's sorted axis; an unchanged one notifies nobody.
    void setIndex(int index) { index_.setValue(index); }

protected:
    void valueChanged(double from, double to) override;

private:
    utilities::ValueNotifier<int> index_{0};
    utilities::ValueNotifier<double> mix_{0.0};
};

}  // namespace kavo::model
