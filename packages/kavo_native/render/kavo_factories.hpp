#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {

class RenderTexture;

// The shared factory of the render context; its handle is set at start-up.
class FFIKavoFactory : public FFIFactory {
public:
    explicit FFIKavoFactory(RenderBindings& bindings) : FFIFactory(bindings, nullptr) {}
};

// The factory of a headless context.
class FFIHeadlessFactory : public FFIFactory {
public:
    using FFIFactory::FFIFactory;
};

struct DeferredThreadStats {
    uint32_t frameCount = 0;
    uint64_t uiMicros = 0;
    uint64_t renderMicros = 0;
    uint64_t otherCounter = 0;
    bool operator==(const DeferredThreadStats&) const = default;
};

// A factory bound to a deferred session; its handle is the session. Owned
// by whoever made it, which disposes it (no finalizer).
class FFIDeferredFactory : public FFIFactory {
public:
    FFIDeferredFactory(RenderBindings& bindings, NativeHandle session)
        : FFIFactory(bindings, session) {}

    void dispose();
    DeferredThreadStats sampleThreadStats();

    RenderTexture* attachedTexture = nullptr;
    std::set<RenderTexture*> attachedTextures;
    bool contextSession = false;
};

// The process-wide state of the native runtime binding: the shared factory,
// deferred sessions and which texture shows which object.
class NativeRuntime {
public:
    NativeRuntime(RenderBindings& bindings, bool isTesting);
    // Over RenderBindings::instance(), testing as the platform says.
    static NativeRuntime& instance();

    RenderBindings& bindings() const { return bindings_; }
    bool isTesting() const { return isTesting_; }

    const std::shared_ptr<FFIKavoFactory>& kavoFactory() const { return kavoFactory_; }
    // Outside test mode the context's deferred factory when one exists, else
    // the shared factory.
    std::shared_ptr<FFIFactory> getKavoFactory();

    bool deferredTextureSupported();
    std::shared_ptr<FFIDeferredFactory> contextDeferredKavoFactory();
    std::shared_ptr<FFIDeferredFactory> makeDeferredKavoFactory();
    void bindDeferredSessionRenderContext(FFIFactory* factory);
    void flushDeferredDestroys();

    // The platform's GPU scripting context (0 while the shared factory has no
    // handle); supplied by the scripting bindings.
    std::function<NativeHandle()> gpuScriptingContext = [] { return nullptr; };

    void setTextureDisplaying(const void* object, RenderTexture* texture);
    RenderTexture* textureDisplaying(const void* object) const;
    // Drops every association with a texture that is going away.
    void forgetTexture(RenderTexture* texture);

private:
    RenderBindings& bindings_;
    bool isTesting_;
    std::shared_ptr<FFIKavoFactory> kavoFactory_;
    std::optional<bool> deferredSupported_;
    std::shared_ptr<FFIDeferredFactory> contextFactory_;
    bool flushProbed_ = false;
    void (*flushDestroys_)() = nullptr;
    void (*bindRenderContext_)(NativeHandle, NativeHandle) = nullptr;
    std::map<const void*, RenderTexture*> displaying_;
};

// The session address of a deferred factory, 0 for any other (or none).
uint64_t deferredSessionAddress(const FFIFactory* factory);
void setDeferredAttachedTexture(FFIFactory* factory, RenderTexture* texture);
void forgetDeferredAttachedTexture(FFIFactory* factory, RenderTexture* texture);
// Detaches every live platform texture from the session, then disposes it.
void detachAndDisposeDeferredSession(FFIFactory* factory);
DeferredThreadStats deferredThreadStats(FFIFactory* factory);

}  // namespace kavo::native
