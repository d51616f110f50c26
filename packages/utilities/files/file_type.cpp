#include "utilities/files/file_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kavo::utilities {

namespace {

enum class MatchKind { prefix, svg, webp };

struct HeaderMatcher {
    std::string_view extension;
    std::string_view header;
    MatchKind kind;
};

using namespace std::string_view_literals;

// Tried in this order; the first match wins.
constexpr std::array<HeaderMatcher, 10> matchers{{
    {"png", "\x89PNG\r\n\x1a\n"sv, MatchKind::prefix},
    {"jpeg", "\xff\xd8\xff\xe0"sv, MatchKind::prefix},
    {"svg", "<svg"sv, MatchKind::svg},
    {"ttf", "\x00\x01\x00\x00\x00"sv, MatchKind::prefix},
    {"otf", "OTTO"sv, MatchKind::prefix},
    {"psd", "8BPS"sv, MatchKind::prefix},
    {"webp", "RIFF\x00\x00\x00\x00WEBP"sv, MatchKind::webp},
    {"kav", "KAVO"sv, MatchKind::prefix},
    {"zrv2d", "ZARVE"sv, MatchKind::prefix},
    {"json", "{"sv, MatchKind::prefix},
}};

bool hasPrefix(std::span<const std::uint8_t> bytes, std::string_view header, std::size_t from = 0) {
    if (bytes.size() < from + header.size()) {
        return false;
    }
    return std::equal(header.begin(), header.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      [](char expected, std::uint8_t actual) {
                          return static_cast<std::uint8_t>(expected) == actual;
                      });
}

bool matches(const HeaderMatcher& matcher, std::span<const std::uint8_t> bytes) {
    switch (matcher.kind) {
        case MatchKind::prefix:
            return hasPrefix(bytes, matcher.header);
        case MatchKind::svg: {
            // Only line breaks are skipped: a blank, a byte-order mark or an XML
            // declaration leaves the file to its name.
            std::size_t start = 0;
            while (start < bytes.size() && (bytes[start] == 0x0a || bytes[start] == 0x0d)) {
                ++start;
            }
            return hasPrefix(bytes, matcher.header, start);
        }
        case MatchKind::webp:
            // Bytes 4 to 7 are the chunk length, which is not checked.
            return bytes.size() >= matcher.header.size() &&
                   hasPrefix(bytes, matcher.header.substr(0, 4)) &&
                   hasPrefix(bytes, matcher.header.substr(8, 4), 8);
    }
    return false;
}

}  // namespace

std::string getFileExtensionFromHeader(std::span<const std::uint8_t> bytes) {
    for (const auto& matcher : matchers) {
        if (matches(matcher, bytes)) {
            return std::string(matcher.extension);
        }
    }
    return {};
}

std::string getFileExtensionFromName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string getFileExtension(std::span<const std::uint8_t> bytes, std::string_view name) {
    std::string extension = getFileExtensionFromHeader(bytes);
    return extension.empty() ? getFileExtensionFromName(name) : extension;
}

std::string stripExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

}  // namespace kavo::utilities
