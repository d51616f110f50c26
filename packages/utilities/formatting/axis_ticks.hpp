#pragma once

#include <string>

namespace kavo::utilities {

/// The fraction digits that show every multiple of `step` exactly: the
/// smallest d from 0 to 8 with step x 10^d within 1e-9 of a whole number, 8
/// when none is; 0 for a step that is not a positive finite number.
int axisTickFractionDigits(double step);

/// `value` with `fractionDigits` (clamped to 0 to 20) fixed digits, trailing
/// zeros and a trailing "." removed.
std::string formatAxisTickLabel(double value, int fractionDigits);

}  // namespace kavo::utilities
