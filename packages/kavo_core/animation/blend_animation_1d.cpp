#include "kavo_core/animation/blend_animation_1d.hpp"

#include "kavo_core/animation/blend_state_1d.hpp"

namespace kavo::model {

void BlendAnimation1D::valueChanged(double /*from*/, double /*to*/) {
    if (auto* state = dynamic_cast<BlendState1D*>(blendState())) state->computeMixValues();
}

}  // namespace kavo::model
