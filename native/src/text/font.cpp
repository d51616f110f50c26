#include "font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <mutex>

namespace kavo::native::text {

namespace {

// FreeType's library object is not thread-safe for face creation and release.
std::mutex& freeTypeMutex() {
    static std::mutex m;
    return m;
}

FT_Library freeType() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return library;
}

float fontMetric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
    hb_position_t v = 0;
    hb_ot_metrics_get_position_with_fallback(font, tag, &v);
    return static_cast<float>(v);
}

struct OutlineSink {
    engine::PathData* path;
    float scale;
    bool open = false;
    engine::Point at(const FT_Vector* v) const {
        return {static_cast<double>(v->x) * scale, -static_cast<double>(v->y) * scale};
    }
};

int outlineMove(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->open) s->path->close();
    s->path->moveTo(s->at(to));
    s->open = true;
    return 0;
}

int outlineLine(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->lineTo(s->at(to));
    return 0;
}

int outlineConic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->quadTo(s->at(c), s->at(to));
    return 0;
}

int outlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->path->cubicTo(s->at(c1), s->at(c2), s->at(to));
    return 0;
}

}  // namespace

Fallbacks& fallbacks() {
    static Fallbacks f;
    return f;
}

FontFace::~FontFace() {
    if (hbFont_ != nullptr) hb_font_destroy(hbFont_);
    if (face_ != nullptr) {
        std::lock_guard lock(freeTypeMutex());
        FT_Done_Face(face_);
    }
}

std::shared_ptr<FontFace> FontFace::load(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (bytes == nullptr || bytes->empty()) return nullptr;
    std::shared_ptr<FontFace> font(new FontFace);
    font->bytes_ = std::move(bytes);
    if (!font->open({}, {})) return nullptr;
    return font;
}

std::shared_ptr<FontFace> FontFace::withOptions(std::span<const Variation> coords,
                                                std::span<const Feature> features) const {
    std::shared_ptr<FontFace> font(new FontFace);
    font->bytes_ = bytes_;
    // Later settings of a tag win over the font's own.
    std::vector<Variation> allCoords = coords_;
    allCoords.insert(allCoords.end(), coords.begin(), coords.end());
    std::vector<Feature> allFeatures = features_;
    allFeatures.insert(allFeatures.end(), features.begin(), features.end());
    if (!font->open(allCoords, allFeatures)) return nullptr;
    return font;
}

bool FontFace::open(std::span<const Variation> coords, std::span<const Feature> features) {
    {
        std::lock_guard lock(freeTypeMutex());
        FT_Library library = freeType();
        if (library == nullptr) return false;
        if (FT_New_Memory_Face(library, bytes_->data(), static_cast<FT_Long>(bytes_->size()), 0,
                               &face_) != 0) {
            face_ = nullptr;
            return false;
        }
    }
    if (face_->units_per_EM == 0 || face_->num_glyphs <= 0) return false;
    unitScale_ = 1.0f / static_cast<float>(face_->units_per_EM);

    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes_->data()),
                                     static_cast<unsigned>(bytes_->size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hbFont_ = hb_font_create(face);
    hb_face_destroy(face);
    const int upem = static_cast<int>(face_->units_per_EM);
    hb_font_set_scale(hbFont_, upem, upem);

    unsigned axisCount = hb_ot_var_get_axis_count(hb_font_get_face(hbFont_));
    std::vector<hb_ot_var_axis_info_t> infos(axisCount);
    hb_ot_var_get_axis_infos(hb_font_get_face(hbFont_), 0, &axisCount, infos.data());
    for (unsigned i = 0; i < axisCount; ++i) {
        axes_.push_back(
            {infos[i].tag, infos[i].min_value, infos[i].default_value, infos[i].max_value});
    }
    for (const Variation& v : coords) {
        auto known = std::find_if(axes_.begin(), axes_.end(),
                                  [&](const AxisInfo& a) { return a.tag == v.tag; });
        if (known == axes_.end()) continue;
        auto set = std::find_if(coords_.begin(), coords_.end(),
                                [&](const Variation& c) { return c.tag == v.tag; });
        const float value = std::clamp(v.value, known->min, known->max);
        if (set != coords_.end()) {
            set->value = value;
        } else {
            coords_.push_back({v.tag, value});
        }
    }
    for (const Feature& f : features) {
        auto set = std::find_if(features_.begin(), features_.end(),
                                [&](const Feature& g) { return g.tag == f.tag; });
        if (set != features_.end()) {
            set->value = f.value;
        } else {
            features_.push_back(f);
        }
    }
    if (!coords_.empty()) {
        std::vector<hb_variation_t> vars;
        for (const Variation& c : coords_) vars.push_back({c.tag, c.value});
        hb_font_set_variations(hbFont_, vars.data(), static_cast<unsigned>(vars.size()));
        // FreeType takes the same position as HarfBuzz normalised it (2.14 to 16.16).
        unsigned n = 0;
        const int* normalized = hb_font_get_var_coords_normalized(hbFont_, &n);
        std::vector<FT_Fixed> blend(n);
        for (unsigned i = 0; i < n; ++i) blend[i] = static_cast<FT_Fixed>(normalized[i]) * 4;
        if (n > 0) FT_Set_Var_Blend_Coordinates(face_, n, blend.data());
    }

    metrics_.ascent = fontMetric(hbFont_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER) * unitScale_;
    metrics_.descent = -fontMetric(hbFont_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER) * unitScale_;
    metrics_.lineGap =
        std::max(0.0f, fontMetric(hbFont_, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP) * unitScale_);
    metrics_.capHeight = fontMetric(hbFont_, HB_OT_METRICS_TAG_CAP_HEIGHT) * unitScale_;
    metrics_.xHeight = fontMetric(hbFont_, HB_OT_METRICS_TAG_X_HEIGHT) * unitScale_;
    return true;
}

float FontFace::axisValue(uint32_t tag) const {
    for (const Variation& c : coords_) {
        if (c.tag == tag) return c.value;
    }
    for (const AxisInfo& a : axes_) {
        if (a.tag == tag) return a.def;
    }
    return 0;
}

uint32_t FontFace::glyphOf(uint32_t codepoint) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hbFont_, codepoint, &glyph) ? glyph : 0;
}

engine::PathData FontFace::outline(uint16_t glyph) const {
    engine::PathData path;
    if (glyph >= face_->num_glyphs) return path;
    if (FT_Load_Glyph(face_, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                          FT_LOAD_IGNORE_TRANSFORM) != 0) {
        return path;
    }
    if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return path;
    FT_Outline_Funcs funcs{};
    funcs.move_to = outlineMove;
    funcs.line_to = outlineLine;
    funcs.conic_to = outlineConic;
    funcs.cubic_to = outlineCubic;
    OutlineSink sink{&path, unitScale_};
    if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &sink) != 0) {
        path.clear();
        return path;
    }
    if (sink.open) path.close();
    return path;
}

}  // namespace kavo::native::text
