#include "xfl_to_kavo/xfl/xfl_numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo::xfl_numbers {

namespace {

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <class T>
std::optional<T> integerFromChars(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here: a second one is not a number.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    using Limits = std::numeric_limits<T>;
    const auto maxMagnitude = static_cast<std::uint64_t>(Limits::max());
    if (negative) {
        if (magnitude > maxMagnitude + 1) return std::nullopt;
        if (magnitude == maxMagnitude + 1) return Limits::min();
        return static_cast<T>(-static_cast<T>(magnitude));
    }
    if (magnitude > maxMagnitude) return std::nullopt;
    return static_cast<T>(magnitude);
}

std::optional<double> finiteDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

[[noreturn]] void throwNumberFormat(std::string_view text) {
    throw XflFormatException("Invalid number: \"" + std::string(text) + "\"");
}

}  // namespace

std::string_view trimAscii(std::string_view text) {
    while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<int> tryParseInt(std::string_view text) {
    return integerFromChars<int>(trimAscii(text), 10);
}

std::optional<double> tryParseDouble(std::string_view text) { return finiteDouble(trimAscii(text)); }

std::optional<std::int64_t> tryParseHex(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') return std::nullopt;
    return integerFromChars<std::int64_t>(digits, 16);
}

std::int64_t parseHexStrict(std::string_view digits) {
    auto value = tryParseHex(digits);
    if (!value) throwNumberFormat(digits);
    return *value;
}

std::int64_t parseIntStrict(std::string_view text) {
    if (!text.empty() && text.front() == '+') throwNumberFormat(text);
    auto value = integerFromChars<std::int64_t>(text, 10);
    if (!value) throwNumberFormat(text);
    return *value;
}

double parseDoubleStrict(std::string_view text) {
    auto value = finiteDouble(text);
    if (!value) throwNumberFormat(text);
    return *value;
}

std::optional<int> roundToInt(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    if (rounded < static_cast<double>(std::numeric_limits<int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

}  // namespace kavo::xfl_to_kavo::xfl_numbers
