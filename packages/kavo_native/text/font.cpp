#include "kavo_native/text/font.hpp"

#include <stdexcept>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "kavo_native/text/text_bindings.hpp"

namespace kavo::native {

namespace {

struct FallbackState {
    bool wanted = true;
    bool pushed = true;
};

FallbackState& fallbackState() {
    static FallbackState s;
    return s;
}

TextBindings*& fontBindingsOverride() {
    static TextBindings* b = nullptr;
    return b;
}

std::map<NativeHandle, FontFFI*>& fontLookup() {
    static std::map<NativeHandle, FontFFI*> m;
    return m;
}

std::vector<std::unique_ptr<FontFFI>>& fontsMadeFromAddress() {
    static std::vector<std::unique_ptr<FontFFI>> v;
    return v;
}

void fontScope(bool state, const std::function<void()>& action) {
    bool& wanted = fallbackState().wanted;
    if (wanted == state) {
        action();
        return;
    }
    wanted = state;
    try {
        action();
    } catch (...) {
        wanted = !state;
        throw;
    }
    wanted = !state;
}

void pushFallbackState(TextBindings& b) {
    FallbackState& s = fallbackState();
    if (s.wanted == s.pushed) return;
    if (s.wanted) {
        b.enableFallbackFonts();
    } else {
        b.disableFallbackFonts();
    }
    s.pushed = s.wanted;
}

std::unique_ptr<TextShapeResultFFI> computeShape(std::span<const uint32_t> text,
                                                 std::span<const TextRun> runs, int32_t direction) {
    TextBindings& b = Font::bindings();
    std::vector<KavoTextRun> records(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        auto* font = dynamic_cast<FontFFI*>(runs[i].font);
        if (font == nullptr) throw std::invalid_argument("text run without a native font");
        KavoTextRun& r = records[i];
        r.font = static_cast<KavoFont*>(font->nativeFont());
        r.size = static_cast<float>(runs[i].fontSize);
        r.lineHeight = static_cast<float>(runs[i].lineHeight);
        r.letterSpacing = static_cast<float>(runs[i].letterSpacing);
        r.unicharCount = static_cast<uint32_t>(std::max(0, runs[i].unicharCount));
        r.styleId = static_cast<uint16_t>(runs[i].styleId);
    }
    NativeHandle result =
        b.shapeText(text.data(), text.size(), records.data(), records.size(), direction);
    return std::make_unique<TextShapeResultFFI>(b, result);
}

}  // namespace

std::string FontTag::tagToName(uint32_t tag) {
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) name[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return name;
}

uint32_t FontTag::nameToTag(std::u16string_view name) {
    if (name.size() < 4) throw std::out_of_range("a font tag has four characters");
    return (static_cast<uint32_t>(name[0]) << 24) | (static_cast<uint32_t>(name[1]) << 16) |
           (static_cast<uint32_t>(name[2]) << 8) | static_cast<uint32_t>(name[3]);
}

Font::~Font() = default;

const RawPath& Font::getPath(uint16_t glyph) {
    auto it = paths_.find(glyph);
    if (it != paths_.end()) return *it->second;
    return *paths_.emplace(glyph, extractGlyphPath(glyph)).first->second;
}

void Font::dispose() {
    auto paths = std::move(paths_);
    paths_.clear();
    for (auto& [glyph, path] : paths) path->dispose();
}

void Font::useBindings(TextBindings* bindings) {
    fontBindingsOverride() = bindings;
    fallbackState() = FallbackState{};
}

TextBindings& Font::bindings() {
    TextBindings* b = fontBindingsOverride();
    return b != nullptr ? *b : TextBindings::instance();
}

bool Font::wantedFallbacks() {
    return fallbackState().wanted;
}

void Font::withFallbacks(const std::function<void()>& action) {
    fontScope(true, action);
}

void Font::withoutFallbacks(const std::function<void()>& action) {
    fontScope(false, action);
}

std::unique_ptr<TextShapeResultFFI> Font::shape(std::u16string_view text,
                                                std::span<const TextRun> runs) {
    pushFallbackState(bindings());
    std::vector<uint32_t> codepoints;
    codepoints.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codepoints.push_back(0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) +
                                 (static_cast<uint32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            codepoints.push_back(u);
        }
    }
    return computeShape(codepoints, runs, -1);
}

std::unique_ptr<TextShapeResultFFI> Font::shapeCodeUnits(std::span<const uint32_t> values,
                                                         std::span<const TextRun> runs) {
    pushFallbackState(bindings());
    return computeShape(values, runs, 0);
}

FontFFI::FontFFI(NativeHandle font) : font_(font) {
    fontLookup()[font] = this;
}

FontFFI::~FontFFI() {
    auto it = fontLookup().find(font_);
    if (it != fontLookup().end() && it->second == this) fontLookup().erase(it);
}

double FontFFI::ascent() {
    return cachedMetric(ascent_, bindings().fontAscent);
}

double FontFFI::descent() {
    return cachedMetric(descent_, bindings().fontDescent);
}

double FontFFI::capHeight() {
    return cachedMetric(capHeight_, bindings().fontCapHeight);
}

double FontFFI::xHeight() {
    return cachedMetric(xHeight_, bindings().fontXHeight);
}

double FontFFI::cachedMetric(std::optional<double>& cache,
                             const NativeFunction<float(NativeHandle)>& read) const {
    if (!cache) cache = read(font_);
    return *cache;
}

double FontFFI::axisValue(uint32_t tag) {
    return bindings().fontAxisValue(font_, tag);
}

std::vector<FontAxis> FontFFI::axes() {
    std::vector<FontAxis> out;
    const uint16_t count = bindings().fontAxisCount(font_);
    for (uint16_t i = 0; i < count; ++i) {
        const KavoFontAxis a = bindings().fontAxis(font_, i);
        out.push_back({a.tag, FontTag::tagToName(a.tag)});
    }
    return out;
}

std::unique_ptr<RawPath> FontFFI::extractGlyphPath(uint16_t glyph) {
    return std::make_unique<RawPathFFI>(bindings(), bindings().makeGlyphPath(font_, glyph));
}

std::unique_ptr<StrongFontFFI> FontFFI::withOptions(std::span<const FontAxisCoord> coords,
                                                    std::span<const FontFeature> features) {
    std::vector<KavoFontAxisCoord> c;
    for (const FontAxisCoord& x : coords) c.push_back({x.tag, static_cast<float>(x.value)});
    std::vector<KavoFontFeature> f;
    for (const FontFeature& x : features) f.push_back({x.tag, x.value});
    NativeHandle made =
        bindings().makeFontWithOptions(font_, c.data(), c.size(), f.data(), f.size());
    return made == nullptr ? nullptr : std::make_unique<StrongFontFFI>(made);
}

void FontFFI::dispose() {
    Font::dispose();
    auto it = fontLookup().find(font_);
    if (it != fontLookup().end() && it->second == this) fontLookup().erase(it);
}

FontFFI& FontFFI::fromAddress(NativeHandle font) {
    if (FontFFI* known = lookup(font)) return *known;
    fontsMadeFromAddress().push_back(std::make_unique<FontFFI>(font));
    return *fontsMadeFromAddress().back();
}

FontFFI* FontFFI::lookup(NativeHandle font) {
    auto it = fontLookup().find(font);
    return it == fontLookup().end() ? nullptr : it->second;
}

StrongFontFFI::~StrongFontFFI() {
    releaseFromDestructor([this] { dispose(); });
}

void StrongFontFFI::dispose() {
    if (font_ == nullptr) return;
    FontFFI::dispose();
    NativeHandle font = font_;
    font_ = nullptr;
    bindings().deleteFont(font);
}

std::unique_ptr<StrongFontFFI> decodeFont(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    NativeHandle font = Font::bindings().makeFont(copy.data(), copy.size());
    return font == nullptr ? nullptr : std::make_unique<StrongFontFFI>(font);
}

std::unique_ptr<StrongFontFFI> decodeFontFile(const std::string& path) {
    TextBindings& b = Font::bindings();
    if (!b.makeFontFromFile.available()) return nullptr;
    NativeHandle font = b.makeFontFromFile(path.c_str());
    return font == nullptr ? nullptr : std::make_unique<StrongFontFFI>(font);
}

void setFallbackFonts(std::span<FontFFI* const> fonts) {
    std::vector<NativeHandle> handles;
    for (FontFFI* f : fonts) handles.push_back(f == nullptr ? nullptr : f->nativeFont());
    Font::bindings().setFallbackFonts(handles.data(), handles.size());
}

TextHelperFFI::TextHelperFFI() {
    TextBindings& b = Font::bindings();
    if (b.initTextHelper.available()) handle_ = b.initTextHelper();
}

double TextHelperFFI::convertIntToNumber(uint64_t value) const {
    return Font::bindings().convertIntToNumber(value);
}

double TextHelperFFI::convertStringToNumber(const std::string& text) const {
    return Font::bindings().convertStringToNumber(text.c_str());
}

}  // namespace kavo::native
