#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "kavo_native/render/render_texture.hpp"

namespace kavo::native {

// Our host side of the "kavo_native" channel: platform textures are CPU
// render targets of the library, named by increasing ids. The UI shows a
// texture's pixels in place (premultiplied ARGB32, native byte order).
class CpuTextureHost : public KavoNativeChannel {
public:
    explicit CpuTextureHost(RenderBindings& bindings = RenderBindings::instance());
    ~CpuTextureHost() override;
    CpuTextureHost(const CpuTextureHost&) = delete;
    CpuTextureHost& operator=(const CpuTextureHost&) = delete;

    // Answers the shared factory's address, or the "kavo-renderer-unavailable"
    // error when the library has none.
    void getRenderContext(std::function<void(std::string)> done, Failure failed) override;
    void createTexture(int64_t width, int64_t height, bool hardwareBuffers,
                       std::function<void(CreatedTexture)> done, Failure failed) override;
    void removeTexture(int64_t id) override;

    struct Pixels {
        const uint8_t* data = nullptr;
        int32_t stride = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // The texture's pixels, nothing for an unknown id.
    std::optional<Pixels> pixels(int64_t id) const;
    std::size_t textureCount() const { return targets_.size(); }

private:
    RenderBindings& api_;
    std::map<int64_t, NativeHandle> targets_;
    int64_t nextId_ = 1;
};

}  // namespace kavo::native
