#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::model {

// One Unicode code point; every column and length of script text counts these.
using CodeUnits = std::vector<uint32_t>;

// Whether typed text is stored as runs (on) or as one point per character.
// Process-wide; on until feature flags exist.
bool codeRunsEnabled();
void setCodeRunsEnabled(bool enabled);

constexpr uint32_t replacementCharacter = 0xFFFD;

// A surrogate or a value past U+10FFFF is no character: it reads as U+FFFD,
// so nothing built from peer data is ever invalid UTF-8.
constexpr uint32_t scalarOrReplacement(uint64_t unit) {
    return (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
               ? replacementCharacter
               : static_cast<uint32_t>(unit);
}

// Decodes UTF-8; a malformed sequence gives U+FFFD for its first byte.
CodeUnits toCodeUnits(std::string_view text);
void appendUtf8(std::string& out, uint32_t unit);
std::string toUtf8(const CodeUnits& units, size_t begin = 0, size_t end = SIZE_MAX);
// Code points in the text, by the same rules as toCodeUnits.
size_t codePointCount(std::string_view text);
// The first `count` code points of the text (all of it when shorter).
std::string codePointPrefix(std::string_view text, size_t count);

}  // namespace kavo::model
