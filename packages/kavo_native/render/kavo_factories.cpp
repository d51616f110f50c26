#include "kavo_native/render/kavo_factories.hpp"

#include <string>
#include <vector>

#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/ffi/platform.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace kavo::native {

void FFIDeferredFactory::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle session = handle_;
    handle_ = nullptr;
    bindings_.deleteDeferredSession(session);
}

DeferredThreadStats FFIDeferredFactory::sampleThreadStats() {
    uint64_t first = 0, second = 0, fourth = 0;
    uint32_t third = 0;
    bindings_.deferredThreadStats(handle_, &first, &second, &third, &fourth);
    return {third, first, second, fourth};
}

NativeRuntime::NativeRuntime(RenderBindings& bindings, bool isTesting)
    : bindings_(bindings),
      isTesting_(isTesting),
      kavoFactory_(std::make_shared<FFIKavoFactory>(bindings)) {}

NativeRuntime& NativeRuntime::instance() {
    static NativeRuntime runtime(RenderBindings::instance(), Platform::instance().isTesting());
    return runtime;
}

std::shared_ptr<FFIFactory> NativeRuntime::getKavoFactory() {
    if (!isTesting_) {
        if (auto deferred = contextDeferredKavoFactory()) return deferred;
    }
    return kavoFactory_;
}

bool NativeRuntime::deferredTextureSupported() {
    if (deferredSupported_) return *deferredSupported_;
    for (const char* symbol :
         {"kavoTextureUseDeferredSession", "kavoContextDeferredSession", "kavoMakeDeferredSession",
          "kavoDeleteDeferredSession", "kavoDeferredThreadStats"}) {
        if (bindings_.source.lookup(symbol) == nullptr) {
            debugPrint(
                std::string(
                    "kavo_native: deferred rendering disabled, the native library is missing ") +
                symbol + ". A stale build usually causes this.");
            deferredSupported_ = false;
            return false;
        }
    }
    deferredSupported_ = true;
    return true;
}

std::shared_ptr<FFIDeferredFactory> NativeRuntime::contextDeferredKavoFactory() {
    if (contextFactory_) {
        return contextFactory_->handle() != nullptr ? contextFactory_ : nullptr;
    }
    if (!deferredTextureSupported() || !bindings_.contextDeferredSession.available() ||
        kavoFactory_->handle() == nullptr) {
        return nullptr;
    }
    NativeHandle session = bindings_.contextDeferredSession(kavoFactory_->handle());
    if (session == nullptr) return nullptr;
    contextFactory_ = std::make_shared<FFIDeferredFactory>(bindings_, session);
    contextFactory_->contextSession = true;
    return contextFactory_;
}

std::shared_ptr<FFIDeferredFactory> NativeRuntime::makeDeferredKavoFactory() {
    if (!deferredTextureSupported()) return nullptr;
    NativeHandle gpu = gpuScriptingContext ? gpuScriptingContext() : nullptr;
    if (gpu == nullptr) return nullptr;
    auto factory =
        std::make_shared<FFIDeferredFactory>(bindings_, bindings_.makeDeferredSession(gpu));
    return factory->handle() != nullptr ? factory : nullptr;
}

void NativeRuntime::bindDeferredSessionRenderContext(FFIFactory* factory) {
    uint64_t address = deferredSessionAddress(factory);
    if (address == 0) return;
    if (bindRenderContext_ == nullptr) {
        // Asked again on every call until the library has it.
        bindRenderContext_ = reinterpret_cast<void (*)(NativeHandle, NativeHandle)>(
            bindings_.source.lookup("kavoDeferredSessionBindRenderContext"));
        if (bindRenderContext_ == nullptr) return;
    }
    if (kavoFactory_->handle() == nullptr) return;
    bindRenderContext_(factory->handle(), kavoFactory_->handle());
}

void NativeRuntime::flushDeferredDestroys() {
    if (!flushProbed_) {
        flushDestroys_ =
            reinterpret_cast<void (*)()>(bindings_.source.lookup("kavoDeferredFlushDestroysAll"));
        flushProbed_ = true;
    }
    if (flushDestroys_ != nullptr) flushDestroys_();
}

void NativeRuntime::setTextureDisplaying(const void* object, RenderTexture* texture) {
    if (texture == nullptr) {
        displaying_.erase(object);
    } else {
        displaying_[object] = texture;
    }
}

RenderTexture* NativeRuntime::textureDisplaying(const void* object) const {
    auto it = displaying_.find(object);
    return it == displaying_.end() ? nullptr : it->second;
}

void NativeRuntime::forgetTexture(RenderTexture* texture) {
    std::erase_if(displaying_, [texture](const auto& entry) { return entry.second == texture; });
}

uint64_t deferredSessionAddress(const FFIFactory* factory) {
    const auto* deferred = dynamic_cast<const FFIDeferredFactory*>(factory);
    if (deferred == nullptr) return 0;
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(deferred->handle()));
}

void setDeferredAttachedTexture(FFIFactory* factory, RenderTexture* texture) {
    auto* deferred = dynamic_cast<FFIDeferredFactory*>(factory);
    if (deferred == nullptr) return;
    deferred->attachedTexture = texture;
    deferred->attachedTextures.insert(texture);
}

void forgetDeferredAttachedTexture(FFIFactory* factory, RenderTexture* texture) {
    auto* deferred = dynamic_cast<FFIDeferredFactory*>(factory);
    if (deferred == nullptr) return;
    deferred->attachedTextures.erase(texture);
    if (deferred->attachedTexture == texture) deferred->attachedTexture = nullptr;
}

void detachAndDisposeDeferredSession(FFIFactory* factory) {
    auto* deferred = dynamic_cast<FFIDeferredFactory*>(factory);
    if (deferred == nullptr) return;
    std::vector<RenderTexture*> textures(deferred->attachedTextures.begin(),
                                         deferred->attachedTextures.end());
    for (RenderTexture* texture : textures) {
        auto* platform = dynamic_cast<NativeRenderTexture*>(texture);
        if (platform != nullptr && platform->textureId() != -1)
            platform->useDeferredSession(nullptr);
    }
    deferred->attachedTextures.clear();
    deferred->attachedTexture = nullptr;
    deferred->dispose();
}

DeferredThreadStats deferredThreadStats(FFIFactory* factory) {
    auto* deferred = dynamic_cast<FFIDeferredFactory*>(factory);
    if (deferred == nullptr || deferred->handle() == nullptr) return {};
    return deferred->sampleThreadStats();
}

}  // namespace kavo::native
