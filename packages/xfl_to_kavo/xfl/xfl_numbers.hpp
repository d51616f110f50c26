#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Number reading shared by the XFL readers. Lenient reads answer none for
// anything that is not a number of their kind, including one too long for its
// type; strict reads throw XflFormatException in those cases. No read is ever
// undefined behaviour, whatever the text.
namespace kavo::xfl_to_kavo::xfl_numbers {

std::string_view trimAscii(std::string_view text);

// Decimal integer with an optional sign, surrounding blanks allowed.
std::optional<int> tryParseInt(std::string_view text);
// Decimal number (sign, fraction and exponent allowed), finite only.
std::optional<double> tryParseDouble(std::string_view text);
// Hexadecimal integer with an optional leading "-"; none when empty, not
// hexadecimal or beyond 64 bits.
std::optional<std::int64_t> tryParseHex(std::string_view digits);

std::int64_t parseHexStrict(std::string_view digits);
std::int64_t parseIntStrict(std::string_view text);
double parseDoubleStrict(std::string_view text);

// Nearest integer, halves away from zero; none when not finite or outside int.
std::optional<int> roundToInt(double value);

}  // namespace kavo::xfl_to_kavo::xfl_numbers
