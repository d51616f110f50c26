// Fonts of the native text shaper, the fallback-font switch, and shaping.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/text/raw_path.hpp"

namespace kavo::native {

struct TextBindings;
class Font;
class TextShapeResultFFI;
using NativeHandle = void*;

enum class TextDirection : uint8_t { ltr, rtl };
enum class TextWrap : uint8_t { wrap, noWrap };
enum class TextWordBreak : uint8_t { breakWord, normal, breakAll };

struct TextRun {
    Font* font = nullptr;
    double fontSize = 0;
    // -1 asks for the font's own line height.
    double lineHeight = -1;
    double letterSpacing = 0;
    int unicharCount = 0;
    int styleId = 0;
    const void* userData = nullptr;

    TextRun copyWith(Font* f, double size, int style, int count, const void* data) const {
        return {f, size, lineHeight, letterSpacing, count, style, data};
    }
};

struct FontTag {
    // The four characters of the tag's bytes, highest first.
    static std::string tagToName(uint32_t tag);
    // Fewer than four code units is a range error; more are ignored.
    static uint32_t nameToTag(std::u16string_view name);
};

struct FontAxis {
    uint32_t tag = 0;
    std::string name;
};

struct FontAxisCoord {
    uint32_t tag;
    double value;
};

struct FontFeature {
    uint32_t tag;
    uint32_t value;
};

class Font {
public:
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The cached outline of a glyph, made on the first ask.
    const RawPath& getPath(uint16_t glyph);
    virtual std::unique_ptr<RawPath> extractGlyphPath(uint16_t glyph) = 0;
    // Disposes the cached outlines.
    virtual void dispose();

    // Shapes UTF-16 text (a surrogate pair is one code point), direction
    // from the text.
    static std::unique_ptr<TextShapeResultFFI> shape(std::u16string_view text,
                                                     std::span<const TextRun> runs);
    // Passes the values as they are, left to right.
    static std::unique_ptr<TextShapeResultFFI> shapeCodeUnits(std::span<const uint32_t> values,
                                                              std::span<const TextRun> runs);

    // Fallback-font scopes: the wanted state is set for the action and put
    // back afterwards, also when the action throws.
    static void withFallbacks(const std::function<void()>& action);
    static void withoutFallbacks(const std::function<void()>& action);
    static bool wantedFallbacks();

    // Which native library shaping goes to (tests give a fake); the switch
    // state pushed there is assumed on, the library's own starting state.
    static void useBindings(TextBindings* bindings);
    static TextBindings& bindings();

protected:
    Font() = default;

private:
    std::map<uint16_t, std::unique_ptr<RawPath>> paths_;
};

// A font over a native font; registered by its native address.
class FontFFI : public Font {
public:
    explicit FontFFI(NativeHandle font);
    ~FontFFI() override;

    NativeHandle nativeFont() const { return font_; }
    double ascent();
    double descent();
    double capHeight();
    double xHeight();
    double axisValue(uint32_t tag);
    std::vector<FontAxis> axes();
    std::unique_ptr<RawPath> extractGlyphPath(uint16_t glyph) override;
    // Null when the native side cannot make the variant.
    std::unique_ptr<class StrongFontFFI> withOptions(std::span<const FontAxisCoord> coords,
                                                     std::span<const FontFeature> features);
    void dispose() override;

    // The wrapper of that address, else a new non-owning one (kept until the
    // process ends; disposing only unregisters it).
    static FontFFI& fromAddress(NativeHandle font);
    // The registered wrapper, null when none.
    static FontFFI* lookup(NativeHandle font);

protected:
    NativeHandle font_;

private:
    // Read once per font.
    double cachedMetric(std::optional<double>& cache,
                        const NativeFunction<float(NativeHandle)>& read) const;
    std::optional<double> ascent_, descent_, capHeight_, xHeight_;
};

// Owns its native font: disposing (or destroying) deletes it.
class StrongFontFFI : public FontFFI {
public:
    explicit StrongFontFFI(NativeHandle font) : FontFFI(font) {}
    ~StrongFontFFI() override;
    void dispose() override;
};

std::unique_ptr<StrongFontFFI> decodeFont(std::span<const uint8_t> bytes);
// Null when the library cannot read files or the file is no font.
std::unique_ptr<StrongFontFFI> decodeFontFile(const std::string& path);
void setFallbackFonts(std::span<FontFFI* const> fonts);

// Number conversions of the native text code, through the handle
// initTextHelper gave (none while the library lacks it).
class TextHelperFFI {
public:
    TextHelperFFI();
    NativeHandle handle() const { return handle_; }
    double convertIntToNumber(uint64_t value) const;
    double convertStringToNumber(const std::string& text) const;

private:
    NativeHandle handle_ = nullptr;
};

}  // namespace kavo::native
