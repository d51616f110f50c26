// Shaping and line breaking: text and runs in, the records of the C interface
// out. The records point into the result objects here, which own their data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "font.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native::text {

// Per glyph, beside the records: what line breaking needs.
enum GlyphFlag : uint8_t {
    glyphClusterStart = 0x1,  // first glyph of its cluster (logical order)
    glyphLineBreak = 0x2,     // a line may start here
    glyphWhitespace = 0x4,    // hangs at the end of a line
};

struct ShapedRun {
    std::shared_ptr<FontFace> face;
    std::vector<uint16_t> glyphs;
    std::vector<uint32_t> textIndices;
    std::vector<uint32_t> breaks;
    std::vector<float> advances;
    std::vector<float> xpos;
    std::vector<float> offsets;
    std::vector<uint8_t> flags;
};

struct ShapeResult {
    KavoParagraphArray header{};
    std::vector<KavoParagraph> paragraphs;
    std::vector<std::vector<KavoGlyphRun>> records;
    std::vector<std::vector<std::unique_ptr<ShapedRun>>> runs;
    // First unichar of each paragraph and its length (line separators excluded).
    std::vector<uint32_t> paragraphStarts;
    std::vector<uint32_t> paragraphLengths;
};

struct LineResult {
    KavoLineArrays header{};
    std::vector<KavoLineArray> arrays;
    std::vector<std::vector<KavoGlyphLine>> lines;
    // Widths of the lines without trailing whitespace, as the records.
    std::vector<std::vector<float>> widths;
};

enum class WordBreak : uint8_t { breakWord = 0, normal = 1, breakAll = 2 };

// direction: -1 from the text, 0 left to right, 1 right to left. Runs with a
// null font shape nothing. Never null.
std::unique_ptr<ShapeResult> shape(std::span<const uint32_t> text,
                                   std::span<const KavoTextRun> runs, int32_t direction);

// A NaN width (or wrap false) never wraps.
std::unique_ptr<LineResult> breakLines(const ShapeResult& shape, float width, uint8_t align,
                                       bool wrap, WordBreak wordBreak);

enum class Boundary : uint8_t { grapheme, word, line };
// For each position 0..size of the text: 0 no boundary, 1 a boundary; for
// words 3 where the segment ending there is a word.
std::vector<uint8_t> textBoundaries(std::span<const uint32_t> text, Boundary kind);

// Puts runs (given by their bidi levels) into visual order: indices into levels.
std::vector<std::size_t> visualOrder(std::span<const uint8_t> levels);

// Code points of UTF-8 text; invalid bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const char* text, std::size_t length);

}  // namespace kavo::native::text
