// The C exports of fonts, shaping, line breaking and glyph outlines.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "font.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/kavo_white_space.hpp"
#include "shaper.hpp"

namespace t = kavo::native::text;

namespace {

// Live results by the pointer handed out: an unknown pointer is refused
// instead of being read.
std::map<const KavoParagraphArray*, std::unique_ptr<t::ShapeResult>>& liveShapes() {
    static std::map<const KavoParagraphArray*, std::unique_ptr<t::ShapeResult>> m;
    return m;
}

std::map<const KavoLineArrays*, std::unique_ptr<t::LineResult>>& liveLines() {
    static std::map<const KavoLineArrays*, std::unique_ptr<t::LineResult>> m;
    return m;
}

struct GlyphPathObject {
    std::vector<float> points;
    std::vector<uint8_t> verbs;
};

KavoFont* textWrapFace(std::shared_ptr<t::FontFace> face) {
    if (face == nullptr) return nullptr;
    return new KavoFont{std::move(face)};
}

}  // namespace

extern "C" {

void init(void) {}

KavoFont* makeFont(const uint8_t* bytes, uint64_t length) {
    if (bytes == nullptr || length == 0 || length > UINT32_MAX) return nullptr;
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length);
    return textWrapFace(t::FontFace::load(std::move(copy)));
}

KavoFont* makeFontFromFile(const char* path) {
    if (path == nullptr) return nullptr;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > static_cast<std::streamoff>(UINT32_MAX)) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
    return textWrapFace(t::FontFace::load(std::move(bytes)));
}

KavoFont* makeFontWithOptions(KavoFont* font, const KavoFontAxisCoord* coords, uint64_t coordCount,
                              const KavoFontFeature* features, uint64_t featureCount) {
    if (font == nullptr) return nullptr;
    std::vector<t::Variation> v;
    for (uint64_t i = 0; coords != nullptr && i < coordCount; ++i) {
        if (std::isfinite(coords[i].value)) v.push_back({coords[i].tag, coords[i].value});
    }
    std::vector<t::Feature> f;
    for (uint64_t i = 0; features != nullptr && i < featureCount; ++i) {
        f.push_back({features[i].tag, features[i].value});
    }
    return textWrapFace(font->face->withOptions(v, f));
}

void deleteFont(KavoFont* font) {
    delete font;
}

float fontAscent(KavoFont* font) {
    return font == nullptr ? 0 : font->face->metrics().ascent;
}

float fontDescent(KavoFont* font) {
    return font == nullptr ? 0 : font->face->metrics().descent;
}

float fontCapHeight(KavoFont* font) {
    return font == nullptr ? 0 : font->face->metrics().capHeight;
}

float fontXHeight(KavoFont* font) {
    return font == nullptr ? 0 : font->face->metrics().xHeight;
}

uint16_t fontAxisCount(KavoFont* font) {
    if (font == nullptr) return 0;
    return static_cast<uint16_t>(std::min<std::size_t>(font->face->axes().size(), UINT16_MAX));
}

KavoFontAxis fontAxis(KavoFont* font, uint16_t index) {
    if (font == nullptr || index >= font->face->axes().size()) return KavoFontAxis{};
    const t::AxisInfo& a = font->face->axes()[index];
    return {a.tag, a.min, a.def, a.max};
}

float fontAxisValue(KavoFont* font, uint32_t tag) {
    return font == nullptr ? 0 : font->face->axisValue(tag);
}

void* setFallbackFonts(KavoFont** fonts, uint64_t count) {
    t::Fallbacks& fb = t::fallbacks();
    // Handles of earlier lists may still be named by live shape results: they
    // are kept, and reused for the same face.
    static std::vector<std::unique_ptr<KavoFont>> handles;
    fb.faces.clear();
    fb.handles.clear();
    for (uint64_t i = 0; fonts != nullptr && i < count; ++i) {
        if (fonts[i] == nullptr) continue;
        auto face = fonts[i]->face;
        KavoFont* handle = nullptr;
        for (const auto& h : handles) {
            if (h->face == face) handle = h.get();
        }
        if (handle == nullptr) {
            handles.push_back(std::make_unique<KavoFont>(KavoFont{face}));
            handle = handles.back().get();
        }
        fb.faces.push_back(face);
        fb.handles.push_back(handle);
    }
    return nullptr;
}

void enableFallbackFonts(void) {
    t::fallbacks().enabled = true;
}

void disableFallbackFonts(void) {
    t::fallbacks().enabled = false;
}

KavoParagraphArray* shapeText(const uint32_t* text, uint64_t count, const KavoTextRun* runs,
                              uint64_t runCount, int32_t direction) {
    if (runs == nullptr || runCount == 0) return nullptr;
    if (text == nullptr) count = 0;
    auto result = t::shape({text, static_cast<std::size_t>(count)},
                           {runs, static_cast<std::size_t>(runCount)}, direction);
    KavoParagraphArray* header = &result->header;
    liveShapes()[header] = std::move(result);
    return header;
}

void deleteShapeResult(KavoParagraphArray* result) {
    liveShapes().erase(result);
}

KavoLineArrays* breakLines(KavoParagraphArray* shape, float width, uint8_t align, uint8_t wrap,
                           uint8_t wordBreak) {
    auto it = liveShapes().find(shape);
    if (it == liveShapes().end()) return nullptr;
    auto lines = t::breakLines(*it->second, width, align, wrap == 0,
                               static_cast<t::WordBreak>(wordBreak <= 2 ? wordBreak : 1));
    KavoLineArrays* header = &lines->header;
    liveLines()[header] = std::move(lines);
    return header;
}

void deleteLines(KavoLineArrays* lines) {
    liveLines().erase(lines);
}

KavoGlyphPath makeGlyphPath(KavoFont* font, uint16_t glyph) {
    KavoGlyphPath out{};
    if (font == nullptr) return out;
    auto* object = new GlyphPathObject;
    kavo::native::engine::PathData path = font->face->outline(glyph);
    // The count crosses as 16 bits: a longer outline keeps its whole contours
    // that fit.
    std::size_t verbs = path.verbs.size();
    if (verbs > UINT16_MAX) {
        verbs = UINT16_MAX;
        while (verbs > 0 && path.verbs[verbs - 1] != 5) --verbs;
    }
    std::size_t points = 0;
    for (std::size_t i = 0; i < verbs; ++i) {
        points += static_cast<std::size_t>(kavo::native::engine::pointsOfVerb(path.verbs[i]));
    }
    object->verbs.assign(path.verbs.begin(), path.verbs.begin() + static_cast<long>(verbs));
    object->points.reserve(points * 2);
    for (std::size_t i = 0; i < points; ++i) {
        object->points.push_back(static_cast<float>(path.points[i].x));
        object->points.push_back(static_cast<float>(path.points[i].y));
    }
    out.path = object;
    out.points = object->points.data();
    out.verbs = object->verbs.data();
    out.verbCount = static_cast<uint16_t>(verbs);
    return out;
}

void deleteGlyphPath(void* path) {
    delete static_cast<GlyphPathObject*>(path);
}

KavoTextHelper* initTextHelper() {
    // The conversions keep no state: every caller shares one handle.
    static int helper = 0;
    return reinterpret_cast<KavoTextHelper*>(&helper);
}

double convertIntToNumber(uint64_t value) {
    return static_cast<double>(value);
}

double convertStringToNumber(const char* text) {
    if (text == nullptr) return 0;
    // A longer text is no number: never read past the limit.
    const std::size_t length = strnlen(text, kavoMaxNumberTextLength + 1);
    if (length > kavoMaxNumberTextLength) return 0;
    std::string_view trimmed = kavo::native::trimWhiteSpace({text, length}, true, true);
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
    double value = 0;
    // from_chars reads the C locale's form whatever the process locale is.
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value)) {
        return 0;
    }
    return value;
}

}  // extern "C"
