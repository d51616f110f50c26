#include "kavo_native/render/cpu_texture_host.hpp"

#include <cstdio>
#include <limits>

namespace kavo::native {

namespace {

std::string hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

}  // namespace

CpuTextureHost::CpuTextureHost(RenderBindings& bindings) : api_(bindings) {}

CpuTextureHost::~CpuTextureHost() {
    for (auto& [id, target] : targets_) {
        releaseFromDestructor([&, t = target] { api_.destroyTextureTarget(t); });
    }
}

void CpuTextureHost::getRenderContext(std::function<void(std::string)> done, Failure failed) {
    NativeHandle factory = nullptr;
    try {
        factory = api_.kavoFactory();
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    if (factory == nullptr) {
        failed(std::make_exception_ptr(
            PlatformException("kavo-renderer-unavailable", "the library has no render context")));
        return;
    }
    done(hex(factory));
}

void CpuTextureHost::createTexture(int64_t width, int64_t height, bool,
                                   std::function<void(CreatedTexture)> done, Failure failed) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (width < 1 || height < 1 || width > kMax || height > kMax) {
        failed(std::make_exception_ptr(PlatformException("bad-size", "texture size out of range")));
        return;
    }
    NativeHandle target =
        api_.createTextureTarget(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (target == nullptr) {
        failed(std::make_exception_ptr(PlatformException("texture-failed", "no render target")));
        return;
    }
    int64_t id = nextId_++;
    targets_[id] = target;
    done({id, hex(target)});
}

void CpuTextureHost::removeTexture(int64_t id) {
    auto it = targets_.find(id);
    if (it == targets_.end()) return;
    api_.destroyTextureTarget(it->second);
    targets_.erase(it);
}

std::optional<CpuTextureHost::Pixels> CpuTextureHost::pixels(int64_t id) const {
    auto it = targets_.find(id);
    if (it == targets_.end()) return std::nullopt;
    NativeHandle t = it->second;
    return Pixels{api_.renderTargetPixels(t), api_.renderTargetStride(t), api_.renderTargetWidth(t),
                  api_.renderTargetHeight(t)};
}

}  // namespace kavo::native
