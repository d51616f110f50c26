#include "renderer.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using kavo::native::engine::Matrix;
using kavo::native::engine::Point;

constexpr uint8_t kModulate = 13;

// Cairo applies these beyond the shape (clearing what lies outside it);
// drawing keeps them to the shape's coverage instead.
bool unbounded(uint8_t blend) {
    return blend == 5 || blend == 6 || blend == 7 || blend == 10;
}
constexpr uint8_t kSrcOver = 3;

cairo_operator_t operatorOf(uint8_t blend) {
    static constexpr std::array<cairo_operator_t, 29> table = {
        CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_SOURCE,        CAIRO_OPERATOR_DEST,
        CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_DEST_OVER,     CAIRO_OPERATOR_IN,
        CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_OUT,           CAIRO_OPERATOR_DEST_OUT,
        CAIRO_OPERATOR_ATOP,        CAIRO_OPERATOR_DEST_ATOP,     CAIRO_OPERATOR_XOR,
        CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,      CAIRO_OPERATOR_SCREEN,
        CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,        CAIRO_OPERATOR_LIGHTEN,
        CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,    CAIRO_OPERATOR_HARD_LIGHT,
        CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,    CAIRO_OPERATOR_EXCLUSION,
        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION,
        CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY};
    return blend < table.size() ? table[blend] : CAIRO_OPERATOR_OVER;
}

void setColor(cairo_t* cr, uint32_t argb, double alpha) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0 * alpha);
}

cairo_matrix_t cairoMatrix(const Matrix& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.xx, m.xy, m.yx, m.yy, m.tx, m.ty);
    return cm;
}

// Sampler key: wrapX + 3 * wrapY + 9 * filter. Cairo has one extend mode for
// both axes; the x wrap decides.
cairo_pattern_t* imagePattern(cairo_surface_t* image, uint8_t sampler) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
    int wrapX = sampler % 3;
    int filter = (sampler / 9) % 2;
    cairo_pattern_set_extend(p, wrapX == 1   ? CAIRO_EXTEND_REPEAT
                                : wrapX == 2 ? CAIRO_EXTEND_REFLECT
                                             : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, filter == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    return p;
}

struct CairoPathSink {
    cairo_t* cr;
    void moveTo(Point p) { cairo_move_to(cr, p.x, p.y); }
    void lineTo(Point, Point p) { cairo_line_to(cr, p.x, p.y); }
    void cubicTo(Point, Point c1, Point c2, Point p) {
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
    }
    void close() { cairo_close_path(cr); }
};

void appendPath(cairo_t* cr, const KavoRenderPath* path) {
    cairo_new_path(cr);
    if (path == nullptr) return;
    kavo::native::engine::walkPath(path->data, {}, CairoPathSink{cr});
    cairo_set_fill_rule(cr, path->fillRule == kavo::native::engine::FillRule::evenOdd
                                ? CAIRO_FILL_RULE_EVEN_ODD
                                : CAIRO_FILL_RULE_WINDING);
}

void setStroke(cairo_t* cr, const KavoRenderPaint* paint, double widthScale) {
    cairo_set_line_width(cr, paint->thickness * widthScale);
    cairo_set_line_join(cr, paint->join == 1   ? CAIRO_LINE_JOIN_ROUND
                            : paint->join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                               : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, paint->cap == 1   ? CAIRO_LINE_CAP_ROUND
                           : paint->cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                             : CAIRO_LINE_CAP_BUTT);
}

// The paint's colour, gradient or image as a pattern in user space.
cairo_pattern_t* paintPattern(const KavoRenderPaint* paint, double alpha) {
    if (paint->image) {
        cairo_pattern_t* p = imagePattern(paint->image, paint->imageSampler);
        cairo_matrix_t m = cairoMatrix(paint->imageTransform);
        if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p, &m);
        return p;
    }
    if (paint->gradient) {
        const auto& g = *paint->gradient;
        cairo_pattern_t* p = g.radial
                                 ? cairo_pattern_create_radial(g.sx, g.sy, 0, g.sx, g.sy, g.radius)
                                 : cairo_pattern_create_linear(g.sx, g.sy, g.ex, g.ey);
        for (const auto& [pos, c] : g.stops) {
            cairo_pattern_add_color_stop_rgba(p, pos, ((c >> 16) & 0xFF) / 255.0,
                                              ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                              ((c >> 24) & 0xFF) / 255.0 * alpha);
        }
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        return p;
    }
    uint32_t c = paint->color;
    return cairo_pattern_create_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                     (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * alpha);
}

void setPaintSource(cairo_t* cr, const KavoRenderPaint* paint, double alpha) {
    if (!paint->image && !paint->gradient) {
        setColor(cr, paint->color, alpha);  // no pattern object for the common case
        return;
    }
    cairo_pattern_t* p = paintPattern(paint, alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Device pixels of blur a feather of this sigma reaches: three box passes.
constexpr int kMaxBlurRadius = 256;
int blurRadius(double sigma) {
    if (!(sigma > 0)) return 0;
    return static_cast<int>(std::round(std::min(sigma * 0.9, double{kMaxBlurRadius})));
}

// Three box blurs of radius r approximate a Gaussian on an A8 surface.
void blurA8(cairo_surface_t* s, int r) {
    if (r < 1) return;
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s);
    int h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](int count, int step, int lines, int lineStep) {
        for (int l = 0; l < lines; ++l) {
            unsigned char* base = data + static_cast<std::ptrdiff_t>(l) * lineStep;
            for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = base[i * step];
            int sum = 0;
            int window = 2 * r + 1;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < count) ? line[static_cast<std::size_t>(i)] : 0;
            for (int i = 0; i < count; ++i) {
                base[i * step] = static_cast<unsigned char>(sum / window);
                int out = i - r;
                int in = i + r + 1;
                if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
                if (in < count) sum += line[static_cast<std::size_t>(in)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(w, 1, h, stride);
        pass(h, stride, w, 1);
    }
    cairo_surface_mark_dirty(s);
}

void scaleA8(cairo_surface_t* s, double alpha) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s);
    int h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    auto f = static_cast<unsigned>(std::clamp(alpha, 0.0, 1.0) * 256 + 0.5);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) row[x] = static_cast<unsigned char>((row[x] * f) >> 8);
    }
    cairo_surface_mark_dirty(s);
}

double matrixScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

}  // namespace

struct KavoRenderer::MaskLayer {
    uint8_t mode = 0;
    cairo_surface_t* content = nullptr;
    cairo_surface_t* source = nullptr;
    std::unique_ptr<KavoRenderer> contentRenderer;
    std::unique_ptr<KavoRenderer> sourceRenderer;
    PixelRect rect;
    ~MaskLayer() {
        contentRenderer.reset();
        sourceRenderer.reset();
        if (content != nullptr) cairo_surface_destroy(content);
        if (source != nullptr) cairo_surface_destroy(source);
    }
};

KavoRenderer::KavoRenderer(cairo_surface_t* surface, int originX, int originY, int width,
                           int height)
    : cr_(cairo_create(surface)),
      surface_(surface),
      originX_(originX),
      originY_(originY),
      width_(width),
      height_(height) {}

KavoRenderer::~KavoRenderer() {
    masks_.clear();
    cairo_destroy(cr_);
}

void KavoRenderer::reset() {
    savedOpacity_.clear();
    opacity_ = 1;
    cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
}

void KavoRenderer::endFrame() {
    masks_.clear();
}

void KavoRenderer::save() {
    cairo_save(cr_);
    savedOpacity_.push_back(opacity_);
}

void KavoRenderer::restore() {
    if (savedOpacity_.empty()) return;  // unbalanced restore: ignore
    cairo_restore(cr_);
    opacity_ = savedOpacity_.back();
    savedOpacity_.pop_back();
}

void KavoRenderer::transform(const Matrix& m) {
    cairo_matrix_t cm = cairoMatrix(m);
    // Cairo refuses singular matrices for good; nothing drawn under one would
    // show anyway, so clip everything away until the state is restored.
    double det = cm.xx * cm.yy - cm.xy * cm.yx;
    if (!std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(cm.x0) ||
        !std::isfinite(cm.y0)) {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, 0, 0);
        cairo_clip(cr_);
        return;
    }
    cairo_transform(cr_, &cm);
}

void KavoRenderer::clipPath(const KavoRenderPath* path) {
    appendPath(cr_, path);
    cairo_clip(cr_);
}

KavoRenderer::PixelRect KavoRenderer::layerRect(double x0, double y0, double x1, double y1,
                                                double margin) const {
    // Device bounding box of a user-space box under the current transform.
    auto deviceBox = [this](double ux0, double uy0, double ux1, double uy1, double out[4]) {
        out[0] = out[1] = INFINITY;
        out[2] = out[3] = -INFINITY;
        for (Point corner : {Point{ux0, uy0}, Point{ux1, uy0}, Point{ux0, uy1}, Point{ux1, uy1}}) {
            cairo_user_to_device(cr_, &corner.x, &corner.y);
            out[0] = std::min(out[0], corner.x);
            out[1] = std::min(out[1], corner.y);
            out[2] = std::max(out[2], corner.x);
            out[3] = std::max(out[3], corner.y);
        }
    };
    double shape[4], clip[4];
    deviceBox(x0, y0, x1, y1, shape);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    deviceBox(cx0, cy0, cx1, cy1, clip);
    double visible[4] = {std::max(clip[0], double(originX_)), std::max(clip[1], double(originY_)),
                         std::min(clip[2], double(originX_ + width_)),
                         std::min(clip[3], double(originY_ + height_))};
    PixelRect r;
    double left = std::floor(std::max(shape[0], visible[0]) - margin);
    double top = std::floor(std::max(shape[1], visible[1]) - margin);
    double right = std::ceil(std::min(shape[2] + margin, visible[2] + margin));
    double bottom = std::ceil(std::min(shape[3] + margin, visible[3] + margin));
    // NaN boxes fail these comparisons and leave the rect empty.
    if (!(right > left && bottom > top)) return r;
    r.x = static_cast<int>(left);
    r.y = static_cast<int>(top);
    r.w = static_cast<int>(right - left);
    r.h = static_cast<int>(bottom - top);
    return r;
}

cairo_surface_t* KavoRenderer::makeLayerSurface(int format, const PixelRect& rect) {
    cairo_surface_t* s = cairo_image_surface_create(static_cast<cairo_format_t>(format),
                                                    std::max(rect.w, 0), std::max(rect.h, 0));
    cairo_surface_set_device_offset(s, -rect.x, -rect.y);
    return s;
}

cairo_t* KavoRenderer::contextLike(cairo_surface_t* surface) const {
    cairo_t* c = cairo_create(surface);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_set_matrix(c, &m);
    return c;
}

void KavoRenderer::drawPath(const KavoRenderPath* path, const KavoRenderPaint* paint) {
    if (paint == nullptr || path == nullptr || path->data.empty()) return;
    bool clockwiseFill =
        !paint->stroke && path->fillRule == kavo::native::engine::FillRule::clockwise;
    bool simple = paint->blendMode != kModulate && !unbounded(paint->blendMode) &&
                  !(paint->feather > 0) && !paint->image && !clockwiseFill &&
                  (!paint->stroke || paint->strokePosition == 1);
    if (simple) {
        cairo_save(cr_);
        cairo_set_operator(cr_, operatorOf(paint->blendMode));
        setPaintSource(cr_, paint, opacity_);
        appendPath(cr_, path);
        if (paint->stroke) {
            setStroke(cr_, paint, 1);
            cairo_stroke(cr_);
        } else {
            cairo_fill(cr_);
        }
        cairo_restore(cr_);
        return;
    }
    // Coverage first (stroke placement, feather), then one composite, on a
    // layer no larger than what the shape and its blur can reach.
    bool centered = paint->strokePosition == 1;
    int blur = paint->feather > 0 ? blurRadius(paint->feather * matrixScale(cr_) / 2) : 0;
    double ex0, ey0, ex1, ey1;
    appendPath(cr_, path);
    if (paint->stroke) {
        cairo_save(cr_);
        setStroke(cr_, paint, centered ? 1 : 2);
        cairo_stroke_extents(cr_, &ex0, &ey0, &ex1, &ey1);
        cairo_restore(cr_);
    } else {
        cairo_path_extents(cr_, &ex0, &ey0, &ex1, &ey1);
    }
    cairo_new_path(cr_);
    PixelRect rect = layerRect(ex0, ey0, ex1, ey1, 3.0 * blur + 1);
    if (rect.empty()) return;
    cairo_surface_t* coverage = makeLayerSurface(CAIRO_FORMAT_A8, rect);
    cairo_t* c = contextLike(coverage);
    appendPath(c, path);
    if (clockwiseFill) {
        // Cairo knows only non-zero and even-odd.
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        Matrix toPixels{m.xx, m.yx, m.xy, m.yy, m.x0 - rect.x, m.y0 - rect.y};
        cairo_surface_flush(coverage);
        kavo::native::engine::rasterizeClockwise(
            kavo::native::engine::contoursOf(path->data, toPixels), rect.w, rect.h,
            cairo_image_surface_get_data(coverage), cairo_image_surface_get_stride(coverage));
        cairo_surface_mark_dirty(coverage);
    } else if (paint->stroke) {
        setStroke(c, paint, centered ? 1 : 2);
        cairo_stroke(c);
        if (!centered) {
            appendPath(c, path);
            cairo_set_operator(
                c, paint->strokePosition == 0 ? CAIRO_OPERATOR_DEST_IN : CAIRO_OPERATOR_DEST_OUT);
            cairo_fill(c);
        }
    } else {
        cairo_fill(c);
    }
    cairo_destroy(c);
    blurA8(coverage, blur);
    double alpha = opacity_;
    if (paint->image) alpha *= ((paint->color >> 24) & 0xFF) / 255.0;
    cairo_pattern_t* source = paintPattern(paint, 1.0);
    composite(coverage, rect, source, paint->blendMode, alpha);
    cairo_pattern_destroy(source);
    cairo_surface_destroy(coverage);
}

void KavoRenderer::composite(cairo_surface_t* coverage, const PixelRect& rect,
                             cairo_pattern_t* source, uint8_t blend, double alpha) {
    // Opacity fades the source; for the unbounded modes that differs from
    // fading the coverage, which the others can do for less.
    if (alpha < 1 && !unbounded(blend)) scaleA8(coverage, alpha);
    cairo_save(cr_);
    if (blend != kModulate && !unbounded(blend)) {
        cairo_set_source(cr_, source);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, operatorOf(blend));
        cairo_mask_surface(cr_, coverage, 0, 0);
        cairo_restore(cr_);
        return;
    }
    if (blend != kModulate) {
        // Blend a copy of the destination, then let coverage choose.
        cairo_surface_t* blended = makeLayerSurface(CAIRO_FORMAT_ARGB32, rect);
        cairo_t* c = contextLike(blended);
        cairo_save(c);
        cairo_identity_matrix(c);
        cairo_set_source_surface(c, surface_, 0, 0);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_restore(c);
        cairo_set_source(c, source);
        cairo_set_operator(c, operatorOf(blend));
        cairo_paint_with_alpha(c, alpha);
        cairo_destroy(c);
        replaceUnderCoverage(blended, coverage);
        return;
    }
    // Modulate: every channel of the destination times the source's, faded in
    // by coverage. Cairo has no such operator.
    cairo_surface_t* src = makeLayerSurface(CAIRO_FORMAT_ARGB32, rect);
    {
        cairo_t* c = contextLike(src);
        cairo_set_source(c, source);
        cairo_paint(c);
        cairo_destroy(c);
    }
    cairo_surface_flush(src);
    cairo_surface_flush(surface_);
    int dstStride = cairo_image_surface_get_stride(surface_);
    int srcStride = cairo_image_surface_get_stride(src);
    const unsigned char* d = cairo_image_surface_get_data(surface_);
    unsigned char* s = cairo_image_surface_get_data(src);
    // Only the part of the layer over this renderer's surface shows.
    int x0 = std::max(rect.x, originX_), x1 = std::min(rect.x + rect.w, originX_ + width_);
    int y0 = std::max(rect.y, originY_), y1 = std::min(rect.y + rect.h, originY_ + height_);
    for (int y = y0; y < y1; ++y) {
        const auto* dr = reinterpret_cast<const uint32_t*>(
            d + static_cast<std::ptrdiff_t>(y - originY_) * dstStride);
        auto* sr =
            reinterpret_cast<uint32_t*>(s + static_cast<std::ptrdiff_t>(y - rect.y) * srcStride);
        for (int x = x0; x < x1; ++x) {
            uint32_t a = dr[x - originX_], b = sr[x - rect.x], out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t v = (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) + 127) / 255;
                out |= v << shift;
            }
            sr[x - rect.x] = out;
        }
    }
    cairo_surface_mark_dirty(src);
    replaceUnderCoverage(src, coverage);
}

// Where coverage lies, the destination becomes the layer; elsewhere it stays.
// Ends the save that composite opened and releases the layer.
void KavoRenderer::replaceUnderCoverage(cairo_surface_t* layer, cairo_surface_t* coverage) {
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr_, layer, 0, 0);
    cairo_mask_surface(cr_, coverage, 0, 0);
    cairo_restore(cr_);
    cairo_surface_destroy(layer);
}

void KavoRenderer::drawImage(const KavoRenderImage* image, uint8_t sampler, uint8_t blend,
                             float opacity) {
    if (image == nullptr) return;
    double alpha = opacity_ * opacity;
    if (blend == kModulate) {
        KavoRenderPaint paint;
        paint.setImage(image);
        paint.imageSampler = sampler;
        paint.color = static_cast<uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f) << 24;
        KavoRenderPath rect;
        rect.data.moveTo({0, 0});
        rect.data.lineTo({static_cast<double>(image->width), 0});
        rect.data.lineTo({static_cast<double>(image->width), static_cast<double>(image->height)});
        rect.data.lineTo({0, static_cast<double>(image->height)});
        rect.data.close();
        paint.blendMode = kModulate;
        drawPath(&rect, &paint);
        return;
    }
    cairo_save(cr_);
    cairo_pattern_t* p = imagePattern(image->surface, sampler);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    cairo_set_operator(cr_, operatorOf(blend));
    cairo_rectangle(cr_, 0, 0, image->width, image->height);
    cairo_clip(cr_);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

void KavoRenderer::drawImageMesh(const KavoRenderImage* image, const KavoRenderBuffer* vertices,
                                 const KavoRenderBuffer* uvs, const KavoRenderBuffer* indices,
                                 uint32_t vertexCount, uint32_t indexCount, uint8_t sampler,
                                 uint8_t blend, float opacity) {
    if (image == nullptr || vertices == nullptr || uvs == nullptr || indices == nullptr) return;
    // Never read past what the buffers hold, whatever counts were passed.
    uint32_t vc = std::min({vertexCount, vertices->count, uvs->count});
    uint32_t ic = std::min(indexCount, indices->count);
    if (vertices->isIndex || uvs->isIndex || !indices->isIndex) return;
    struct Triangle {
        Point p[3];
        cairo_matrix_t imageToUser;
    };
    std::vector<Triangle> triangles;
    triangles.reserve(ic / 3);
    const double iw = image->width;
    const double ih = image->height;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (uint32_t i = 0; i + 2 < ic; i += 3) {
        uint16_t t[3] = {indices->indices[i], indices->indices[i + 1], indices->indices[i + 2]};
        if (t[0] >= vc || t[1] >= vc || t[2] >= vc) continue;
        Triangle tri;
        Point* p = tri.p;
        Point u[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = {vertices->vertices[t[k] * 2u], vertices->vertices[t[k] * 2u + 1]};
            u[k] = {uvs->vertices[t[k] * 2u] * iw, uvs->vertices[t[k] * 2u + 1] * ih};
        }
        // Affine map from image pixels to the triangle.
        double det = (u[1].x - u[0].x) * (u[2].y - u[0].y) - (u[2].x - u[0].x) * (u[1].y - u[0].y);
        if (std::abs(det) < 1e-12) continue;
        double a =
            ((p[1].x - p[0].x) * (u[2].y - u[0].y) - (p[2].x - p[0].x) * (u[1].y - u[0].y)) / det;
        double c =
            ((p[2].x - p[0].x) * (u[1].x - u[0].x) - (p[1].x - p[0].x) * (u[2].x - u[0].x)) / det;
        double b =
            ((p[1].y - p[0].y) * (u[2].y - u[0].y) - (p[2].y - p[0].y) * (u[1].y - u[0].y)) / det;
        double d =
            ((p[2].y - p[0].y) * (u[1].x - u[0].x) - (p[1].y - p[0].y) * (u[2].x - u[0].x)) / det;
        cairo_matrix_init(&tri.imageToUser, a, b, c, d, p[0].x - a * u[0].x - c * u[0].y,
                          p[0].y - b * u[0].x - d * u[0].y);
        if (cairo_matrix_invert(&tri.imageToUser) != CAIRO_STATUS_SUCCESS) continue;
        // Every triangle wound the same way, so that shared edges cancel in
        // the coverage and overlaps never do.
        if ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y) < 0) {
            std::swap(p[1], p[2]);
        }
        for (const Point& q : tri.p) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
        triangles.push_back(tri);
    }
    if (triangles.empty()) return;
    PixelRect rect = layerRect(x0, y0, x1, y1, 1);
    if (rect.empty()) return;
    // Colour without anti-aliasing, so that each pixel takes one triangle's
    // texel, first spread a pixel past every edge to serve the partly covered
    // pixels around the mesh. Coverage is the whole mesh as one shape.
    cairo_surface_t* colour = makeLayerSurface(CAIRO_FORMAT_ARGB32, rect);
    cairo_surface_t* coverage = makeLayerSurface(CAIRO_FORMAT_A8, rect);
    cairo_t* cc = contextLike(colour);
    cairo_t* mc = contextLike(coverage);
    cairo_set_antialias(cc, CAIRO_ANTIALIAS_NONE);
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cr_, &userToDevice);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Triangle& tri : triangles) {
            cairo_move_to(cc, tri.p[0].x, tri.p[0].y);
            cairo_line_to(cc, tri.p[1].x, tri.p[1].y);
            cairo_line_to(cc, tri.p[2].x, tri.p[2].y);
            cairo_close_path(cc);
            cairo_pattern_t* pat = imagePattern(image->surface, sampler);
            cairo_pattern_set_matrix(pat, &tri.imageToUser);
            cairo_set_source(cc, pat);
            cairo_pattern_destroy(pat);
            if (pass == 0) {
                cairo_identity_matrix(cc);  // a pen in device pixels
                cairo_set_line_width(cc, 2);
                cairo_stroke(cc);
                cairo_set_matrix(cc, &userToDevice);
            } else {
                cairo_fill(cc);
            }
        }
    }
    for (const Triangle& tri : triangles) {
        cairo_move_to(mc, tri.p[0].x, tri.p[0].y);
        cairo_line_to(mc, tri.p[1].x, tri.p[1].y);
        cairo_line_to(mc, tri.p[2].x, tri.p[2].y);
        cairo_close_path(mc);
    }
    cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
    cairo_fill(mc);
    cairo_destroy(cc);
    cairo_destroy(mc);
    // No colour where there is no coverage: the non-separable modes let a
    // masked-out source through.
    cairo_surface_flush(colour);
    cairo_surface_flush(coverage);
    {
        unsigned char* cd = cairo_image_surface_get_data(colour);
        const unsigned char* md = cairo_image_surface_get_data(coverage);
        int cs = cairo_image_surface_get_stride(colour),
            ms = cairo_image_surface_get_stride(coverage);
        for (int y = 0; y < rect.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(cd + static_cast<std::ptrdiff_t>(y) * cs);
            const unsigned char* m = md + static_cast<std::ptrdiff_t>(y) * ms;
            for (int x = 0; x < rect.w; ++x) {
                if (m[x] == 0) row[x] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(colour);
    // The colour layer is in device space; as a user-space source it goes
    // through the current transform.
    cairo_pattern_t* source = cairo_pattern_create_for_surface(colour);
    cairo_pattern_set_matrix(source, &userToDevice);
    composite(coverage, rect, source, blend, opacity_ * opacity);
    cairo_pattern_destroy(source);
    cairo_surface_destroy(colour);
    cairo_surface_destroy(coverage);
}

double KavoRenderer::clampMaskResolution(double resolution) {
    if (!std::isfinite(resolution) || resolution <= 0) return 1;
    return std::clamp(resolution, minMaskResolution, maxMaskResolution);
}

KavoRenderer* KavoRenderer::beginMask(uint8_t mode, double minX, double minY, double maxX,
                                      double maxY, double resolution) {
    // Content outside the mask's bounds never shows, so the layers cover no more.
    PixelRect rect = layerRect(minX, minY, maxX, maxY, 0);
    const double scale = clampMaskResolution(resolution);
    if (double(rect.w) * double(rect.h) * scale * scale > maxMaskLayerPixels) return nullptr;
    auto layer = std::make_unique<MaskLayer>();
    layer->mode = mode;
    layer->rect = rect;
    layer->content = makeLayerSurface(CAIRO_FORMAT_ARGB32, rect);
    layer->source = makeLayerSurface(CAIRO_FORMAT_ARGB32, rect);
    if (cairo_surface_status(layer->content) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(layer->source) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    layer->contentRenderer =
        std::make_unique<KavoRenderer>(layer->content, rect.x, rect.y, rect.w, rect.h);
    cairo_set_matrix(layer->contentRenderer->cr_, &m);
    layer->contentRenderer->opacity_ = opacity_;
    cairo_rectangle(layer->contentRenderer->cr_, minX, minY, maxX - minX, maxY - minY);
    cairo_clip(layer->contentRenderer->cr_);
    layer->sourceRenderer =
        std::make_unique<KavoRenderer>(layer->source, rect.x, rect.y, rect.w, rect.h);
    cairo_set_matrix(layer->sourceRenderer->cr_, &m);
    KavoRenderer* content = layer->contentRenderer.get();
    masks_.push_back(std::move(layer));
    return content;
}

KavoRenderer* KavoRenderer::beginMaskSource() {
    if (masks_.empty()) return nullptr;
    return masks_.back()->sourceRenderer.get();
}

void KavoRenderer::endMask() {
    if (masks_.empty()) return;
    std::unique_ptr<MaskLayer> layer = std::move(masks_.back());
    masks_.pop_back();
    const PixelRect& rect = layer->rect;
    cairo_surface_flush(layer->source);
    cairo_surface_t* mask = makeLayerSurface(CAIRO_FORMAT_A8, rect);
    cairo_surface_flush(mask);
    unsigned char* md = cairo_image_surface_get_data(mask);
    const unsigned char* sd = cairo_image_surface_get_data(layer->source);
    int ms = cairo_image_surface_get_stride(mask);
    int ss = cairo_image_surface_get_stride(layer->source);
    for (int y = 0; y < rect.h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(sd + static_cast<std::ptrdiff_t>(y) * ss);
        unsigned char* out = md + static_cast<std::ptrdiff_t>(y) * ms;
        for (int x = 0; x < rect.w; ++x) {
            uint32_t px = row[x];
            unsigned a = px >> 24;
            unsigned v = a;
            if (layer->mode >= 2) {
                // Premultiplied channels already carry alpha.
                unsigned r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
                v = (r * 54 + g * 183 + b * 19 + 128) >> 8;
            }
            if (layer->mode == 1 || layer->mode == 3) v = 255 - v;
            out[x] = static_cast<unsigned char>(std::min(v, 255u));
        }
    }
    cairo_surface_mark_dirty(mask);
    cairo_surface_flush(layer->content);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr_, layer->content, 0, 0);
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}
