#pragma once

#include <memory>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

// A Factory over a native factory handle. Everything it makes keeps it alive
// and passes its handle to the native calls that need one; make factories
// with std::make_shared.
class FFIFactory : public Factory, public std::enable_shared_from_this<FFIFactory> {
public:
    FFIFactory(RenderBindings& bindings, NativeHandle handle)
        : bindings_(bindings), handle_(handle) {}

    RenderBindings& bindings() const { return bindings_; }
    NativeHandle handle() const { return handle_; }
    void setHandle(NativeHandle handle) { handle_ = handle; }

    std::unique_ptr<RenderPath> makePath(bool initializeNative = false) override;
    std::unique_ptr<RenderPaint> makePaint() override;
    std::unique_ptr<RenderImage> decodeImage(const std::vector<uint8_t>& bytes) override;
    std::unique_ptr<RenderBuffer> makeVertexBuffer(int count) override;
    std::unique_ptr<RenderBuffer> makeIndexBuffer(int count) override;
    bool isSupported() const override { return handle_ != nullptr; }

protected:
    RenderBindings& bindings_;
    NativeHandle handle_;
};

}  // namespace kavo::native
