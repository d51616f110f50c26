#include "kavo_native/render/ffi_factory.hpp"

#include "kavo_native/render/ffi_render_image.hpp"
#include "kavo_native/render/ffi_render_paint.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::native {

std::unique_ptr<RenderPath> FFIFactory::makePath(bool initializeNative) {
    return std::make_unique<FFIRenderPath>(shared_from_this(), initializeNative);
}

std::unique_ptr<RenderPaint> FFIFactory::makePaint() {
    return std::make_unique<FFIRenderPaint>(shared_from_this());
}

std::unique_ptr<RenderImage> FFIFactory::decodeImage(const std::vector<uint8_t>& bytes) {
    return FFIRenderImage::decode(*this, bytes);
}

std::unique_ptr<RenderBuffer> FFIFactory::makeVertexBuffer(int count) {
    if (count < 1) return nullptr;
    NativeHandle h = bindings_.makeVertexRenderBuffer(handle_, static_cast<uint32_t>(count));
    return std::make_unique<FFIVertexRenderBuffer>(bindings_, h, count);
}

std::unique_ptr<RenderBuffer> FFIFactory::makeIndexBuffer(int count) {
    if (count < 1) return nullptr;
    NativeHandle h = bindings_.makeIndexRenderBuffer(handle_, static_cast<uint32_t>(count));
    return std::make_unique<FFIIndexRenderBuffer>(bindings_, h, count);
}

}  // namespace kavo::native
