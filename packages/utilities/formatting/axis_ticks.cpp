#include "utilities/formatting/axis_ticks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kavo::utilities {

int axisTickFractionDigits(double step) {
    if (!std::isfinite(step) || step <= 0) {
        return 0;
    }
    // Eight digits is also the answer when no count up to eight is exact.
    constexpr int maxDigits = 8;
    for (int digits = 0; digits < maxDigits; ++digits) {
        const double scaled = step * std::pow(10.0, digits);
        if (std::abs(scaled - std::round(scaled)) <= 1e-9) {
            return digits;
        }
    }
    return maxDigits;
}

std::string formatAxisTickLabel(double value, int fractionDigits) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    const int digits = std::clamp(fractionDigits, 0, 20);
    const int length = std::snprintf(nullptr, 0, "%.*f", digits, value);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", digits, value);
    std::string text(buffer.data(), static_cast<std::size_t>(length));
    if (digits > 0 && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

}  // namespace kavo::utilities
