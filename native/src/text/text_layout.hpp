// Shaped, broken and placed text for the drawables that lay text out
// themselves (raw text, text input): glyphs with positions per line, caret
// positions and outlines.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "../geometry.hpp"
#include "shaper.hpp"

namespace kavo::native::text {

struct PlacedGlyph {
    const FontFace* face;
    float size;
    uint16_t glyph;
    float x;
    float baseline;
    float advance;
    float offsetX;
    float offsetY;
    uint32_t textIndex;
    bool rtl;
};

struct PlacedLine {
    float top = 0;
    float baseline = 0;
    float bottom = 0;
    float startX = 0;
    float width = 0;
    // Text positions the line covers, the end excluded (the end of the
    // paragraph's last line is the paragraph's end).
    uint32_t start = 0;
    uint32_t end = 0;
    bool lastOfParagraph = true;
    bool rtl = false;
    std::vector<PlacedGlyph> glyphs;  // visual order
};

class TextLayout {
public:
    // A NaN wrap width never wraps.
    static TextLayout make(std::span<const uint32_t> text, std::span<const KavoTextRun> runs,
                           float wrapWidth, uint8_t align);

    const std::vector<PlacedLine>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    // Widest line and total height.
    float width() const { return width_; }
    float height() const { return height_; }

    // The line that shows a caret at a position.
    std::size_t lineOf(uint32_t position) const;
    float caretX(std::size_t line, uint32_t position) const;
    // The position nearest to x on a line, among the given caret stops.
    uint32_t positionAt(std::size_t line, float x, const std::vector<uint8_t>& stops) const;
    std::size_t lineAtY(float y) const;

    // Outlines of the glyphs the filter keeps, moved by (dx, dy).
    engine::PathData outlines(float dx, float dy,
                              const std::function<bool(const PlacedGlyph&)>& keep) const;

private:
    std::vector<PlacedLine> lines_;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace kavo::native::text
