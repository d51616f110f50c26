#include "shaper.hpp"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kavo::native::text {

namespace {

bool isParagraphSeparator(uint32_t c) {
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

uint32_t validCodepoint(uint32_t c) {
    return (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? 0xFFFD : c;
}

// A paragraph's text as UTF-16 for ICU, with the unichar index of every unit.
struct Utf16Text {
    std::vector<UChar> units;
    std::vector<uint32_t> toUnichar;  // size units + 1
    explicit Utf16Text(std::span<const uint32_t> text) {
        units.reserve(text.size());
        for (uint32_t i = 0; i < text.size(); ++i) {
            const uint32_t c = validCodepoint(text[i]);
            if (c > 0xFFFF) {
                units.push_back(static_cast<UChar>(U16_LEAD(c)));
                units.push_back(static_cast<UChar>(U16_TRAIL(c)));
                toUnichar.push_back(i);
                toUnichar.push_back(i);
            } else {
                units.push_back(static_cast<UChar>(c));
                toUnichar.push_back(i);
            }
        }
        toUnichar.push_back(static_cast<uint32_t>(text.size()));
    }
    int32_t length() const { return static_cast<int32_t>(units.size()); }
};

// Bidi level of each unichar; the paragraph's own level in *paraLevel.
std::vector<uint8_t> bidiLevels(const Utf16Text& u16, std::size_t count, int32_t direction,
                                uint8_t* paraLevel) {
    const UBiDiLevel wanted =
        direction == 1 ? 1 : (direction == 0 ? 0 : static_cast<UBiDiLevel>(UBIDI_DEFAULT_LTR));
    std::vector<uint8_t> levels(count, wanted == 1 ? 1 : 0);
    *paraLevel = levels.empty() ? (wanted == 1 ? 1 : 0) : levels[0];
    if (count == 0) return levels;
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(u16.length(), 0, &err);
    if (U_FAILURE(err)) return levels;
    ubidi_setPara(bidi, u16.units.data(), u16.length(), wanted, nullptr, &err);
    if (U_SUCCESS(err)) {
        const UBiDiLevel* l = ubidi_getLevels(bidi, &err);
        if (U_SUCCESS(err) && l != nullptr) {
            for (int32_t i = 0; i < u16.length(); ++i) levels[u16.toUnichar[i]] = l[i];
        }
        *paraLevel = ubidi_getParaLevel(bidi);
    }
    ubidi_close(bidi);
    return levels;
}

// Script of each unichar, with common and inherited characters taking the
// script around them.
std::vector<UScriptCode> scripts(std::span<const uint32_t> text) {
    std::vector<UScriptCode> out(text.size(), USCRIPT_COMMON);
    UScriptCode last = USCRIPT_COMMON;
    for (std::size_t i = 0; i < text.size(); ++i) {
        UErrorCode err = U_ZERO_ERROR;
        UScriptCode s = uscript_getScript(static_cast<UChar32>(validCodepoint(text[i])), &err);
        if (U_FAILURE(err)) s = USCRIPT_COMMON;
        if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED) {
            out[i] = last;
        } else {
            out[i] = last = s;
        }
    }
    // Leading common characters take the first real script.
    std::size_t firstReal = 0;
    while (firstReal < out.size() && out[firstReal] == USCRIPT_COMMON) ++firstReal;
    if (firstReal < out.size()) {
        for (std::size_t i = 0; i < firstReal; ++i) out[i] = out[firstReal];
    }
    return out;
}

hb_script_t hbScript(UScriptCode s) {
    static std::map<UScriptCode, hb_script_t> cache;
    auto it = cache.find(s);
    if (it != cache.end()) return it->second;
    const char* name = uscript_getShortName(s);
    hb_script_t h = name == nullptr ? HB_SCRIPT_COMMON : hb_script_from_string(name, -1);
    cache.emplace(s, h);
    return h;
}

// Boundaries (as unichar indices) of an ICU break iterator over the text.
std::vector<uint8_t> boundaries(const Utf16Text& u16, std::size_t count, UBreakIteratorType type) {
    std::vector<uint8_t> at(count + 1, 0);
    if (count == 0) return at;
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(type, "", u16.units.data(), u16.length(), &err);
    if (U_FAILURE(err)) return at;
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) {
        if (b >= 0 && b <= u16.length()) at[u16.toUnichar[b]] = 1;
    }
    ubrk_close(it);
    return at;
}

bool ignorableForFonts(uint32_t c) {
    return c < 0x20 ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool faceCovers(const FontFace& face, std::span<const uint32_t> cluster) {
    for (uint32_t c : cluster) {
        if (!ignorableForFonts(c) && face.glyphOf(validCodepoint(c)) == 0) return false;
    }
    return true;
}

// Which font shapes each unichar: -1 the run's own, else a fallback's index.
// Decided per grapheme cluster: the first font that has all of it.
std::vector<int> fontChoices(std::span<const uint32_t> text, const std::vector<uint8_t>& graphemes,
                             const std::vector<const FontFace*>& runFace) {
    std::vector<int> choice(text.size(), -1);
    const Fallbacks& fb = fallbacks();
    if (!fb.enabled || fb.faces.empty()) return choice;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && graphemes[end] == 0) ++end;
        auto cluster = text.subspan(start, end - start);
        const FontFace* own = runFace[start];
        if (own != nullptr && !faceCovers(*own, cluster)) {
            for (std::size_t f = 0; f < fb.faces.size(); ++f) {
                if (faceCovers(*fb.faces[f], cluster)) {
                    std::fill(choice.begin() + start, choice.begin() + end, static_cast<int>(f));
                    break;
                }
            }
        }
        start = end;
    }
    return choice;
}

struct Item {
    uint32_t start;  // within the paragraph
    uint32_t end;
    std::size_t run;
    int font;
};

void fillRecord(KavoGlyphRun& r, ShapedRun& data, KavoFont* font, const KavoTextRun& run,
                uint8_t level) {
    r = KavoGlyphRun{};
    r.font = font;
    r.size = run.size;
    r.lineHeight = run.lineHeight;
    r.letterSpacing = run.letterSpacing;
    r.glyphs = data.glyphs.data();
    r.glyphCount = data.glyphs.size();
    r.textIndices = data.textIndices.data();
    r.breaks = data.breaks.data();
    r.breakCount = data.breaks.size();
    r.advances = data.advances.data();
    r.xpos = data.xpos.data();
    r.offsets = data.offsets.data();
    const FontMetrics& m = data.face->metrics();
    const float size = std::isfinite(run.size) ? run.size : 0;
    r.ascent = m.ascent * size;
    r.descent = m.descent * size;
    r.height = run.lineHeight >= 0 && std::isfinite(run.lineHeight)
                   ? run.lineHeight
                   : (m.ascent + m.descent + m.lineGap) * size;
    r.styleId = run.styleId;
    r.level = level;
}

std::unique_ptr<ShapedRun> shapeItem(std::span<const uint32_t> para,
                                     const std::vector<uint32_t>& clean, uint32_t paraStart,
                                     const Item& item, const std::shared_ptr<FontFace>& face,
                                     const KavoTextRun& run, uint8_t level, UScriptCode script,
                                     const std::vector<uint8_t>& lineBreaks) {
    auto out = std::make_unique<ShapedRun>();
    out->face = face;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, clean.data(), static_cast<int>(clean.size()),
                        static_cast<unsigned>(item.start), static_cast<int>(item.end - item.start));
    hb_buffer_set_direction(buf, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, hbScript(script));
    hb_buffer_set_language(buf, hb_language_get_default());
    std::vector<hb_feature_t> features;
    for (const Feature& f : face->features()) {
        features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    hb_shape(face->shaper(), buf, features.data(), static_cast<unsigned>(features.size()));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    const float size = std::isfinite(run.size) ? run.size : 0;
    const float scale = face->unitScale() * size;
    const float spacing = std::isfinite(run.letterSpacing) ? run.letterSpacing : 0;
    out->glyphs.resize(n);
    out->textIndices.resize(n);
    out->advances.resize(n);
    out->offsets.resize(2 * static_cast<std::size_t>(n));
    out->flags.resize(n);
    // HarfBuzz answers right-to-left runs in visual order: store them logically.
    const bool reversed = (level & 1) != 0;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned src = reversed ? n - 1 - k : k;
        const uint32_t cluster = std::min<uint32_t>(info[src].cluster, item.end - 1);
        out->glyphs[k] =
            static_cast<uint16_t>(std::min<hb_codepoint_t>(info[src].codepoint, 0xFFFF));
        out->textIndices[k] = paraStart + cluster;
        out->advances[k] = static_cast<float>(pos[src].x_advance) * scale + spacing;
        out->offsets[2 * k] = static_cast<float>(pos[src].x_offset) * scale;
        out->offsets[2 * k + 1] = -static_cast<float>(pos[src].y_offset) * scale;
        uint8_t flags = 0;
        if (k == 0 || out->textIndices[k] != out->textIndices[k - 1]) {
            flags |= glyphClusterStart;
            if (lineBreaks[cluster] != 0 && cluster != 0) flags |= glyphLineBreak;
        }
        if (u_isUWhiteSpace(static_cast<UChar32>(para[cluster]))) flags |= glyphWhitespace;
        out->flags[k] = flags;
        if ((flags & glyphLineBreak) != 0 && k != 0) out->breaks.push_back(k);
    }
    out->xpos.resize(static_cast<std::size_t>(n) + 1);
    for (unsigned k = 0; k < n; ++k) out->xpos[k + 1] = out->xpos[k] + out->advances[k];
    hb_buffer_destroy(buf);
    return out;
}

void shapeParagraph(ShapeResult& result, std::span<const uint32_t> para, uint32_t paraStart,
                    std::span<const KavoTextRun> runs, const std::vector<std::size_t>& runOfUnichar,
                    int32_t direction) {
    const Utf16Text u16(para);
    uint8_t paraLevel = 0;
    const std::vector<uint8_t> levels = bidiLevels(u16, para.size(), direction, &paraLevel);
    const std::vector<UScriptCode> script = scripts(para);
    const std::vector<uint8_t> graphemes = boundaries(u16, para.size(), UBRK_CHARACTER);
    const std::vector<uint8_t> lineBreaks = boundaries(u16, para.size(), UBRK_LINE);
    std::vector<const FontFace*> runFace(para.size());
    for (std::size_t i = 0; i < para.size(); ++i) {
        const KavoFont* f = runs[runOfUnichar[paraStart + i]].font;
        runFace[i] = f == nullptr ? nullptr : f->face.get();
    }
    const std::vector<int> font = fontChoices(para, graphemes, runFace);
    const Fallbacks& fb = fallbacks();
    std::vector<uint32_t> clean(para.begin(), para.end());
    for (uint32_t& c : clean) c = validCodepoint(c);

    std::vector<KavoGlyphRun> records;
    std::vector<std::unique_ptr<ShapedRun>> data;
    auto add = [&](std::unique_ptr<ShapedRun> shaped, KavoFont* handle, const KavoTextRun& run,
                   uint8_t level) {
        records.emplace_back();
        fillRecord(records.back(), *shaped, handle, run, level);
        data.push_back(std::move(shaped));
    };
    uint32_t i = 0;
    while (i < para.size()) {
        const std::size_t run = runOfUnichar[paraStart + i];
        uint32_t end = i + 1;
        while (end < para.size() && runOfUnichar[paraStart + end] == run &&
               levels[end] == levels[i] && script[end] == script[i] && font[end] == font[i]) {
            ++end;
        }
        KavoFont* handle = runs[run].font;
        if (handle != nullptr) {
            std::shared_ptr<FontFace> face = handle->face;
            if (font[i] >= 0) {
                face = fb.faces[static_cast<std::size_t>(font[i])];
                handle = fb.handles[static_cast<std::size_t>(font[i])];
            }
            Item item{i, end, run, font[i]};
            add(shapeItem(para, clean, paraStart, item, face, runs[run], levels[i], script[i],
                          lineBreaks),
                handle, runs[run], levels[i]);
        }
        i = end;
    }
    // An empty paragraph keeps one empty run, so that it still has a line.
    if (para.empty()) {
        const std::size_t run =
            runOfUnichar[std::min<std::size_t>(paraStart, runOfUnichar.size() - 1)];
        if (runs[run].font != nullptr) {
            auto shaped = std::make_unique<ShapedRun>();
            shaped->face = runs[run].font->face;
            shaped->xpos.push_back(0);
            add(std::move(shaped), runs[run].font, runs[run], paraLevel);
        }
    }
    KavoParagraph p{};
    p.direction = paraLevel & 1;
    result.paragraphs.push_back(p);
    result.records.push_back(std::move(records));
    result.runs.push_back(std::move(data));
    result.paragraphStarts.push_back(paraStart);
    result.paragraphLengths.push_back(static_cast<uint32_t>(para.size()));
}

}  // namespace

std::vector<uint8_t> textBoundaries(std::span<const uint32_t> text, Boundary kind) {
    const Utf16Text u16(text);
    if (kind != Boundary::word) {
        return boundaries(u16, text.size(), kind == Boundary::line ? UBRK_LINE : UBRK_CHARACTER);
    }
    std::vector<uint8_t> at(text.size() + 1, 0);
    at[0] = 1;
    at[text.size()] = 1;
    if (text.empty()) return at;
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, "", u16.units.data(), u16.length(), &err);
    if (U_FAILURE(err)) return at;
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) {
        if (b < 0 || b > u16.length()) continue;
        const bool word = b > 0 && ubrk_getRuleStatus(it) != UBRK_WORD_NONE;
        at[u16.toUnichar[b]] = word ? 3 : 1;
    }
    ubrk_close(it);
    return at;
}

std::vector<std::size_t> visualOrder(std::span<const uint8_t> levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    uint8_t highest = 0;
    for (uint8_t l : levels) highest = std::max(highest, l);
    for (int level = highest; level >= 1; --level) {
        std::size_t i = order.size();
        while (i > 0) {
            if (levels[order[i - 1]] >= level) {
                std::size_t start = i - 1;
                while (start > 0 && levels[order[start - 1]] >= level) --start;
                std::reverse(order.begin() + static_cast<long>(start),
                             order.begin() + static_cast<long>(i));
                i = start;
            } else {
                --i;
            }
        }
    }
    return order;
}

std::vector<uint32_t> decodeUtf8(const char* text, std::size_t length) {
    std::vector<uint32_t> out;
    if (text == nullptr) return out;
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    std::size_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(s, i, length, c);
        out.push_back(static_cast<uint32_t>(c));
    }
    return out;
}

std::unique_ptr<ShapeResult> shape(std::span<const uint32_t> text,
                                   std::span<const KavoTextRun> runs, int32_t direction) {
    auto result = std::make_unique<ShapeResult>();
    // The runs say how much text there is; text they do not cover is not shaped.
    std::vector<std::size_t> runOfUnichar;
    for (std::size_t r = 0; r < runs.size() && runOfUnichar.size() < text.size(); ++r) {
        const std::size_t n =
            std::min<std::size_t>(runs[r].unicharCount, text.size() - runOfUnichar.size());
        runOfUnichar.insert(runOfUnichar.end(), n, r);
    }
    const auto covered = text.first(runOfUnichar.size());
    if (!runs.empty() && covered.empty()) runOfUnichar.push_back(0);
    if (!runs.empty()) {
        uint32_t start = 0;
        for (uint32_t i = 0; i <= covered.size(); ++i) {
            if (i < covered.size() && !isParagraphSeparator(covered[i])) continue;
            shapeParagraph(*result, covered.subspan(start, i - start), start, runs, runOfUnichar,
                           direction);
            if (i < covered.size() && covered[i] == 0x0D && i + 1 < covered.size() &&
                covered[i + 1] == 0x0A) {
                ++i;
            }
            start = i + 1;
        }
    }
    for (std::size_t p = 0; p < result->paragraphs.size(); ++p) {
        result->paragraphs[p].runs = result->records[p].data();
        result->paragraphs[p].runCount = result->records[p].size();
    }
    result->header.paragraphs = result->paragraphs.data();
    result->header.count = result->paragraphs.size();
    return result;
}

namespace {

struct FlatGlyph {
    uint32_t run;
    uint32_t index;
    float advance;
    uint8_t flags;
};

}  // namespace

std::unique_ptr<LineResult> breakLines(const ShapeResult& shape, float width, uint8_t align,
                                       bool wrap, WordBreak wordBreak) {
    auto result = std::make_unique<LineResult>();
    const bool wraps = wrap && !std::isnan(width);
    float y = 0;
    for (std::size_t p = 0; p < shape.records.size(); ++p) {
        const auto& records = shape.records[p];
        const auto& data = shape.runs[p];
        std::vector<FlatGlyph> flat;
        for (uint32_t r = 0; r < records.size(); ++r) {
            for (uint32_t k = 0; k < data[r]->glyphs.size(); ++k) {
                flat.push_back({r, k, data[r]->advances[k], data[r]->flags[k]});
            }
        }
        std::vector<double> prefix(flat.size() + 1, 0);
        for (std::size_t i = 0; i < flat.size(); ++i) prefix[i + 1] = prefix[i] + flat[i].advance;
        auto canStart = [&](std::size_t i) {
            const uint8_t f = flat[i].flags;
            if (wordBreak == WordBreak::breakAll) return (f & glyphClusterStart) != 0;
            return (f & glyphLineBreak) != 0;
        };
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::size_t lineStart = 0;
        std::size_t lastBreak = 0;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            if (i > lineStart && canStart(i)) lastBreak = i;
            while (wraps && i > lineStart && (flat[i].flags & glyphWhitespace) == 0 &&
                   prefix[i + 1] - prefix[lineStart] > width) {
                std::size_t cut = 0;
                if (lastBreak > lineStart) {
                    cut = lastBreak;
                } else if (wordBreak != WordBreak::normal) {
                    cut = i;
                    while (cut > lineStart && (flat[cut].flags & glyphClusterStart) == 0) --cut;
                }
                if (cut <= lineStart) break;
                spans.emplace_back(lineStart, cut);
                lineStart = cut;
                lastBreak = lineStart;
            }
        }
        if (!flat.empty() || !records.empty()) spans.emplace_back(lineStart, flat.size());

        std::vector<KavoGlyphLine> lines;
        std::vector<float> widths;
        for (const auto& [from, to] : spans) {
            KavoGlyphLine line{};
            if (to > from) {
                line.startRun = flat[from].run;
                line.startIndex = flat[from].index;
                line.endRun = flat[to - 1].run;
                line.endIndex = flat[to - 1].index + 1;
            } else if (from < flat.size()) {
                line.startRun = line.endRun = flat[from].run;
                line.startIndex = line.endIndex = flat[from].index;
            }
            std::size_t visibleEnd = to;
            while (visibleEnd > from && (flat[visibleEnd - 1].flags & glyphWhitespace) != 0) {
                --visibleEnd;
            }
            widths.push_back(static_cast<float>(prefix[visibleEnd] - prefix[from]));
            float ascent = 0, descent = 0, height = 0;
            for (uint32_t r = line.startRun; r <= line.endRun && r < records.size(); ++r) {
                ascent = std::max(ascent, records[r].ascent);
                descent = std::max(descent, records[r].descent);
                height = std::max(height, records[r].height);
            }
            line.top = y;
            line.baseline = y + (height - (ascent + descent)) / 2 + ascent;
            line.bottom = y + height;
            y += height;
            lines.push_back(line);
        }
        result->lines.push_back(std::move(lines));
        result->widths.push_back(std::move(widths));
    }
    // Without a width, lines align within the widest line.
    float box = width;
    if (std::isnan(box)) {
        box = 0;
        for (const auto& w : result->widths) {
            for (float v : w) box = std::max(box, v);
        }
    }
    for (std::size_t p = 0; p < result->lines.size(); ++p) {
        for (std::size_t l = 0; l < result->lines[p].size(); ++l) {
            const float free = box - result->widths[p][l];
            float x = 0;
            if (align == 1) x = free;
            if (align == 2) x = free / 2;
            result->lines[p][l].startX = std::isfinite(x) ? x : 0;
        }
    }
    for (auto& lines : result->lines) {
        result->arrays.push_back({lines.data(), lines.size()});
    }
    result->header.paragraphs = result->arrays.data();
    result->header.count = result->arrays.size();
    return result;
}

}  // namespace kavo::native::text
