#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavo::utilities {

/// The output formats of a render task.
enum class RenderFormat { h264, pngSequence, gif, webm, svgSequence };

/// The render modes of a render preset, in their stored order.
enum class RenderMode { design, animation, state_machine };

/// The format's value in render-task parameters ("h264", "png_sequence", ...).
std::string_view parameter(RenderFormat format);
std::optional<RenderFormat> fromParameter(std::string_view text);
std::optional<std::string> toParameter(std::optional<RenderFormat> format);

bool isVideo(RenderFormat format);
bool isSequence(RenderFormat format);

/// The format's name in a mode's format list; an em dash where the mode has no
/// such output.
std::string_view displayValue(RenderFormat format, RenderMode mode);

}  // namespace kavo::utilities
