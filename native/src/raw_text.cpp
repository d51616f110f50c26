// Raw text (appended runs, measured and drawn) and the raw text input: UTF-8
// text with a caret and selection on grapheme clusters, laid out with the
// text engine and drawn as paths.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kavo_native/kavo_native_abi.h"
#include "objects.hpp"
#include "renderer.hpp"
#include "text/text_layout.hpp"
#include "tresk.hpp"

namespace t = kavo::native::text;
namespace eng = kavo::native::engine;

struct KavoRawText {
    std::vector<uint32_t> text;
    std::vector<KavoTextRun> runs;
    bool dirty = true;
    t::TextLayout layout;

    const t::TextLayout& laidOut() {
        if (dirty) {
            layout = t::TextLayout::make(text, runs, std::nanf(""), 0);
            dirty = false;
        }
        return layout;
    }
};

struct KavoRawTextInput {
    std::vector<uint32_t> text;
    // Unichar positions, always on grapheme boundaries; equal when nothing is selected.
    uint32_t cursor = 0;
    uint32_t anchor = 0;
    KavoFont* font = nullptr;
    float fontSize = 0;
    float maxWidth = 0;
    float cornerRadius = 0;
    uint8_t sizing = 0;
    uint8_t align = 0;
    uint8_t verticalAlign = 0;
    float alignWidth = 0;
    float alignHeight = 0;
    bool obscured = false;
    bool separateSelectionText = false;
    KavoFactory* factory = nullptr;

    // Layout state: rebuilt when the text or its look changes.
    bool layoutDirty = true;
    uint8_t pending = 0;
    t::TextLayout layout;
    std::vector<uint8_t> graphemes;  // per position of the text
    std::vector<uint32_t> shown;     // the laid-out text (bullets when obscured)
    float offsetX = 0;
    float offsetY = 0;
    KavoBoundsOut bounds{};
};

namespace {

constexpr uint32_t kObscuringBullet = 0x2022;
constexpr float kCaretWidth = 1;

enum : uint8_t { rawTextLayoutChanged = 0x1, rawTextPathsChanged = 0x2 };
enum RawTextBoundary : uint8_t { boundaryCharacter, boundaryWord, boundarySubWord, boundaryLine };

std::string rawTextEncode(const std::vector<uint32_t>& text) {
    std::string out;
    for (uint32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<uint32_t> rawTextDecode(const char* text) {
    return text == nullptr ? std::vector<uint32_t>{} : t::decodeUtf8(text, std::strlen(text));
}

void rawTextWriteBounds(float* out, const KavoBoundsOut& b) {
    if (out != nullptr) std::memcpy(out, &b, sizeof b);
}

KavoRenderPath* rawTextWrapPath(KavoFactory* factory, eng::PathData data) {
    auto* p = new KavoRenderPath;
    p->data = std::move(data);
    kavo::native::tresk::adopt(factory, p->mirror);
    return p;
}

// Graphemes of the real text: positions where the caret may stand.
void rawTextRefreshGraphemes(KavoRawTextInput& in) {
    in.graphemes = t::textBoundaries(in.text, t::Boundary::grapheme);
    in.graphemes.front() = 1;
    in.graphemes.back() = 1;
}

// Real position <-> position in the laid-out text (one bullet per grapheme
// when obscured).
uint32_t rawTextShownOf(const KavoRawTextInput& in, uint32_t position) {
    if (!in.obscured) return position;
    uint32_t n = 0;
    for (uint32_t p = 1; p <= position && p < in.graphemes.size(); ++p) n += in.graphemes[p] != 0;
    return n;
}

uint32_t rawTextRealOf(const KavoRawTextInput& in, uint32_t shown) {
    if (!in.obscured) return std::min<uint32_t>(shown, static_cast<uint32_t>(in.text.size()));
    uint32_t n = 0;
    for (uint32_t p = 0; p < in.graphemes.size(); ++p) {
        if (in.graphemes[p] == 0) continue;
        if (n == shown) return p;
        ++n;
    }
    return static_cast<uint32_t>(in.text.size());
}

bool rawTextWraps(const KavoRawTextInput& in) {
    return in.sizing != 0 && std::isfinite(in.maxWidth) && in.maxWidth > 0;
}

// Lays the text out for a wrap width and places it in the alignment box;
// returns the bounds.
KavoBoundsOut rawTextPlace(const KavoRawTextInput& in, float wrapWidth, float boxWidth,
                           float boxHeight, t::TextLayout* layout, float* dx, float* dy) {
    KavoTextRun run{};
    run.font = in.font;
    run.size = in.fontSize;
    run.lineHeight = -1;
    run.unicharCount = static_cast<uint32_t>(in.shown.size());
    *layout = t::TextLayout::make(in.shown, {&run, 1}, wrapWidth, in.align);
    const float w = std::isfinite(wrapWidth) ? wrapWidth : layout->width();
    const float h = layout->height();
    const float bw = boxWidth > 0 ? boxWidth : w;
    const float bh = boxHeight > 0 ? boxHeight : h;
    float x = 0, y = 0;
    if (in.align == 1) x = bw - w;
    if (in.align == 2) x = (bw - w) / 2;
    if (in.verticalAlign == 1) y = bh - h;
    if (in.verticalAlign == 2) y = (bh - h) / 2;
    *dx = x;
    *dy = y;
    if (in.sizing == 2) return {0, 0, bw, bh};
    return {x, y, x + w, y + h};
}

void rawTextEnsureLayout(KavoRawTextInput& in) {
    if (!in.layoutDirty) return;
    rawTextRefreshGraphemes(in);
    in.shown = in.text;
    if (in.obscured) {
        in.shown.clear();
        for (std::size_t p = 1; p < in.graphemes.size(); ++p) {
            if (in.graphemes[p] != 0) in.shown.push_back(kObscuringBullet);
        }
    }
    const float wrap = rawTextWraps(in) ? in.maxWidth : std::nanf("");
    in.bounds =
        rawTextPlace(in, wrap, in.alignWidth, in.alignHeight, &in.layout, &in.offsetX, &in.offsetY);
    in.layoutDirty = false;
    in.pending |= rawTextLayoutChanged | rawTextPathsChanged;
}

void rawTextRelayout(KavoRawTextInput* in) {
    if (in == nullptr) return;
    in->layoutDirty = true;
}

void rawTextMoved(KavoRawTextInput& in) {
    in.pending |= rawTextPathsChanged;
}

uint32_t rawTextSelectionStart(const KavoRawTextInput& in) {
    return std::min(in.cursor, in.anchor);
}

uint32_t rawTextSelectionEnd(const KavoRawTextInput& in) {
    return std::max(in.cursor, in.anchor);
}

void rawTextReplace(KavoRawTextInput& in, uint32_t from, uint32_t to,
                    const std::vector<uint32_t>& with) {
    in.text.erase(in.text.begin() + from, in.text.begin() + to);
    in.text.insert(in.text.begin() + from, with.begin(), with.end());
    in.cursor = in.anchor = from + static_cast<uint32_t>(with.size());
    in.layoutDirty = true;
    rawTextRefreshGraphemes(in);
    // An insertion that joins a cluster (a combining mark) leaves the caret after it.
    while (in.cursor < in.text.size() && in.graphemes[in.cursor] == 0) ++in.cursor;
    in.anchor = in.cursor;
}

bool rawTextEraseSelection(KavoRawTextInput& in) {
    if (in.cursor == in.anchor) return false;
    rawTextReplace(in, rawTextSelectionStart(in), rawTextSelectionEnd(in), {});
    return true;
}

uint32_t rawTextStep(const std::vector<uint8_t>& stops, uint32_t at, int direction) {
    const auto size = static_cast<uint32_t>(stops.size());
    if (direction < 0) {
        while (at > 0) {
            --at;
            if (stops[at] != 0) return at;
        }
        return 0;
    }
    while (at + 1 < size) {
        ++at;
        if (stops[at] != 0) return at;
    }
    return size == 0 ? 0 : size - 1;
}

// Sub-words: inside a word, a new part starts at a capital after a small
// letter, between letters and digits, and around underscores.
bool rawTextSubWordStart(const std::vector<uint32_t>& text, uint32_t at) {
    if (at == 0 || at >= text.size()) return true;
    const uint32_t a = text[at - 1], b = text[at];
    auto lower = [](uint32_t c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](uint32_t c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](uint32_t c) { return c >= '0' && c <= '9'; };
    if (a == '_' || b == '_') return a != b;
    if (lower(a) && upper(b)) return true;
    if (digit(a) != digit(b)) return true;
    // "HTMLParser": the last capital begins the next part.
    return upper(a) && upper(b) && at + 1 < text.size() && lower(text[at + 1]);
}

uint32_t rawTextWordMove(const KavoRawTextInput& in, uint32_t at, int direction, bool subWord) {
    const std::vector<uint8_t> words = t::textBoundaries(in.text, t::Boundary::word);
    const auto size = static_cast<uint32_t>(in.text.size());
    // Whether each character lies in a word segment.
    std::vector<uint8_t> inWord(size, 0);
    for (uint32_t p = size; p > 0; --p) {
        if (words[p] != 0) {
            const uint8_t w = (words[p] & 2) != 0;
            for (uint32_t q = p; q > 0; --q) {
                inWord[q - 1] = w;
                if (words[q - 1] != 0) break;
            }
        }
    }
    auto subWordStop = [&](uint32_t p) {
        return subWord && p > 0 && p < size && inWord[p - 1] && inWord[p] &&
               rawTextSubWordStart(in.text, p);
    };
    uint32_t p = at;
    if (direction > 0) {
        while (p < size) {
            ++p;
            if (p == size || (words[p] != 0 && inWord[p - 1]) || subWordStop(p)) break;
        }
    } else {
        while (p > 0) {
            --p;
            if (p == 0 || (words[p] != 0 && inWord[p]) || subWordStop(p)) break;
        }
    }
    // A move never splits a cluster.
    while (p > 0 && p < size && in.graphemes[p] == 0) p += direction > 0 ? 1 : -1;
    return p;
}

void rawTextMoveTo(KavoRawTextInput& in, uint32_t to, bool select) {
    in.cursor = to;
    if (!select) in.anchor = to;
    rawTextMoved(in);
}

void rawTextHorizontal(KavoRawTextInput* in, uint8_t boundary, bool select, int direction) {
    if (in == nullptr) return;
    rawTextEnsureLayout(*in);
    if (!select && in->cursor != in->anchor && boundary == boundaryCharacter) {
        rawTextMoveTo(*in, direction < 0 ? rawTextSelectionStart(*in) : rawTextSelectionEnd(*in),
                      false);
        return;
    }
    uint32_t to = in->cursor;
    switch (boundary) {
        case boundaryWord:
        case boundarySubWord:
            to = in->obscured
                     ? (direction < 0 ? 0 : static_cast<uint32_t>(in->text.size()))
                     : rawTextWordMove(*in, in->cursor, direction, boundary == boundarySubWord);
            break;
        case boundaryLine: {
            const std::size_t line = in->layout.lineOf(rawTextShownOf(*in, in->cursor));
            if (line < in->layout.lines().size()) {
                const t::PlacedLine& l = in->layout.lines()[line];
                const uint32_t end = l.lastOfParagraph ? l.end : std::max(l.start, l.end - 1);
                to = rawTextRealOf(*in, direction < 0 ? l.start : end);
            }
            break;
        }
        default:
            to = rawTextStep(in->graphemes, in->cursor, direction);
            break;
    }
    rawTextMoveTo(*in, to, select);
}

// Caret stops in the laid-out text.
std::vector<uint8_t> rawTextShownStops(const KavoRawTextInput& in) {
    if (in.obscured) return std::vector<uint8_t>(in.shown.size() + 1, 1);
    return in.graphemes;
}

void rawTextVertical(KavoRawTextInput* in, bool select, int direction) {
    if (in == nullptr) return;
    rawTextEnsureLayout(*in);
    const auto& lines = in->layout.lines();
    const uint32_t shown = rawTextShownOf(*in, in->cursor);
    const std::size_t line = in->layout.lineOf(shown);
    uint32_t to = 0;
    // Without a layout the text counts as one line.
    if (direction < 0 && (line == 0 || lines.empty())) {
        to = 0;
    } else if (direction > 0 && line + 1 >= lines.size()) {
        to = static_cast<uint32_t>(in->text.size());
    } else {
        const float x = in->layout.caretX(line, shown);
        const std::size_t target = direction < 0 ? line - 1 : line + 1;
        to = rawTextRealOf(*in, in->layout.positionAt(target, x, rawTextShownStops(*in)));
    }
    rawTextMoveTo(*in, to, select);
}

KavoFactory* rawTextFactory(KavoRawTextInput* in, KavoFactory* given) {
    return given != nullptr ? given : in->factory;
}

// Rounded rectangle; the radius is clamped to half the smaller side.
void rawTextAddRect(eng::PathData& path, float x0, float y0, float x1, float y1, float radius) {
    const float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
    if (r <= 0) {
        path.moveTo({x0, y0});
        path.lineTo({x1, y0});
        path.lineTo({x1, y1});
        path.lineTo({x0, y1});
        path.close();
        return;
    }
    const double k = 0.5522847498 * r;
    path.moveTo({x0 + r, y0});
    path.lineTo({x1 - r, y0});
    path.cubicTo({x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r});
    path.lineTo({x1, y1 - r});
    path.cubicTo({x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1});
    path.lineTo({x0 + r, y1});
    path.cubicTo({x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r});
    path.lineTo({x0, y0 + r});
    path.cubicTo({x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0});
    path.close();
}

bool rawTextSelected(const KavoRawTextInput& in, const t::PlacedGlyph& g) {
    const uint32_t from = rawTextShownOf(in, rawTextSelectionStart(in));
    const uint32_t to = rawTextShownOf(in, rawTextSelectionEnd(in));
    return g.textIndex >= from && g.textIndex < to;
}

KavoRenderPath* rawTextGlyphPath(KavoRawTextInput* in, KavoFactory* factory, bool selected) {
    if (in == nullptr) return nullptr;
    rawTextEnsureLayout(*in);
    const bool split = in->separateSelectionText && in->cursor != in->anchor;
    eng::PathData data;
    if (split || !selected) {
        data = in->layout.outlines(in->offsetX, in->offsetY, [&](const t::PlacedGlyph& g) {
            return !split || rawTextSelected(*in, g) == selected;
        });
    }
    return rawTextWrapPath(rawTextFactory(in, factory), std::move(data));
}

}  // namespace

extern "C" {

KavoRawText* makeRawText(KavoFactory*) {
    return new KavoRawText;
}

void deleteRawText(KavoRawText* text) {
    delete text;
}

// The second pointer is reserved and ignored.
void rawTextAppend(KavoRawText* text, const char* run, void*, KavoFont* font, float size,
                   float lineHeight, float letterSpacing) {
    if (text == nullptr) return;
    const std::vector<uint32_t> add = rawTextDecode(run);
    KavoTextRun r{};
    r.font = font;
    r.size = size;
    r.lineHeight = lineHeight;
    r.letterSpacing = letterSpacing;
    r.unicharCount = static_cast<uint32_t>(add.size());
    text->text.insert(text->text.end(), add.begin(), add.end());
    text->runs.push_back(r);
    text->dirty = true;
}

void rawTextClear(KavoRawText* text) {
    if (text == nullptr) return;
    text->text.clear();
    text->runs.clear();
    text->dirty = true;
}

void rawTextBounds(KavoRawText* text, float* out) {
    KavoBoundsOut b{};
    if (text != nullptr) {
        const t::TextLayout& layout = text->laidOut();
        b = {0, 0, layout.width(), layout.height()};
    }
    rawTextWriteBounds(out, b);
}

void rawTextRender(KavoRawText* text, KavoRenderer* renderer, KavoRenderPaint* paint) {
    if (text == nullptr || renderer == nullptr || paint == nullptr) return;
    KavoRenderPath path;
    path.data = text->laidOut().outlines(0, 0, [](const t::PlacedGlyph&) { return true; });
    renderer->drawPath(&path, paint);
}

KavoRawTextInput* makeRawTextInput(void) {
    auto* in = new KavoRawTextInput;
    rawTextRefreshGraphemes(*in);
    return in;
}

void deleteRawTextInput(KavoRawTextInput* input) {
    delete input;
}

void rawTextInputSetText(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    input->text = rawTextDecode(text);
    rawTextRefreshGraphemes(*input);
    input->cursor = input->anchor = static_cast<uint32_t>(input->text.size());
    input->layoutDirty = true;
}

void rawTextInputSetTextPreserveCursor(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    input->text = rawTextDecode(text);
    rawTextRefreshGraphemes(*input);
    // A shorter text pulls the caret back to a cluster boundary inside it.
    auto clampToText = [input](uint32_t at) {
        at = std::min<uint32_t>(at, static_cast<uint32_t>(input->text.size()));
        while (at > 0 && input->graphemes[at] == 0) --at;
        return at;
    };
    input->cursor = clampToText(input->cursor);
    input->anchor = clampToText(input->anchor);
    input->layoutDirty = true;
}

const char* rawTextInputGetText(KavoRawTextInput* input) {
    if (input == nullptr) return nullptr;
    const std::string text = rawTextEncode(input->text);
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void rawTextInsertText(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    rawTextReplace(*input, rawTextSelectionStart(*input), rawTextSelectionEnd(*input),
                   rawTextDecode(text));
}

void rawTextBackspace(KavoRawTextInput* input, int32_t direction) {
    if (input == nullptr || rawTextEraseSelection(*input)) return;
    uint32_t from = input->cursor, to = input->cursor;
    if (direction < 0) {
        from = rawTextStep(input->graphemes, input->cursor, -1);
    } else {
        to = rawTextStep(input->graphemes, input->cursor, 1);
    }
    if (from != to) rawTextReplace(*input, from, to, {});
}

float rawTextInputSetFont(KavoRawTextInput* input, KavoFont* font) {
    if (input == nullptr) return 0;
    input->font = font;
    rawTextRelayout(input);
    return font == nullptr ? 0 : fontAscent(font);
}

float rawTextInputSetFontSize(KavoRawTextInput* input, float size) {
    if (input == nullptr) return size;
    input->fontSize = size;
    rawTextRelayout(input);
    return size;
}

float rawTextInputSetMaxWidth(KavoRawTextInput* input, float width) {
    if (input == nullptr) return width;
    input->maxWidth = width;
    rawTextRelayout(input);
    return width;
}

float rawTextInputSetSelectionCornerRadius(KavoRawTextInput* input, float radius) {
    if (input == nullptr) return radius;
    input->cornerRadius = radius;
    rawTextMoved(*input);
    return radius;
}

uint8_t rawTextInputSetSizing(KavoRawTextInput* input, uint8_t sizing) {
    if (input == nullptr) return sizing;
    input->sizing = sizing <= 2 ? sizing : 0;
    rawTextRelayout(input);
    return input->sizing;
}

void rawTextInputSetAlign(KavoRawTextInput* input, uint8_t align) {
    if (input == nullptr) return;
    input->align = align <= 2 ? align : 0;
    rawTextRelayout(input);
}

uint8_t rawTextInputGetAlign(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->align;
}

void rawTextInputSetVerticalAlign(KavoRawTextInput* input, uint8_t align) {
    if (input == nullptr) return;
    input->verticalAlign = align <= 2 ? align : 0;
    rawTextRelayout(input);
}

uint8_t rawTextInputGetVerticalAlign(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->verticalAlign;
}

void rawTextInputSetAlignWidth(KavoRawTextInput* input, float width) {
    if (input == nullptr) return;
    input->alignWidth = width;
    rawTextRelayout(input);
}

float rawTextInputGetAlignWidth(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->alignWidth;
}

void rawTextInputSetAlignHeight(KavoRawTextInput* input, float height) {
    if (input == nullptr) return;
    input->alignHeight = height;
    rawTextRelayout(input);
}

float rawTextInputGetAlignHeight(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->alignHeight;
}

void rawTextInputSetObscured(KavoRawTextInput* input, bool obscured) {
    if (input == nullptr || input->obscured == obscured) return;
    input->obscured = obscured;
    rawTextRelayout(input);
}

void rawTextInputSetSeparateSelectionText(KavoRawTextInput* input, bool separate) {
    if (input == nullptr) return;
    input->separateSelectionText = separate;
    rawTextMoved(*input);
}

uint8_t rawTextInputUpdate(KavoRawTextInput* input, KavoFactory* factory) {
    if (input == nullptr) return 0;
    if (factory != nullptr) input->factory = factory;
    rawTextEnsureLayout(*input);
    const uint8_t flags = input->pending;
    input->pending = 0;
    return flags;
}

void rawTextInputMeasure(KavoRawTextInput* input, float width, float height, float* out) {
    KavoBoundsOut b{};
    if (input != nullptr) {
        rawTextEnsureLayout(*input);
        t::TextLayout layout;
        float dx = 0, dy = 0;
        const float wrap = input->sizing != 0 && std::isfinite(width) ? width : std::nanf("");
        b = rawTextPlace(*input, wrap, 0, std::isfinite(height) ? height : 0, &layout, &dx, &dy);
        b = {0, 0, b.maxX - b.minX, b.maxY - b.minY};
    }
    rawTextWriteBounds(out, b);
}

void rawTextInputBounds(KavoRawTextInput* input, float* out) {
    if (input == nullptr) {
        rawTextWriteBounds(out, KavoBoundsOut{});
        return;
    }
    rawTextEnsureLayout(*input);
    rawTextWriteBounds(out, input->bounds);
}

bool rawTextInputCursorPosition(KavoRawTextInput* input, float* out) {
    float position[3] = {0, 0, 0};
    bool shown = false;
    if (input != nullptr) {
        rawTextEnsureLayout(*input);
        const uint32_t at = rawTextShownOf(*input, input->cursor);
        const std::size_t line = input->layout.lineOf(at);
        if (line < input->layout.lines().size()) {
            const t::PlacedLine& l = input->layout.lines()[line];
            position[0] = input->offsetX + input->layout.caretX(line, at);
            position[1] = input->offsetY + l.top;
            position[2] = input->offsetY + l.bottom;
            shown = true;
        }
    }
    if (out != nullptr) std::memcpy(out, position, sizeof position);
    return shown;
}

void rawTextMoveCursorTo(KavoRawTextInput* input, float x, float y, bool drag) {
    if (input == nullptr) return;
    rawTextEnsureLayout(*input);
    if (input->layout.empty()) return;
    const std::size_t line = input->layout.lineAtY(y - input->offsetY);
    const uint32_t at =
        input->layout.positionAt(line, x - input->offsetX, rawTextShownStops(*input));
    rawTextMoveTo(*input, rawTextRealOf(*input, at), drag);
}

void rawTextCursorLeft(KavoRawTextInput* input, uint8_t boundary, bool select) {
    rawTextHorizontal(input, boundary, select, -1);
}

void rawTextCursorRight(KavoRawTextInput* input, uint8_t boundary, bool select) {
    rawTextHorizontal(input, boundary, select, 1);
}

void rawTextCursorUp(KavoRawTextInput* input, bool select) {
    rawTextVertical(input, select, -1);
}

void rawTextCursorDown(KavoRawTextInput* input, bool select) {
    rawTextVertical(input, select, 1);
}

void rawTextClearSelection(KavoRawTextInput* input) {
    if (input == nullptr || input->anchor == input->cursor) return;
    input->anchor = input->cursor;
    rawTextMoved(*input);
}

bool rawTextHasSelection(KavoRawTextInput* input) {
    return input != nullptr && input->cursor != input->anchor;
}

KavoRenderPath* rawTextCursorPath(KavoRawTextInput* input, KavoFactory* factory) {
    if (input == nullptr) return nullptr;
    float p[3];
    eng::PathData data;
    if (rawTextInputCursorPosition(input, p)) {
        rawTextAddRect(data, p[0] - kCaretWidth / 2, p[1], p[0] + kCaretWidth / 2, p[2], 0);
    }
    return rawTextWrapPath(rawTextFactory(input, factory), std::move(data));
}

KavoRenderPath* rawTextSelectionPath(KavoRawTextInput* input, KavoFactory* factory) {
    if (input == nullptr) return nullptr;
    rawTextEnsureLayout(*input);
    eng::PathData data;
    if (input->cursor != input->anchor) {
        for (const t::PlacedLine& line : input->layout.lines()) {
            // Selected glyphs side by side merge into one box (bidi text may
            // give several per line).
            float from = 0, to = 0;
            bool open = false;
            auto flush = [&] {
                if (open && to > from) {
                    rawTextAddRect(data, input->offsetX + from, input->offsetY + line.top,
                                   input->offsetX + to, input->offsetY + line.bottom,
                                   input->cornerRadius);
                }
                open = false;
            };
            for (const t::PlacedGlyph& g : line.glyphs) {
                if (!rawTextSelected(*input, g)) {
                    flush();
                    continue;
                }
                if (!open) {
                    from = g.x;
                    open = true;
                }
                to = g.x + g.advance;
            }
            flush();
        }
    }
    return rawTextWrapPath(rawTextFactory(input, factory), std::move(data));
}

KavoRenderPath* rawTextSelectedTextPath(KavoRawTextInput* input, KavoFactory* factory) {
    return rawTextGlyphPath(input, factory, true);
}

KavoRenderPath* rawTextTextPath(KavoRawTextInput* input, KavoFactory* factory) {
    return rawTextGlyphPath(input, factory, false);
}

}  // extern "C"
