#pragma once

#include <string>

namespace kavo::model {

// The shortest text that reads back as the same double ("2.0", "1e-7").
std::string defaultNumberText(double value);
// The exact value rounded to `digits` (0 to 20) fraction digits, an exact
// half away from zero; past 1e21 and NaN the default text.
std::string fixedPointText(double value, int digits);
// A text without a point unchanged; else trailing zeros cut, then a point
// left at the end.
std::string removeTrailingZeros(std::string text);
// "-1234567.89" gives "-1,234,567.89".
std::string formatWithCommas(const std::string& text);

}  // namespace kavo::model
