#pragma once

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

// The canvas-fallback entry points of the native library.
struct TreskBindings {
    explicit TreskBindings(SymbolSource& source);
    static TreskBindings& instance();

    NativeFunction<NativeHandle()> makeTreskFactory;
    NativeFunction<void(NativeHandle)> deleteTreskFactory;
    NativeFunction<void(NativeHandle, KavoTreskDecodeImage, KavoTreskDeleteId, KavoTreskDrawPath,
                        KavoTreskDrawImage, KavoTreskDrawMesh, KavoTreskUpdatePath,
                        KavoTreskClipPath, KavoTreskRendererCall, KavoTreskRendererCall,
                        KavoTreskTransform, KavoTreskUpdatePaint, KavoTreskUpdateIndices,
                        KavoTreskUpdateVertices, KavoTreskDeleteId, KavoTreskDeleteId,
                        KavoTreskDeleteId, KavoTreskDeleteId, KavoTreskRendererCall)>
        initFactoryCallbacks;
    NativeFunction<void*(NativeHandle)> processScheduledDeletions;
    NativeFunction<NativeHandle(NativeHandle)> makeTreskRenderImage;
    NativeFunction<uint64_t(NativeHandle)> treskRenderImageId;
    NativeFunction<void(NativeHandle, uint32_t, uint32_t)> renderImageSetSize;
    NativeFunction<NativeHandle(NativeHandle)> makeTreskRenderer;
    NativeFunction<void(NativeHandle)> deleteTreskRenderer;
};

}  // namespace kavo::native
