#include "kavo_native/math/double_text.hpp"

#include <charconv>
#include <cmath>

namespace kavo::native {

std::string doubleToText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    double magnitude = std::fabs(value);
    bool scientific = magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6);
    auto format = scientific ? std::chars_format::scientific : std::chars_format::fixed;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text(buffer, end);
    if (scientific) {
        // "1e-07" -> "1e-7", "1e21" -> "1e+21"
        auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        char sign = '+';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
            sign = exponent[0];
            exponent.erase(0, 1);
        }
        exponent.erase(0, exponent.find_first_not_of('0'));
        return mantissa + "e" + sign + (exponent.empty() ? "0" : exponent);
    }
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace kavo::native
