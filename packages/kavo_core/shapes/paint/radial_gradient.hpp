#pragma once

#include "kavo_core/generated/radial_gradient_base.hpp"

namespace kavo::model {

// Centred on the start point, reaching out to the end point.
class RadialGradient : public RadialGradientBase {};

}  // namespace kavo::model
