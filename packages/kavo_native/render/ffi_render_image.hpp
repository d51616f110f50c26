#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

class FFIFactory;

// A decoded native image, owned and deleted once.
class FFIRenderImage : public RenderImage {
public:
    FFIRenderImage(RenderBindings& bindings, NativeHandle handle)
        : api_(bindings), handle_(handle) {}
    ~FFIRenderImage() override;
    FFIRenderImage(const FFIRenderImage&) = delete;
    FFIRenderImage& operator=(const FFIRenderImage&) = delete;

    // Null when the native decoder refuses the bytes.
    static std::unique_ptr<FFIRenderImage> decode(FFIFactory& factory,
                                                  const std::vector<uint8_t>& bytes);

    // Asked from the native image on every read.
    int width() const override;
    int height() const override;
    void dispose() override;
    NativeHandle handle() const { return handle_; }

private:
    RenderBindings& api_;
    NativeHandle handle_;
};

// A native vertex or index buffer, owned and deleted once. Contents wait
// app-side until update() copies them in at the next mesh draw.
class FFIRenderBuffer : public RenderBuffer {
public:
    ~FFIRenderBuffer() override;
    FFIRenderBuffer(const FFIRenderBuffer&) = delete;
    FFIRenderBuffer& operator=(const FFIRenderBuffer&) = delete;

    int count() const override { return count_; }
    void dispose() override;
    NativeHandle handle() const { return handle_; }
    virtual void update() = 0;

protected:
    FFIRenderBuffer(RenderBindings& bindings, NativeHandle handle, int count)
        : api_(bindings), handle_(handle), count_(count) {}
    RenderBindings& api_;
    NativeHandle handle_;
    int count_;
};

class FFIVertexRenderBuffer : public FFIRenderBuffer {
public:
    FFIVertexRenderBuffer(RenderBindings& bindings, NativeHandle handle, int count)
        : FFIRenderBuffer(bindings, handle, count) {}
    // Keeps a copy of the (x, y) pairs until the next draw.
    void setVertices(const std::vector<float>& values) { pending_ = values; }
    bool hasPending() const { return pending_.has_value(); }
    void update() override;

private:
    std::optional<std::vector<float>> pending_;
};

class FFIIndexRenderBuffer : public FFIRenderBuffer {
public:
    FFIIndexRenderBuffer(RenderBindings& bindings, NativeHandle handle, int count)
        : FFIRenderBuffer(bindings, handle, count) {}
    // Keeps the caller's array itself: changes to it before the next draw show.
    void setIndices(std::shared_ptr<const std::vector<uint16_t>> values) {
        pending_ = std::move(values);
    }
    bool hasPending() const { return pending_ != nullptr; }
    void update() override;

private:
    std::shared_ptr<const std::vector<uint16_t>> pending_;
};

}  // namespace kavo::native
