#include "kavo_core/data_bind/converters/data_converter_text.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "kavo_core/data_bind/converters/data_converter_numbers.hpp"
#include "kavo_core/data_bind/converters/arithmetic.hpp"
#include "kavo_core/data_bind/converters/number_text.hpp"
#include "kavo_core/data_bind/data_values/data_value.hpp"
#include "kavo_core/viewmodel/data_enum_value.hpp"
#include "kavo_native/kavo_white_space.hpp"

namespace kavo::model {

namespace {

std::string hexByte(uint32_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[(byte >> 4) & 0xF], digits[byte & 0xF]};
}

// The code points of a UTF-8 text and their UTF-16 lengths.
struct TextUnits {
    std::vector<std::size_t> starts;  // byte offset of each code point
    std::vector<int64_t> widths;      // UTF-16 units of each code point
    int64_t total = 0;
};

TextUnits utf16Units(std::string_view text) {
    TextUnits units;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        units.starts.push_back(at);
        const int64_t width = length == 4 ? 2 : 1;
        units.widths.push_back(width);
        units.total += width;
        at += length;
    }
    return units;
}

}  // namespace

// ---- Colours ----

const ColorConverter::Hsl& ColorConverter::hsl() {
    if (hsl_) return *hsl_;
    const double r = ((color_ >> 16) & 0xFF) / 255.0;
    const double g = ((color_ >> 8) & 0xFF) / 255.0;
    const double b = (color_ & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    double h = 0;
    if (d != 0) {
        if (max == r) h = positiveModulo((g - b) / d, 6);
        else if (max == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
    }
    auto hue = static_cast<int64_t>(std::round(h * 60));
    if (hue < 0) hue += 360;
    const double l = (max + min) / 2;
    const double s = d != 0 ? d / (1 - std::fabs(2 * l - 1)) : 0;
    hsl_ = Hsl{hue, static_cast<int64_t>(std::round(s * 100)), static_cast<int64_t>(std::round(l * 100))};
    return *hsl_;
}

std::optional<std::string> ColorConverter::component(char marker) {
    switch (marker) {
        case 'r': return std::to_string((color_ >> 16) & 0xFF);
        case 'g': return std::to_string((color_ >> 8) & 0xFF);
        case 'b': return std::to_string(color_ & 0xFF);
        case 'a': return std::to_string((color_ >> 24) & 0xFF);
        case 'R': return hexByte(color_ >> 16);
        case 'G': return hexByte(color_ >> 8);
        case 'B': return hexByte(color_);
        case 'A': return hexByte(color_ >> 24);
        case 'h': return std::to_string(hsl().hue);
        case 's': return std::to_string(hsl().saturation);
        case 'l': return std::to_string(hsl().lightness);
        default: return std::nullopt;
    }
}

// ---- To string ----

std::string DataConverterToString::convertNumber(double number) const {
    std::string text = (flags() & fixedDecimalsFlag) != 0
                           ? fixedPointText(number, static_cast<int>(std::clamp<int64_t>(decimals(), 0, 20)))
                           : defaultNumberText(number);
    if ((flags() & removeZerosFlag) != 0) text = removeTrailingZeros(std::move(text));
    if ((flags() & commasFlag) != 0) text = formatWithCommas(text);
    return text;
}

std::string DataConverterToString::convertColor(uint32_t color) const {
    const std::string& format = colorFormat();
    if (format.empty()) return std::to_string(color);
    ColorConverter converter(color);
    std::string out;
    bool escaped = false;
    bool pending = false;
    for (const char c : format) {
        if (escaped) {
            out.push_back(c);
            escaped = false;
        } else if (c == '\\') {
            if (pending) out.push_back('%');
            pending = false;
            escaped = true;
        } else if (c == '%') {
            if (pending) out.push_back('%');
            pending = true;
        } else if (pending) {
            const auto text = converter.component(c);
            out += text ? *text : std::string{'%', c};
            pending = false;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::shared_ptr<DataValue> DataConverterToString::convert(const std::shared_ptr<DataValue>& value,
                                                          DataBind* /*dataBind*/) {
    const DataValue* v = value.get();
    std::string text;
    if (const auto* string = dynamic_cast<const DataValueString*>(v)) {
        text = string->value;
    } else if (const auto* number = dynamic_cast<const DataValueNumber*>(v)) {
        text = convertNumber(number->value);
    } else if (dynamic_cast<const DataValueTrigger*>(v) != nullptr ||
               dynamic_cast<const DataValueSymbolListIndex*>(v) != nullptr) {
        text = std::to_string(static_cast<const DataValueInteger*>(v)->value);
    } else if (const auto* color = dynamic_cast<const DataValueColor*>(v)) {
        text = convertColor(color->value);
    } else if (const auto* boolean = dynamic_cast<const DataValueBoolean*>(v)) {
        text = boolean->value ? "1" : "0";
    } else if (const auto* enumValue = dynamic_cast<const DataValueEnum*>(v)) {
        if (const auto found = enumValueOf(*enumValue)) text = found->key();
    }
    return std::make_shared<DataValueString>(std::move(text));
}

// ---- Pad, trim, zeros ----

std::shared_ptr<DataValue> DataConverterStringPad::convert(const std::shared_ptr<DataValue>& value,
                                                           DataBind* /*dataBind*/) {
    const auto* string = dynamic_cast<const DataValueString*>(value.get());
    if (string == nullptr) return std::make_shared<DataValueString>();
    const int64_t target = length();
    const std::string& pad = text();
    int64_t have = utf16Units(string->value).total;
    if (have >= target || pad.empty()) return std::make_shared<DataValueString>(string->value);
    const TextUnits padUnits = utf16Units(pad);
    std::string padding;
    while (have < target) {
        // The first code points of the pad text that fit the units still wanted.
        const int64_t wanted = std::min(padUnits.total, target - have);
        int64_t taken = 0;
        std::size_t end = 0;
        for (std::size_t i = 0; i < padUnits.starts.size() && taken < wanted; i++) {
            taken += padUnits.widths[i];
            end = i + 1 < padUnits.starts.size() ? padUnits.starts[i + 1] : pad.size();
        }
        padding.append(pad, 0, end);
        have += taken;
    }
    return std::make_shared<DataValueString>(padType() == 0 ? padding + string->value
                                                            : string->value + padding);
}

std::shared_ptr<DataValue> DataConverterStringTrim::convert(const std::shared_ptr<DataValue>& value,
                                                            DataBind* /*dataBind*/) {
    const auto* string = dynamic_cast<const DataValueString*>(value.get());
    if (string == nullptr) return std::make_shared<DataValueString>();
    const int64_t type = trimType();
    const bool start = type == 1 || type == 3;
    const bool end = type == 2 || type == 3;
    return std::make_shared<DataValueString>(
        std::string(native::trimWhiteSpace(string->value, start, end)));
}

std::shared_ptr<DataValue> DataConverterStringRemoveZeros::convert(
    const std::shared_ptr<DataValue>& value, DataBind* /*dataBind*/) {
    const auto* string = dynamic_cast<const DataValueString*>(value.get());
    return std::make_shared<DataValueString>(string != nullptr ? removeTrailingZeros(string->value)
                                                               : std::string());
}

}  // namespace kavo::model
