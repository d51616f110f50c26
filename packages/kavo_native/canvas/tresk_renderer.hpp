#pragma once

#include <memory>
#include <vector>

#include "kavo_native/render/ffi_kavo_renderer.hpp"

namespace kavo::native {

class FFITreskFactory;
class TreskCanvas;

// Draws through a native fallback renderer onto a toolkit canvas; masks are
// emulated on the canvas with layers.
class TreskRendererFFI : public FFIKavoRenderer {
public:
    TreskRendererFFI(std::shared_ptr<FFITreskFactory> factory, std::shared_ptr<TreskCanvas> canvas);
    ~TreskRendererFFI() override;

    bool beginMask(MaskMode mode, const AABB& bounds, uint64_t handle, double resolution) override;
    void beginMaskSource() override;
    void endMask() override;

    // Deletes the native renderer; a second call does nothing.
    void dispose();
    TreskCanvas& canvas() const { return *canvas_; }
    std::size_t openMasks() const { return maskModes_.size(); }

private:
    std::shared_ptr<FFITreskFactory> tresk_;
    std::shared_ptr<TreskCanvas> canvas_;
    NativeHandle native_;
    std::vector<MaskMode> maskModes_;
};

// A renderer of the process's fallback factory on the canvas.
std::unique_ptr<TreskRendererFFI> makeTreskRenderer(std::shared_ptr<TreskCanvas> canvas);

}  // namespace kavo::native
