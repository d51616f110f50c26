// The Cairo-backed renderer: state, transform, clip, paths, images, meshes
// and layer masks. All its surfaces are premultiplied ARGB32 image surfaces
// that share the device space of the render target they belong to.
#pragma once

#include <memory>
#include <vector>

#include "objects.hpp"

typedef struct _cairo_pattern cairo_pattern_t;

struct KavoRenderer {
    // Draws into `surface` (not owned) whose pixel (0, 0) sits at (originX,
    // originY) of the target's device space.
    KavoRenderer(cairo_surface_t* surface, int originX, int originY, int width, int height);
    ~KavoRenderer();
    KavoRenderer(const KavoRenderer&) = delete;
    KavoRenderer& operator=(const KavoRenderer&) = delete;

    // Back to a fresh drawing state on the same surface. Open mask layers stay:
    // renderers drawing into them were handed out and may still be in use.
    void reset();
    // The frame is over: open mask layers are dropped.
    void endFrame();
    void save();
    void restore();
    void transform(const kavo::native::engine::Matrix& m);
    void clipPath(const KavoRenderPath* path);
    void drawPath(const KavoRenderPath* path, const KavoRenderPaint* paint);
    void drawImage(const KavoRenderImage* image, uint8_t sampler, uint8_t blend, float opacity);
    void drawImageMesh(const KavoRenderImage* image, const KavoRenderBuffer* vertices,
                       const KavoRenderBuffer* uvs, const KavoRenderBuffer* indices,
                       uint32_t vertexCount, uint32_t indexCount, uint8_t sampler, uint8_t blend,
                       float opacity);
    void modulateOpacity(float value) { opacity_ *= value; }

    // Layers above this many pixels (at the mask's resolution) are refused:
    // the range then paints unmasked.
    static constexpr double maxMaskLayerPixels = 4096.0 * 4096.0;
    static constexpr double minMaskResolution = 1.0 / 16;
    static constexpr double maxMaskResolution = 4.0;
    // A non-finite or non-positive resolution counts as 1; others are
    // clamped to [minMaskResolution, maxMaskResolution].
    static double clampMaskResolution(double resolution);
    KavoRenderer* beginMask(uint8_t mode, double minX, double minY, double maxX, double maxY,
                            double resolution = 1);
    KavoRenderer* beginMaskSource();
    void endMask();

    float opacity() const { return opacity_; }

private:
    struct MaskLayer;
    // Pixels of the target's device space.
    struct PixelRect {
        int x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0 || h <= 0; }
    };

    // The device pixels a drawing within the user-space box can reach: the box
    // and the visible area (this renderer's surface within the clip), both
    // grown by margin (what a blur draws in from outside), intersected.
    PixelRect layerRect(double x0, double y0, double x1, double y1, double margin) const;
    // A layer surface over the rect, sharing the target's device space.
    static cairo_surface_t* makeLayerSurface(int format, const PixelRect& rect);
    // A context on another surface with this renderer's transform.
    cairo_t* contextLike(cairo_surface_t* surface) const;
    // Draws source (a pattern in user space) through coverage, faded by alpha.
    void composite(cairo_surface_t* coverage, const PixelRect& rect, cairo_pattern_t* source,
                   uint8_t blend, double alpha);
    void replaceUnderCoverage(cairo_surface_t* layer, cairo_surface_t* coverage);

    cairo_t* cr_;
    cairo_surface_t* surface_;
    int originX_, originY_, width_, height_;
    float opacity_ = 1;
    std::vector<float> savedOpacity_;
    std::vector<std::unique_ptr<MaskLayer>> masks_;
};
