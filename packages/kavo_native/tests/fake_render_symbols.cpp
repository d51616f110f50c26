// Generated from the signatures of RenderBindings: one recording function per
// native symbol of the renderer family.
#include "fake_symbol_source.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addRenderSymbols() {
    add<"makeRawText", NativeHandle(NativeHandle)>();
    add<"deleteRawText", void(NativeHandle)>();
    add<"makeRawTextInput", NativeHandle()>();
    add<"deleteRawTextInput", void(NativeHandle)>();
    add<"makeEmptyRenderPath", NativeHandle(NativeHandle)>();
    add<"appendCommands", void(const uint8_t*, uint32_t)>();
    add<"makeRenderPath", NativeHandle(NativeHandle)>();
    add<"appendRenderPath", NativeHandle(NativeHandle)>();
    add<"renderPathSetFillRule", NativeHandle(NativeHandle, uint8_t)>();
    add<"rewindRenderPath", NativeHandle(NativeHandle)>();
    add<"deleteRenderPath", void(NativeHandle)>();
    add<"addPath", void(NativeHandle, NativeHandle, float, float, float, float, float, float)>();
    add<"addPathBackwards",
        void(NativeHandle, NativeHandle, NativeHandle, float, float, float, float, float, float)>();
    add<"addRawPathWithTransformClockwise",
        void(NativeHandle, NativeHandle, float, float, float, float, float, float)>();
    add<"renderPathBounds",
        void(NativeHandle, NativeHandle, float, float, float, float, float, float, float*)>();
    add<"renderPathPreciseBounds",
        void(NativeHandle, NativeHandle, float, float, float, float, float, float, float*)>();
    add<"renderPathPreciseLength",
        float(NativeHandle, NativeHandle, float, float, float, float, float, float)>();
    add<"renderPathHitTest", bool(NativeHandle, NativeHandle, float, float, float, float, float,
                                  float, float, float, float)>();
    add<"renderPathIsClockwise", bool(NativeHandle, NativeHandle, float)>();
    add<"renderPathHasBounds", bool(NativeHandle, NativeHandle)>();
    add<"renderPathIsClosed", bool(NativeHandle, NativeHandle)>();
    add<"renderPathColinearCheck", bool(NativeHandle, NativeHandle, float*)>();
    add<"renderPathCopyBuffers",
        int32_t(NativeHandle, NativeHandle, uint8_t*, uint32_t, float*, uint32_t)>();
    add<"makeRenderPaint", NativeHandle(NativeHandle)>();
    add<"updatePaint", void(NativeHandle, NativeHandle, uint16_t, const uint8_t*, uint16_t)>();
    add<"paintModulatedImage",
        void(NativeHandle, NativeHandle, uint8_t, float, float, float, float, float, float)>();
    add<"deleteRenderPaint", void(NativeHandle)>();
    add<"makeRenderer", NativeHandle(NativeHandle)>();
    add<"save", void(NativeHandle)>();
    add<"restore", void(NativeHandle)>();
    add<"transform", void(NativeHandle, float, float, float, float, float, float)>();
    add<"clipPath", void(NativeHandle, NativeHandle)>();
    add<"drawPath", void(NativeHandle, NativeHandle, NativeHandle)>();
    add<"drawImage", void(NativeHandle, NativeHandle, uint8_t, uint8_t, float, float)>();
    add<"drawImageMesh", void(NativeHandle, NativeHandle, NativeHandle, NativeHandle, NativeHandle,
                              uint32_t, uint32_t, uint8_t, uint8_t, float, float)>();
    add<"modulateOpacity", void(NativeHandle, float)>();
    add<"makeVertexRenderBuffer", NativeHandle(NativeHandle, uint32_t)>();
    add<"makeIndexRenderBuffer", NativeHandle(NativeHandle, uint32_t)>();
    add<"mapRenderBuffer", void*(NativeHandle)>();
    add<"unmapRenderBuffer", void(NativeHandle)>();
    add<"deleteRenderBuffer", void(NativeHandle)>();
    add<"decodeRenderImage", NativeHandle(NativeHandle, const uint8_t*, uint64_t)>();
    add<"renderImageWidth", int32_t(NativeHandle)>();
    add<"renderImageHeight", int32_t(NativeHandle)>();
    add<"deleteRenderImage", void(NativeHandle)>();
    add<"makeDashPathEffect", NativeHandle()>();
    add<"deleteDashPathEffect", void(NativeHandle)>();
    add<"dashPathEffectSetOffset", void(NativeHandle, float)>();
    add<"dashPathEffectSetOffsetIsPercentage", void(NativeHandle, bool)>();
    add<"dashPathClearDashes", void(NativeHandle)>();
    add<"dashPathAddDash", void(NativeHandle, float, bool)>();
    add<"dashPathInvalidate", void(NativeHandle)>();
    add<"dashPathEffectGetPathLength", float(NativeHandle)>();
    add<"dashPathEffectPath", NativeHandle(NativeHandle, NativeHandle, NativeHandle)>();
    add<"makeTrimPathEffect", NativeHandle()>();
    add<"deleteTrimPathEffect", void(NativeHandle)>();
    add<"trimPathEffectSetStart", void(NativeHandle, float)>();
    add<"trimPathEffectSetEnd", void(NativeHandle, float)>();
    add<"trimPathEffectSetOffset", void(NativeHandle, float)>();
    add<"trimPathEffectSetMode", void(NativeHandle, uint8_t)>();
    add<"trimPathEffectInvalidate", void(NativeHandle)>();
    add<"trimPathEffectPath", NativeHandle(NativeHandle, NativeHandle, NativeHandle, uint8_t)>();
    add<"makePathMeasure", NativeHandle(NativeHandle, NativeHandle, float)>();
    add<"deletePathMeasure", void(NativeHandle)>();
    add<"pathMeasureLength", float(NativeHandle)>();
    add<"pathMeasureAtPercentage", void(NativeHandle, float, float*)>();
    add<"createHeadlessContext", NativeHandle(bool)>();
    add<"headlessContextFactory", NativeHandle(NativeHandle)>();
    add<"createHeadlessRenderer", NativeHandle(NativeHandle, uint32_t, uint32_t)>();
    add<"destroyHeadlessRenderer", void(NativeHandle)>();
    add<"headlessMakeRenderer", NativeHandle(NativeHandle)>();
    add<"headlessClear", bool(NativeHandle, bool, uint32_t)>();
    add<"headlessFlush", bool(NativeHandle, float)>();
    add<"headlessReadPixels", bool(NativeHandle, uint8_t*)>();
    add<"clear", bool(NativeHandle, bool, uint32_t)>();
    add<"flush", bool(NativeHandle, float)>();
    add<"setOffscreenDisplayScale", void(float)>();
    add<"kavoFactory", NativeHandle()>();
    add<"kavoCreateTextureTarget", NativeHandle(uint32_t, uint32_t)>();
    add<"kavoDestroyTextureTarget", void(NativeHandle)>();
    add<"kavoRenderTargetPixels", const uint8_t*(NativeHandle)>();
    add<"kavoRenderTargetStride", int32_t(NativeHandle)>();
    add<"kavoRenderTargetWidth", int32_t(NativeHandle)>();
    add<"kavoRenderTargetHeight", int32_t(NativeHandle)>();
    add<"kavoTextureUseDeferredSession", void(NativeHandle, NativeHandle)>();
    add<"kavoContextDeferredSession", NativeHandle(NativeHandle)>();
    add<"kavoMakeDeferredSession", NativeHandle(NativeHandle)>();
    add<"kavoDeleteDeferredSession", void(NativeHandle)>();
    add<"kavoDeferredThreadStats",
        void(NativeHandle, uint64_t*, uint64_t*, uint32_t*, uint64_t*)>();
    add<"kavoDeferredCanAccept", int32_t(NativeHandle)>();
    add<"kavoTextureDeferredResume", void(NativeHandle)>();
    add<"freeString", void(const char*)>();
    add<"rendererBeginMask", NativeHandle(NativeHandle, NativeHandle, uint64_t, uint8_t, float,
                                          float, float, float, float)>();
    add<"rendererBeginMaskSource", NativeHandle(NativeHandle)>();
    add<"rendererEndMask", void(NativeHandle)>();
    add<"rendererAcquireMaskHandle", uint64_t()>();
    add<"rendererReleaseMask", void(uint64_t)>();
}

}  // namespace kavo::native::testing
