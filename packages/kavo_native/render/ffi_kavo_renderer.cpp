#include "kavo_native/render/ffi_kavo_renderer.hpp"

#include <stdexcept>

#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_render_image.hpp"
#include "kavo_native/render/ffi_render_paint.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::native {

namespace {

template <typename T, typename U>
T& native(U& object, const char* what) {
    auto* p = dynamic_cast<T*>(&object);
    if (p == nullptr) throw std::invalid_argument(std::string("not a native ") + what);
    return *p;
}

}  // namespace

std::unique_ptr<FFIKavoRenderer> FFIKavoRenderer::onTarget(std::shared_ptr<FFIFactory> factory,
                                                           NativeHandle renderTarget) {
    NativeHandle renderer = factory->bindings().makeRenderer(renderTarget);
    return std::make_unique<FFIKavoRenderer>(std::move(factory), renderer);
}

FFIKavoRenderer::FFIKavoRenderer(std::shared_ptr<FFIFactory> factory, NativeHandle renderer)
    : factory_(std::move(factory)), renderer_(renderer) {}

RenderBindings& FFIKavoRenderer::api() const {
    return factory_->bindings();
}

Factory& FFIKavoRenderer::factory() {
    return *factory_;
}

void FFIKavoRenderer::save() {
    api().save(renderer_);
}

void FFIKavoRenderer::restore() {
    api().restore(renderer_);
}

void FFIKavoRenderer::transform(const Mat2D& m) {
    const float* v = m.values();
    api().transform(renderer_, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void FFIKavoRenderer::clipPath(RenderPath& path) {
    NativeHandle p = native<FFIRenderPath>(path, "render path").renderPath();
    api().clipPath(renderer_, p);
}

void FFIKavoRenderer::drawPath(RenderPath& path, RenderPaint& paint) {
    NativeHandle p = native<FFIRenderPath>(path, "render path").renderPath();
    NativeHandle q = native<FFIRenderPaint>(paint, "render paint").nativePaint();
    api().drawPath(renderer_, p, q);
}

void FFIKavoRenderer::drawImage(RenderImage& image, BlendMode blendMode, double opacity,
                                std::optional<ImageSampler> sampler,
                                std::optional<double> additiveness) {
    auto& img = native<FFIRenderImage>(image, "render image");
    api().drawImage(renderer_, img.handle(),
                    static_cast<uint8_t>(sampler.value_or(ImageSampler{}).key()),
                    static_cast<uint8_t>(blendMode), static_cast<float>(opacity),
                    static_cast<float>(additiveness.value_or(0)));
}

void FFIKavoRenderer::drawImageMesh(RenderImage& image, RenderBuffer& vertices, RenderBuffer& uvs,
                                    RenderBuffer& indices, BlendMode blendMode, double opacity,
                                    std::optional<ImageSampler> sampler,
                                    std::optional<double> additiveness) {
    auto& img = native<FFIRenderImage>(image, "render image");
    auto& v = native<FFIVertexRenderBuffer>(vertices, "vertex buffer");
    auto& uv = native<FFIVertexRenderBuffer>(uvs, "vertex buffer");
    auto& ix = native<FFIIndexRenderBuffer>(indices, "index buffer");
    v.update();
    uv.update();
    ix.update();
    api().drawImageMesh(renderer_, img.handle(), v.handle(), uv.handle(), ix.handle(),
                        static_cast<uint32_t>(v.count()), static_cast<uint32_t>(ix.count()),
                        static_cast<uint8_t>(sampler.value_or(ImageSampler{}).key()),
                        static_cast<uint8_t>(blendMode), static_cast<float>(opacity),
                        static_cast<float>(additiveness.value_or(0)));
}

void FFIKavoRenderer::modulateOpacity(double value) {
    api().modulateOpacity(renderer_, static_cast<float>(value));
}

bool FFIKavoRenderer::beginMask(MaskMode mode, const AABB& bounds, uint64_t handle,
                                double resolution) {
    NativeHandle r =
        api().beginMask(renderer_, factory_->handle(), handle, static_cast<uint8_t>(mode),
                        static_cast<float>(bounds.minX()), static_cast<float>(bounds.minY()),
                        static_cast<float>(bounds.maxX()), static_cast<float>(bounds.maxY()),
                        static_cast<float>(resolution));
    if (r == nullptr) return false;
    maskStack_.push_back(renderer_);
    renderer_ = r;
    return true;
}

void FFIKavoRenderer::beginMaskSource() {
    if (maskStack_.empty()) return;
    NativeHandle s = api().beginMaskSource(maskStack_.back());
    if (s != nullptr) renderer_ = s;
}

void FFIKavoRenderer::endMask() {
    if (maskStack_.empty()) return;
    NativeHandle p = maskStack_.back();
    maskStack_.pop_back();
    api().endMask(p);
    renderer_ = p;
}

uint64_t acquireLayerMaskHandle(RenderBindings& bindings) {
    return bindings.acquireMaskHandle();
}

void releaseLayerMaskHandle(uint64_t handle, RenderBindings& bindings) {
    bindings.releaseMask(handle);
}

}  // namespace kavo::native
