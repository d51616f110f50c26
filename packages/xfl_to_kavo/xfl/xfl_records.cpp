#include <array>
#include <cmath>
#include <cstddef>

#include "xfl_to_kavo/xfl/xfl_document.hpp"
#include "xfl_to_kavo/xfl/xfl_numbers.hpp"

namespace kavo::xfl_to_kavo {

namespace {

// "<Enum>.<value>" from the names in declaration order.
template <class E, std::size_t N>
std::string xflEnumText(const char* enumName, const std::array<const char*, N>& names, E value) {
    const auto at = static_cast<std::size_t>(value);
    return std::string(enumName) + "." + (at < N ? names[at] : "?");
}

}  // namespace

std::string toString(XflSymbolType type) {
    return xflEnumText("XflSymbolType", std::array{"movieClip", "button", "graphic"}, type);
}

std::string toString(XflGraphicLoop loop) {
    return xflEnumText("XflGraphicLoop",
                       std::array{"loop", "playOnce", "singleFrame", "loopReverse", "playOnceReverse"}, loop);
}

std::string toString(XflElementType type) {
    return xflEnumText("XflElementType",
                       std::array{"shape", "rectangle", "oval", "symbolInstance", "group", "bitmapInstance", "text"},
                       type);
}

std::string toString(XflGradientType type) {
    return xflEnumText("XflGradientType", std::array{"none", "linear", "radial"}, type);
}

std::string toString(StrokeScaleMode mode) {
    return xflEnumText("StrokeScaleMode", std::array{"none", "normal", "vertical", "horizontal"}, mode);
}

std::string toString(InterpolationType type) {
    return xflEnumText("InterpolationType", std::array{"linear"}, type);
}

std::string XflDOMText::fullText() const {
    std::string text;
    for (const auto& run : textRuns) text += run.characters;
    return text;
}

namespace {

template <class Payload>
XflElement xflElementWith(XflElementType type, std::optional<Payload> XflElement::*slot, Payload value) {
    XflElement element;
    element.type = type;
    element.*slot = std::move(value);
    return element;
}

}  // namespace

XflElement XflElement::fromShape(XflDOMShape value) {
    return xflElementWith(XflElementType::shape, &XflElement::shape, std::move(value));
}
XflElement XflElement::fromRectangle(XflDOMRectangle value) {
    return xflElementWith(XflElementType::rectangle, &XflElement::rectangle, std::move(value));
}
XflElement XflElement::fromOval(XflDOMOval value) {
    return xflElementWith(XflElementType::oval, &XflElement::oval, std::move(value));
}
XflElement XflElement::fromSymbolInstance(XflDOMSymbolInstance value) {
    return xflElementWith(XflElementType::symbolInstance, &XflElement::symbolInstance, std::move(value));
}
XflElement XflElement::fromGroup(XflDOMGroup value) {
    return xflElementWith(XflElementType::group, &XflElement::group, std::move(value));
}
XflElement XflElement::fromBitmapInstance(XflDOMBitmapInstance value) {
    return xflElementWith(XflElementType::bitmapInstance, &XflElement::bitmapInstance, std::move(value));
}
XflElement XflElement::fromText(XflDOMText value) {
    return xflElementWith(XflElementType::text, &XflElement::text, std::move(value));
}

const std::vector<Point>* XflDOMFrame::customEaseFor(const std::string& target) const {
    auto it = customEases.find(target);
    if (it == customEases.end()) it = customEases.find("all");
    return it == customEases.end() ? nullptr : &it->second;
}

XflMorphPoint XflMorphPoint::parse(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return {};
    return {_parseMorphCoord(text.substr(0, comma)), _parseMorphCoord(text.substr(comma + 1))};
}

double XflMorphPoint::_parseMorphCoord(std::string_view text) {
    constexpr double kScale = 0.05;
    text = xfl_numbers::trimAscii(text);
    if (text.empty()) return 0;
    if (text.front() != '#') {
        auto value = xfl_numbers::tryParseDouble(text);
        const double scaled = value ? *value * 256 * kScale : 0;
        // A decimal that overflows once scaled is too long for a coordinate.
        return std::isfinite(scaled) ? scaled : 0;
    }
    const std::string_view hex = text.substr(1);
    const auto dot = hex.find('.');
    if (dot == std::string_view::npos) {
        const std::int64_t value = xfl_numbers::tryParseHex(hex).value_or(0);
        return static_cast<double>(_signExtendHex(hex, value)) * 256 * kScale;
    }
    const std::string_view intDigits = hex.substr(0, dot);
    const std::string_view fracDigits = hex.substr(dot + 1);
    const std::int64_t intValue = xfl_numbers::tryParseHex(intDigits).value_or(0);
    std::int64_t fraction = xfl_numbers::tryParseHex(fracDigits).value_or(0);
    if (fracDigits.size() == 1) fraction *= 16;
    return (static_cast<double>(_signExtendHex(intDigits, intValue)) * 256 + static_cast<double>(fraction)) * kScale;
}

std::int64_t XflMorphPoint::_signExtendHex(std::string_view digits, std::int64_t value) {
    const std::size_t n = digits.size();
    if (n < 4 || n >= 16) return value;
    if (digits.front() != 'F' && digits.front() != 'f') return value;
    return value - (std::int64_t{1} << (4 * n));
}

}  // namespace kavo::xfl_to_kavo
