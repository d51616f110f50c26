#include "utilities/formatting/render_format.hpp"

#include <array>

namespace kavo::utilities {

namespace {

struct FormatNames {
    RenderFormat format;
    std::string_view parameter;
    std::string_view design;  // empty: not offered in the design mode
    std::string_view timed;   // the animation and state machine modes
};

constexpr std::array<FormatNames, 5> formats{{
    {RenderFormat::h264, "h264", "", "H.264"},
    {RenderFormat::pngSequence, "png_sequence", "PNG", "PNG Seq"},
    {RenderFormat::gif, "gif", "", "GIF"},
    {RenderFormat::webm, "webm", "", "WebM"},
    {RenderFormat::svgSequence, "svg_sequence", "SVG", "SVG Seq"},
}};

constexpr std::string_view noDisplayValue = "\u2014";

const FormatNames& namesOf(RenderFormat format) {
    for (const auto& names : formats) {
        if (names.format == format) {
            return names;
        }
    }
    return formats.front();
}

}  // namespace

std::string_view parameter(RenderFormat format) {
    return namesOf(format).parameter;
}

std::optional<RenderFormat> fromParameter(std::string_view text) {
    for (const auto& names : formats) {
        if (names.parameter == text) {
            return names.format;
        }
    }
    return std::nullopt;
}

std::optional<std::string> toParameter(std::optional<RenderFormat> format) {
    if (!format) {
        return std::nullopt;
    }
    return std::string(parameter(*format));
}

bool isVideo(RenderFormat format) {
    return format == RenderFormat::h264 || format == RenderFormat::webm;
}

bool isSequence(RenderFormat format) {
    return format == RenderFormat::pngSequence || format == RenderFormat::svgSequence;
}

std::string_view displayValue(RenderFormat format, RenderMode mode) {
    const auto& names = namesOf(format);
    const std::string_view name = mode == RenderMode::design ? names.design : names.timed;
    return name.empty() ? noDisplayValue : name;
}

}  // namespace kavo::utilities
