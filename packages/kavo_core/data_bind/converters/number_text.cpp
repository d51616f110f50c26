#include "kavo_core/data_bind/converters/number_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kavo_native/math/double_text.hpp"

namespace kavo::model {

std::string defaultNumberText(double value) { return native::doubleToText(value); }

std::string fixedPointText(double value, int digits) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) return defaultNumberText(value);
    digits = std::clamp(digits, 0, 20);
    // Enough fraction digits to write the double exactly: its lowest bit
    // lies at most 53 binary places below its exponent.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int exact = std::clamp(53 - exponent, digits + 1, 1074);
    std::array<char, 1200> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, exact);
    std::string text(buffer.data(), written.ptr);
    const std::size_t point = text.find('.');
    const bool roundsUp = text[point + 1 + static_cast<std::size_t>(digits)] >= '5';
    text.resize(digits == 0 ? point : point + 1 + static_cast<std::size_t>(digits));
    if (roundsUp) {
        // Carry through the digits, from the last one.
        std::size_t at = text.size();
        bool carry = true;
        while (carry && at > 0) {
            char& c = text[--at];
            if (c < '0' || c > '9') continue;
            carry = c == '9';
            c = carry ? '0' : static_cast<char>(c + 1);
        }
        if (carry) text.insert(text[0] == '-' ? 1 : 0, 1, '1');
    }
    return text;
}

std::string removeTrailingZeros(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    const std::size_t last = text.find_last_not_of('0');
    text.resize(last == std::string::npos ? 0 : last + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string formatWithCommas(const std::string& text) {
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point);
    std::string sign;
    if (!whole.empty() && whole[0] == '-') {
        sign = "-";
        whole.erase(0, 1);
    }
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); i++) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    return sign + grouped + fraction;
}

}  // namespace kavo::model
