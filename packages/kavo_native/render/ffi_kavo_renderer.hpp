#pragma once

#include <memory>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::native {

class FFIFactory;

// A Renderer over a native renderer, which belongs to the render target that
// made it. Open layer masks swap the current native renderer; the ones to
// return to are kept on a stack.
class FFIKavoRenderer : public Renderer {
public:
    // "makeRenderer" on a render texture's native render target.
    static std::unique_ptr<FFIKavoRenderer> onTarget(std::shared_ptr<FFIFactory> factory,
                                                     NativeHandle renderTarget);
    // Directly on a native renderer handle (headless targets).
    FFIKavoRenderer(std::shared_ptr<FFIFactory> factory, NativeHandle renderer);

    Factory& factory() override;
    void save() override;
    void restore() override;
    void transform(const Mat2D& m) override;
    void clipPath(RenderPath& path) override;
    void drawPath(RenderPath& path, RenderPaint& paint) override;
    void drawImage(RenderImage& image, BlendMode blendMode, double opacity,
                   std::optional<ImageSampler> sampler = std::nullopt,
                   std::optional<double> additiveness = std::nullopt) override;
    void drawImageMesh(RenderImage& image, RenderBuffer& vertices, RenderBuffer& uvs,
                       RenderBuffer& indices, BlendMode blendMode, double opacity,
                       std::optional<ImageSampler> sampler = std::nullopt,
                       std::optional<double> additiveness = std::nullopt) override;
    void modulateOpacity(double value) override;
    bool beginMask(MaskMode mode, const AABB& bounds, uint64_t handle, double resolution) override;
    void beginMaskSource() override;
    void endMask() override;

    NativeHandle nativeRenderer() const { return renderer_; }
    std::size_t maskDepth() const { return maskStack_.size(); }

protected:
    // After the native renderer is deleted: further calls pass null, which
    // the library ignores.
    void forgetNativeRenderer() { renderer_ = nullptr; }

private:
    RenderBindings& api() const;
    std::shared_ptr<FFIFactory> factory_;
    NativeHandle renderer_;
    std::vector<NativeHandle> maskStack_;
};

// A document layer mask's native handle: 0 when the library has no masks.
uint64_t acquireLayerMaskHandle(RenderBindings& bindings = RenderBindings::instance());
void releaseLayerMaskHandle(uint64_t handle, RenderBindings& bindings = RenderBindings::instance());

}  // namespace kavo::native
