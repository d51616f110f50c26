#include "text_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavo::native::text {

TextLayout TextLayout::make(std::span<const uint32_t> text, std::span<const KavoTextRun> runs,
                            float wrapWidth, uint8_t align) {
    TextLayout layout;
    if (runs.empty()) return layout;
    auto shaped = shape(text, runs, -1);
    auto broken = breakLines(*shaped, wrapWidth, align, true, WordBreak::breakWord);
    for (std::size_t p = 0; p < shaped->records.size(); ++p) {
        const auto& records = shaped->records[p];
        const auto& data = shaped->runs[p];
        const auto& lines = broken->lines[p];
        const uint32_t paraStart = shaped->paragraphStarts[p];
        const uint32_t paraEnd = paraStart + shaped->paragraphLengths[p];
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const KavoGlyphLine& g = lines[l];
            PlacedLine line;
            line.top = g.top;
            line.baseline = g.baseline;
            line.bottom = g.bottom;
            line.startX = g.startX;
            line.width = broken->widths[p][l];
            line.rtl = (shaped->paragraphs[p].direction & 1) != 0;
            line.lastOfParagraph = l + 1 == lines.size();
            auto firstIndex = [&](const KavoGlyphLine& x) {
                if (x.startRun < data.size() &&
                    x.startIndex < data[x.startRun]->textIndices.size()) {
                    return data[x.startRun]->textIndices[x.startIndex];
                }
                return paraEnd;
            };
            line.start = l == 0 ? paraStart : firstIndex(g);
            line.end = line.lastOfParagraph ? paraEnd : firstIndex(lines[l + 1]);
            if (g.startRun < records.size()) {
                std::vector<uint8_t> levels;
                for (uint32_t r = g.startRun; r <= g.endRun && r < records.size(); ++r) {
                    levels.push_back(records[r].level);
                }
                float x = g.startX;
                for (std::size_t v : visualOrder(levels)) {
                    const uint32_t r = g.startRun + static_cast<uint32_t>(v);
                    const ShapedRun& run = *data[r];
                    const uint32_t from = r == g.startRun ? g.startIndex : 0;
                    const uint32_t to =
                        r == g.endRun ? g.endIndex : static_cast<uint32_t>(run.glyphs.size());
                    const bool rtl = (records[r].level & 1) != 0;
                    for (uint32_t n = from; n < to && n < run.glyphs.size(); ++n) {
                        const uint32_t k = rtl ? to - 1 - (n - from) : n;
                        line.glyphs.push_back({run.face.get(), records[r].size, run.glyphs[k], x,
                                               g.baseline, run.advances[k], run.offsets[2 * k],
                                               run.offsets[2 * k + 1], run.textIndices[k], rtl});
                        x += run.advances[k];
                    }
                }
            }
            layout.width_ = std::max(layout.width_, line.width);
            layout.height_ = std::max(layout.height_, line.bottom);
            layout.lines_.push_back(std::move(line));
        }
    }
    return layout;
}

std::size_t TextLayout::lineOf(uint32_t position) const {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const PlacedLine& line = lines_[l];
        if (position >= line.start &&
            (position < line.end || (line.lastOfParagraph && position == line.end))) {
            return l;
        }
    }
    return lines_.empty() ? 0 : lines_.size() - 1;
}

float TextLayout::caretX(std::size_t index, uint32_t position) const {
    if (index >= lines_.size()) return 0;
    const PlacedLine& line = lines_[index];
    // The cluster at or before the position, and where the next one starts.
    uint32_t cluster = 0;
    bool found = false;
    uint32_t next = line.end;
    for (const PlacedGlyph& g : line.glyphs) {
        if (g.textIndex <= position && (!found || g.textIndex > cluster)) {
            cluster = g.textIndex;
            found = true;
        }
    }
    if (!found) return line.rtl ? line.startX + line.width : line.startX;
    float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
    bool rtl = false;
    for (const PlacedGlyph& g : line.glyphs) {
        if (g.textIndex > cluster) next = std::min(next, g.textIndex);
        if (g.textIndex == cluster) {
            minX = std::min(minX, g.x);
            maxX = std::max(maxX, g.x + g.advance);
            rtl = g.rtl;
        }
    }
    float frac = next > cluster
                     ? static_cast<float>(position - cluster) / static_cast<float>(next - cluster)
                     : 0;
    frac = std::clamp(frac, 0.0f, 1.0f);
    return rtl ? maxX - frac * (maxX - minX) : minX + frac * (maxX - minX);
}

uint32_t TextLayout::positionAt(std::size_t index, float x,
                                const std::vector<uint8_t>& stops) const {
    if (index >= lines_.size()) return 0;
    const PlacedLine& line = lines_[index];
    uint32_t best = line.start;
    float bestDistance = std::numeric_limits<float>::max();
    const uint32_t last = line.lastOfParagraph ? line.end : std::max(line.start, line.end - 1);
    for (uint32_t p = line.start; p <= last; ++p) {
        if (p < stops.size() && stops[p] == 0) continue;
        const float d = std::fabs(caretX(index, p) - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

std::size_t TextLayout::lineAtY(float y) const {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        if (y < lines_[l].bottom) return l;
    }
    return lines_.empty() ? 0 : lines_.size() - 1;
}

engine::PathData TextLayout::outlines(float dx, float dy,
                                      const std::function<bool(const PlacedGlyph&)>& keep) const {
    engine::PathData path;
    for (const PlacedLine& line : lines_) {
        for (const PlacedGlyph& g : line.glyphs) {
            if (!keep(g)) continue;
            const engine::PathData outline = g.face->outline(g.glyph);
            if (outline.empty()) continue;
            engine::Matrix m{
                g.size, 0, 0, g.size, dx + g.x + g.offsetX, dy + g.baseline + g.offsetY};
            path.append(outline, m);
        }
    }
    return path;
}

}  // namespace kavo::native::text
