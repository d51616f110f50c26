// Fonts of the text engine: FreeType faces for outlines and metrics, HarfBuzz
// fonts for shaping, both over one shared copy of the font's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "../geometry.hpp"

typedef struct hb_font_t hb_font_t;
typedef struct hb_feature_t hb_feature_t;
typedef struct FT_FaceRec_* FT_Face;
struct KavoFont;

namespace kavo::native::text {

// Per unit of font size; ascent and descent positive.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float lineGap = 0;
    float capHeight = 0;
    float xHeight = 0;
};

struct AxisInfo {
    uint32_t tag = 0;
    float min = 0;
    float def = 0;
    float max = 0;
};

struct Variation {
    uint32_t tag;
    float value;
};

struct Feature {
    uint32_t tag;
    uint32_t value;
};

// One loaded face at a set of variation coordinates with its features.
// Immutable once made, so shape results and fallback lists share it.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Null when the bytes do not make a font.
    static std::shared_ptr<FontFace> load(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Null when the variant cannot be made.
    std::shared_ptr<FontFace> withOptions(std::span<const Variation> coords,
                                          std::span<const Feature> features) const;

    const FontMetrics& metrics() const { return metrics_; }
    const std::vector<AxisInfo>& axes() const { return axes_; }
    float axisValue(uint32_t tag) const;
    hb_font_t* shaper() const { return hbFont_; }
    const std::vector<Feature>& features() const { return features_; }
    // The nominal glyph of a code point, 0 when the font lacks it.
    uint32_t glyphOf(uint32_t codepoint) const;
    // 1 / units per em.
    float unitScale() const { return unitScale_; }
    // The outline in em units, y down; empty for a glyph without one or
    // that does not load.
    engine::PathData outline(uint16_t glyph) const;

private:
    FontFace() = default;
    bool open(std::span<const Variation> coords, std::span<const Feature> features);

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    FT_Face face_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    FontMetrics metrics_;
    std::vector<AxisInfo> axes_;
    std::vector<Variation> coords_;
    std::vector<Feature> features_;
    float unitScale_ = 1;
};

// The fallback fonts and their switch, process-wide (UI thread).
struct Fallbacks {
    std::vector<std::shared_ptr<FontFace>> faces;
    // The handles that runs shaped with a fallback report, one per face.
    std::vector<KavoFont*> handles;
    bool enabled = true;
};
Fallbacks& fallbacks();

}  // namespace kavo::native::text

// The handle of the C interface.
struct KavoFont {
    std::shared_ptr<kavo::native::text::FontFace> face;
};
