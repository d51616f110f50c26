#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kavo::utilities {

/// How many leading bytes readers of dropped files read for sniffing: the
/// longest of the png, jpeg, ttf, otf, svg, psd and webp headers.
inline constexpr std::size_t maxHeaderLength = 12;

/// The extension that the first bytes stand for ("png", "svg", "kav", ...);
/// empty when no known header matches.
std::string getFileExtensionFromHeader(std::span<const std::uint8_t> bytes);

/// The part after the last "." in lower case; empty without a ".".
std::string getFileExtensionFromName(std::string_view name);

/// The header's extension, else the name's.
std::string getFileExtension(std::span<const std::uint8_t> bytes, std::string_view name);

/// `name` without its last "." and what follows.
std::string stripExtension(std::string_view name);

}  // namespace kavo::utilities
