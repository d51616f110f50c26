#include "kavo_native/render/ffi_render_paint.hpp"

#include <algorithm>
#include <cstring>

#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_render_image.hpp"

namespace kavo::native {

namespace {

class Packer {
public:
    explicit Packer(uint8_t* b) : b_(b) {}
    template <typename T>
    void put(T v) {
        std::memcpy(b_ + off, &v, sizeof v);
        off += sizeof v;
    }
    void putFloat(double v) { put(static_cast<float>(v)); }
    std::size_t off = 0;

private:
    uint8_t* b_;
};

}  // namespace

FFIRenderPaint::FFIRenderPaint(std::shared_ptr<FFIFactory> factory) : factory_(std::move(factory)) {
    native_ = api().makeRenderPaint(factory_->handle());
}

FFIRenderPaint::~FFIRenderPaint() {
    if (native_ != nullptr) releaseFromDestructor([this] { api().deleteRenderPaint(native_); });
}

RenderBindings& FFIRenderPaint::api() const {
    return factory_->bindings();
}

void FFIRenderPaint::updatePaint(uint16_t flags, uint16_t count) {
    api().updatePaint(factory_->handle(), native_, flags, scratchBuffer(), count);
}

void FFIRenderPaint::update() {
    if (dirty_ == 0) return;
    Packer p(scratchBuffer());
    if (dirty_ & kStyle) p.put(static_cast<uint8_t>(style_));
    if (dirty_ & kColor) p.put(static_cast<uint32_t>(color_));
    if (dirty_ & kThickness) p.putFloat(thickness_);
    if (dirty_ & kJoin) p.put(static_cast<uint8_t>(join_));
    if (dirty_ & kCap) p.put(static_cast<uint8_t>(cap_));
    if (dirty_ & kBlendMode) p.put(static_cast<uint8_t>(blendMode_));
    if (dirty_ & kStrokePosition) p.put(static_cast<uint8_t>(strokePosition_));
    if (dirty_ & kFeather) p.putFloat(feather_);
    if (dirty_ & kAdditiveness) p.putFloat(additiveness_);

    if (!gradient_) {
        updatePaint(dirty_, (dirty_ & kGradient) ? KAVO_PAINT_GRADIENT_REMOVED : 0);
        dirty_ = 0;
        return;
    }
    const auto* radial = dynamic_cast<const RenderRadialGradient*>(gradient_.get());
    const auto* linear = dynamic_cast<const RenderLinearGradient*>(gradient_.get());
    if (radial != nullptr) dirty_ |= kRadial;
    const auto& g = *gradient_;
    // Positions and colours pair up; a shorter list ends the stops.
    std::size_t total = std::min(g.colors.size(), g.stops.size());
    std::size_t j = 0;
    std::size_t count = 0;
    while (true) {
        std::size_t room = (kScratchBufferSize - p.off - 16) / 8;
        count = std::min(room, total - j);
        for (std::size_t i = 0; i < count; ++i, ++j) {
            p.putFloat(g.stops[j]);
            p.put(static_cast<uint32_t>(g.colors[j]));
        }
        if (j >= total) break;
        updatePaint(dirty_, static_cast<uint16_t>(count));
        dirty_ = radial != nullptr ? kRadial : 0;
        p.off = 0;
    }
    p.putFloat(g.start.x);
    p.putFloat(g.start.y);
    if (radial != nullptr) {
        p.putFloat(radial->radius);
    } else {
        Vec2D end = linear != nullptr ? linear->end : g.start;
        p.putFloat(end.x);
        p.putFloat(end.y);
    }
    dirty_ |= kGradientData;
    updatePaint(dirty_, static_cast<uint16_t>(count));
    dirty_ = 0;
}

NativeHandle FFIRenderPaint::nativePaint() {
    update();
    return native_;
}

void FFIRenderPaint::modulatedImage(RenderImage* image, ImageSampler sampler, const Mat2D& m) {
    if (native_ == nullptr) return;
    NativeHandle handle = nullptr;
    if (auto* ffi = dynamic_cast<FFIRenderImage*>(image)) handle = ffi->handle();
    const float* v = m.values();
    api().paintModulatedImage(native_, handle, static_cast<uint8_t>(sampler.key()), v[0], v[1],
                              v[2], v[3], v[4], v[5]);
}

void FFIRenderPaint::dispose() {
    if (native_ == nullptr) return;
    NativeHandle handle = native_;
    native_ = nullptr;
    api().deleteRenderPaint(handle);
}

}  // namespace kavo::native
