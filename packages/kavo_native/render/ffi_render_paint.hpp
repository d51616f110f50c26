#pragma once

#include <cstdint>
#include <memory>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

class FFIFactory;
class RenderImage;

// The whole paint state kept app-side, with a dirty bit per changed field.
class BufferedRenderPaint : public RenderPaint {
public:
    static constexpr uint16_t kStyle = KAVO_PAINT_STYLE, kColor = KAVO_PAINT_COLOR,
                              kThickness = KAVO_PAINT_THICKNESS, kJoin = KAVO_PAINT_JOIN,
                              kCap = KAVO_PAINT_CAP, kBlendMode = KAVO_PAINT_BLEND_MODE,
                              kRadial = KAVO_PAINT_RADIAL, kGradientData = KAVO_PAINT_GRADIENT_DATA,
                              kFeather = KAVO_PAINT_FEATHER,
                              kAdditiveness = KAVO_PAINT_ADDITIVENESS,
                              kStrokePosition = KAVO_PAINT_STROKE_POSITION,
                              kGradient = KAVO_PAINT_GRADIENT_CHANGED;

    void setStyle(PaintingStyle v) override { set(style_, v, kStyle); }
    void setColor(Color v) override { set(color_, v, kColor); }
    void setThickness(double v) override { setReal(thickness_, v, kThickness); }
    void setJoin(StrokeJoin v) override { set(join_, v, kJoin); }
    void setCap(StrokeCap v) override { set(cap_, v, kCap); }
    void setBlendMode(BlendMode v) override { set(blendMode_, v, kBlendMode); }
    void setFeather(double v) override { setReal(feather_, v, kFeather); }
    void setAdditiveness(double v) override { setReal(additiveness_, v, kAdditiveness); }
    void setStrokePosition(StrokePosition v) override { set(strokePosition_, v, kStrokePosition); }
    void setGradient(std::shared_ptr<const RenderGradient> v) override {
        set(gradient_, v, kGradient);
    }

    PaintingStyle style() const { return style_; }
    Color color() const { return color_; }
    double thickness() const { return thickness_; }
    StrokeJoin join() const { return join_; }
    StrokeCap cap() const { return cap_; }
    BlendMode blendMode() const { return blendMode_; }
    double feather() const { return feather_; }
    double additiveness() const { return additiveness_; }
    StrokePosition strokePosition() const { return strokePosition_; }
    const std::shared_ptr<const RenderGradient>& gradient() const { return gradient_; }
    uint16_t dirty() const { return dirty_; }

protected:
    template <typename T>
    void set(T& field, const T& value, uint16_t bit) {
        if (field == value) return;
        field = value;
        dirty_ |= bit;
    }
    // NaN never equals anything, so it always counts as a change.
    void setReal(double& field, double value, uint16_t bit) {
        if (field == value) return;
        field = value;
        dirty_ |= bit;
    }

    uint16_t dirty_ = 0;
    PaintingStyle style_ = PaintingStyle::fill;
    Color color_ = 0x000000FF;
    double thickness_ = 0;
    StrokeJoin join_ = StrokeJoin::miter;
    StrokeCap cap_ = StrokeCap::butt;
    BlendMode blendMode_ = BlendMode::srcOver;
    double feather_ = 0;
    double additiveness_ = 0;
    StrokePosition strokePosition_ = StrokePosition::center;
    std::shared_ptr<const RenderGradient> gradient_;
};

// A render paint over one native paint, owned and deleted once.
class FFIRenderPaint : public BufferedRenderPaint {
public:
    explicit FFIRenderPaint(std::shared_ptr<FFIFactory> factory);
    ~FFIRenderPaint() override;
    FFIRenderPaint(const FFIRenderPaint&) = delete;
    FFIRenderPaint& operator=(const FFIRenderPaint&) = delete;

    // Sends the dirty fields in one packed update (more for long gradients).
    void update();
    // Flushes, then the native handle.
    NativeHandle nativePaint();
    void updatePaint(uint16_t flags, uint16_t count);
    // The image the paint paints with, placed by transform; null removes it.
    void modulatedImage(RenderImage* image, ImageSampler sampler, const Mat2D& transform);
    void dispose();

private:
    RenderBindings& api() const;
    std::shared_ptr<FFIFactory> factory_;
    NativeHandle native_ = nullptr;
};

}  // namespace kavo::native
