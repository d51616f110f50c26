#pragma once

#include <cstddef>
#include <string_view>

// Header-only so the native library and the editor trim alike.
namespace kavo::native {

// The Unicode White_Space characters and the byte-order mark.
constexpr bool isTrimmedSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

namespace white_space_detail {
// The code point of a UTF-8 sequence; a malformed one reads as U+FFFD.
constexpr char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) return lead < 0x80 ? lead : 0xFFFD;
    if (at + length > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; i++) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}
}  // namespace white_space_detail

// `text` without leading and/or trailing white space.
constexpr std::string_view trimWhiteSpace(std::string_view text, bool start, bool end) {
    std::size_t begin = 0;
    if (start) {
        while (begin < text.size()) {
            std::size_t length = 0;
            if (!isTrimmedSpace(white_space_detail::decodeAt(text, begin, length))) break;
            begin += length;
        }
    }
    std::size_t stop = text.size();
    if (end) {
        while (stop > begin) {
            std::size_t at = stop - 1;
            // Back to the lead byte, at most three continuation bytes.
            while (at > begin && stop - at < 4 &&
                   (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
                at--;
            }
            std::size_t length = 0;
            const char32_t c = white_space_detail::decodeAt(text, at, length);
            if (at + length != stop || !isTrimmedSpace(c)) break;
            stop = at;
        }
    }
    return text.substr(begin, stop - begin);
}

}  // namespace kavo::native
