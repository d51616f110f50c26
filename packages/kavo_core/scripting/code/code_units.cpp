#include "kavo_core/scripting/code/code_units.hpp"

#include <atomic>

namespace kavo::model {

namespace {
std::atomic<bool> codeRunsSwitch{true};

// Reads one code point at `i`, advancing it; malformed input yields U+FFFD
// and consumes one byte.
uint32_t decodeCodeUnitAt(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = byte(i);
    if (b < 0x80) {
        i++;
        return b;
    }
    size_t extra = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        i++;
        return replacementCharacter;
    }
    if (i + extra >= text.size()) {
        i++;
        return replacementCharacter;
    }
    for (size_t k = 1; k <= extra; k++) {
        const uint8_t c = byte(i + k);
        if ((c & 0xC0) != 0x80) {
            i++;
            return replacementCharacter;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min) {
        i++;
        return replacementCharacter;
    }
    i += extra + 1;
    return scalarOrReplacement(cp);
}
}  // namespace

bool codeRunsEnabled() { return codeRunsSwitch.load(std::memory_order_relaxed); }
void setCodeRunsEnabled(bool enabled) { codeRunsSwitch.store(enabled, std::memory_order_relaxed); }

CodeUnits toCodeUnits(std::string_view text) {
    CodeUnits units;
    units.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) units.push_back(decodeCodeUnitAt(text, i));
    return units;
}

void appendUtf8(std::string& out, uint32_t unit) {
    const uint32_t cp = scalarOrReplacement(unit);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string toUtf8(const CodeUnits& units, size_t begin, size_t end) {
    std::string out;
    if (end > units.size()) end = units.size();
    for (size_t i = begin; i < end; i++) appendUtf8(out, units[i]);
    return out;
}

size_t codePointCount(std::string_view text) {
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            i++;
        } else {
            decodeCodeUnitAt(text, i);
        }
        count++;
    }
    return count;
}

std::string codePointPrefix(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); n++) decodeCodeUnitAt(text, i);
    return std::string(text.substr(0, i));
}

}  // namespace kavo::model
