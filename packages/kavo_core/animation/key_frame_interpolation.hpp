#pragma once

namespace kavo::model {

// How a keyframe blends towards the next one; also the backboard's default
// for new keyframes.
enum class KeyFrameInterpolation { hold = 0, linear, cubic, cubicValue, elastic, scripted };

}  // namespace kavo::model
