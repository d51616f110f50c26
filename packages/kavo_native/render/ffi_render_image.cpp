#include "kavo_native/render/ffi_render_image.hpp"

#include <algorithm>
#include <cstring>

#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {

FFIRenderImage::~FFIRenderImage() {
    if (handle_ != nullptr) releaseFromDestructor([this] { api_.deleteRenderImage(handle_); });
}

std::unique_ptr<FFIRenderImage> FFIRenderImage::decode(FFIFactory& factory,
                                                       const std::vector<uint8_t>& bytes) {
    // The native side reads a copy of its own for the one call.
    auto copy = std::make_unique<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    NativeHandle handle =
        factory.bindings().decodeRenderImage(factory.handle(), copy.get(), bytes.size());
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIRenderImage>(factory.bindings(), handle);
}

int FFIRenderImage::width() const {
    return api_.renderImageWidth(handle_);
}
int FFIRenderImage::height() const {
    return api_.renderImageHeight(handle_);
}

void FFIRenderImage::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle h = handle_;
    handle_ = nullptr;
    api_.deleteRenderImage(h);
}

FFIRenderBuffer::~FFIRenderBuffer() {
    if (handle_ != nullptr) releaseFromDestructor([this] { api_.deleteRenderBuffer(handle_); });
}

void FFIRenderBuffer::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle h = handle_;
    handle_ = nullptr;
    api_.deleteRenderBuffer(h);
}

void FFIVertexRenderBuffer::update() {
    if (!pending_ || handle_ == nullptr) return;
    void* memory = api_.mapRenderBuffer(handle_);
    // The native buffer holds count pairs; a longer array is cut to fit.
    std::size_t n = std::min(pending_->size(), static_cast<std::size_t>(count_) * 2);
    if (memory != nullptr && n > 0) std::memcpy(memory, pending_->data(), n * sizeof(float));
    api_.unmapRenderBuffer(handle_);
    pending_.reset();
}

void FFIIndexRenderBuffer::update() {
    if (!pending_ || handle_ == nullptr) return;
    void* memory = api_.mapRenderBuffer(handle_);
    std::size_t n = std::min(pending_->size(), static_cast<std::size_t>(count_));
    if (memory != nullptr && n > 0) std::memcpy(memory, pending_->data(), n * sizeof(uint16_t));
    api_.unmapRenderBuffer(handle_);
    pending_.reset();
}

}  // namespace kavo::native
