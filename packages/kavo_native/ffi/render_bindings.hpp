#pragma once

#include <cstdint>

#include "kavo_native/ffi/native_function.hpp"

namespace kavo::native {

using NativeHandle = void*;

// The renderer family of native functions, each looked up on first use.
// One instance per symbol source; the application uses the process-wide one.
struct RenderBindings {
    explicit RenderBindings(SymbolSource& source);

    // The instance over DynamicLibraryHelper::open().
    static RenderBindings& instance();

    SymbolSource& source;

    // Raw text (the objects themselves belong to the text bindings).
    NativeFunction<NativeHandle(NativeHandle)> makeRawText;
    NativeFunction<void(NativeHandle)> deleteRawText;
    NativeFunction<NativeHandle()> makeRawTextInput;
    NativeFunction<void(NativeHandle)> deleteRawTextInput;

    // Paths.
    NativeFunction<NativeHandle(NativeHandle)> makeEmptyRenderPath;
    NativeFunction<void(const uint8_t*, uint32_t)> appendCommands;
    NativeFunction<NativeHandle(NativeHandle)> makeRenderPath;
    NativeFunction<NativeHandle(NativeHandle)> appendRenderPath;
    NativeFunction<NativeHandle(NativeHandle, uint8_t)> renderPathSetFillRule;
    NativeFunction<NativeHandle(NativeHandle)> rewindRenderPath;
    NativeFunction<void(NativeHandle)> deleteRenderPath;
    NativeFunction<void(NativeHandle, NativeHandle, float, float, float, float, float, float)>
        addPath;
    NativeFunction<void(NativeHandle, NativeHandle, NativeHandle, float, float, float, float, float,
                        float)>
        addPathBackwards;
    NativeFunction<void(NativeHandle, NativeHandle, float, float, float, float, float, float)>
        addRawPathWithTransformClockwise;
    NativeFunction<void(NativeHandle, NativeHandle, float, float, float, float, float, float,
                        float*)>
        renderPathBounds;
    NativeFunction<void(NativeHandle, NativeHandle, float, float, float, float, float, float,
                        float*)>
        renderPathPreciseBounds;
    NativeFunction<float(NativeHandle, NativeHandle, float, float, float, float, float, float)>
        renderPathPreciseLength;
    NativeFunction<bool(NativeHandle, NativeHandle, float, float, float, float, float, float, float,
                        float, float)>
        renderPathHitTest;
    NativeFunction<bool(NativeHandle, NativeHandle, float)> renderPathIsClockwise;
    NativeFunction<bool(NativeHandle, NativeHandle)> renderPathHasBounds;
    NativeFunction<bool(NativeHandle, NativeHandle)> renderPathIsClosed;
    NativeFunction<bool(NativeHandle, NativeHandle, float*)> renderPathColinearCheck;
    NativeFunction<int32_t(NativeHandle, NativeHandle, uint8_t*, uint32_t, float*, uint32_t)>
        renderPathCopyBuffers;

    // Paints.
    NativeFunction<NativeHandle(NativeHandle)> makeRenderPaint;
    NativeFunction<void(NativeHandle, NativeHandle, uint16_t, const uint8_t*, uint16_t)>
        updatePaint;
    NativeFunction<void(NativeHandle, NativeHandle, uint8_t, float, float, float, float, float,
                        float)>
        paintModulatedImage;
    NativeFunction<void(NativeHandle)> deleteRenderPaint;

    // Renderer.
    NativeFunction<NativeHandle(NativeHandle)> makeRenderer;
    NativeFunction<void(NativeHandle)> save;
    NativeFunction<void(NativeHandle)> restore;
    NativeFunction<void(NativeHandle, float, float, float, float, float, float)> transform;
    NativeFunction<void(NativeHandle, NativeHandle)> clipPath;
    NativeFunction<void(NativeHandle, NativeHandle, NativeHandle)> drawPath;
    NativeFunction<void(NativeHandle, NativeHandle, uint8_t, uint8_t, float, float)> drawImage;
    NativeFunction<void(NativeHandle, NativeHandle, NativeHandle, NativeHandle, NativeHandle,
                        uint32_t, uint32_t, uint8_t, uint8_t, float, float)>
        drawImageMesh;
    NativeFunction<void(NativeHandle, float)> modulateOpacity;

    // Layer masks: bound only when the library has all five mask functions
    // (probed from "rendererBeginMask" on); otherwise the neutral substitutes
    // below answer.
    bool hasLayerMask() const;
    NativeHandle beginMask(NativeHandle renderer, NativeHandle factory, uint64_t handle,
                           uint8_t mode, float minX, float minY, float maxX, float maxY,
                           float resolution) const;
    NativeHandle beginMaskSource(NativeHandle returnTo) const;
    void endMask(NativeHandle returnTo) const;
    uint64_t acquireMaskHandle() const;
    void releaseMask(uint64_t handle) const;

    // Buffers and images.
    NativeFunction<NativeHandle(NativeHandle, uint32_t)> makeVertexRenderBuffer;
    NativeFunction<NativeHandle(NativeHandle, uint32_t)> makeIndexRenderBuffer;
    NativeFunction<void*(NativeHandle)> mapRenderBuffer;
    NativeFunction<void(NativeHandle)> unmapRenderBuffer;
    NativeFunction<void(NativeHandle)> deleteRenderBuffer;
    NativeFunction<NativeHandle(NativeHandle, const uint8_t*, uint64_t)> decodeRenderImage;
    NativeFunction<int32_t(NativeHandle)> renderImageWidth;
    NativeFunction<int32_t(NativeHandle)> renderImageHeight;
    NativeFunction<void(NativeHandle)> deleteRenderImage;

    // Path effects and measure.
    NativeFunction<NativeHandle()> makeDashPathEffect;
    NativeFunction<void(NativeHandle)> deleteDashPathEffect;
    NativeFunction<void(NativeHandle, float)> dashPathEffectSetOffset;
    NativeFunction<void(NativeHandle, bool)> dashPathEffectSetOffsetIsPercentage;
    NativeFunction<void(NativeHandle)> dashPathClearDashes;
    NativeFunction<void(NativeHandle, float, bool)> dashPathAddDash;
    NativeFunction<void(NativeHandle)> dashPathInvalidate;
    NativeFunction<float(NativeHandle)> dashPathEffectGetPathLength;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle, NativeHandle)> dashPathEffectPath;
    NativeFunction<NativeHandle()> makeTrimPathEffect;
    NativeFunction<void(NativeHandle)> deleteTrimPathEffect;
    NativeFunction<void(NativeHandle, float)> trimPathEffectSetStart;
    NativeFunction<void(NativeHandle, float)> trimPathEffectSetEnd;
    NativeFunction<void(NativeHandle, float)> trimPathEffectSetOffset;
    NativeFunction<void(NativeHandle, uint8_t)> trimPathEffectSetMode;
    NativeFunction<void(NativeHandle)> trimPathEffectInvalidate;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle, NativeHandle, uint8_t)>
        trimPathEffectPath;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle, float)> makePathMeasure;
    NativeFunction<void(NativeHandle)> deletePathMeasure;
    NativeFunction<float(NativeHandle)> pathMeasureLength;
    NativeFunction<void(NativeHandle, float, float*)> pathMeasureAtPercentage;

    // Render textures and headless rendering.
    OptionalNativeFunction<NativeHandle(bool)> createHeadlessContext;
    NativeFunction<NativeHandle(NativeHandle)> headlessContextFactory;
    NativeFunction<NativeHandle(NativeHandle, uint32_t, uint32_t)> createHeadlessRenderer;
    NativeFunction<void(NativeHandle)> destroyHeadlessRenderer;
    NativeFunction<NativeHandle(NativeHandle)> headlessMakeRenderer;
    NativeFunction<bool(NativeHandle, bool, uint32_t)> headlessClear;
    NativeFunction<bool(NativeHandle, float)> headlessFlush;
    NativeFunction<bool(NativeHandle, uint8_t*)> headlessReadPixels;
    NativeFunction<bool(NativeHandle, bool, uint32_t)> clear;
    NativeFunction<bool(NativeHandle, float)> flush;
    OptionalNativeFunction<void(float)> setOffscreenDisplayScale;
    NativeFunction<NativeHandle()> kavoFactory;
    // Platform texture targets, made by the host side of the channel.
    NativeFunction<NativeHandle(uint32_t, uint32_t)> createTextureTarget;
    NativeFunction<void(NativeHandle)> destroyTextureTarget;
    // Pixels of a platform texture's render target, for read-back.
    NativeFunction<const uint8_t*(NativeHandle)> renderTargetPixels;
    NativeFunction<int32_t(NativeHandle)> renderTargetStride;
    NativeFunction<int32_t(NativeHandle)> renderTargetWidth;
    NativeFunction<int32_t(NativeHandle)> renderTargetHeight;

    // Deferred sessions.
    OptionalNativeFunction<void(NativeHandle, NativeHandle)> textureUseDeferredSession;
    OptionalNativeFunction<NativeHandle(NativeHandle)> contextDeferredSession;
    OptionalNativeFunction<NativeHandle(NativeHandle)> makeDeferredSession;
    OptionalNativeFunction<void(NativeHandle)> deleteDeferredSession;
    OptionalNativeFunction<void(NativeHandle, uint64_t*, uint64_t*, uint32_t*, uint64_t*)>
        deferredThreadStats;
    OptionalNativeFunction<int32_t(NativeHandle)> deferredCanAccept;
    OptionalNativeFunction<void(NativeHandle)> textureDeferredResume;
    NativeFunction<void(const char*)> freeString;

private:
    OptionalNativeFunction<NativeHandle(NativeHandle, NativeHandle, uint64_t, uint8_t, float, float,
                                        float, float, float)>
        rendererBeginMask_;
    OptionalNativeFunction<NativeHandle(NativeHandle)> rendererBeginMaskSource_;
    OptionalNativeFunction<void(NativeHandle)> rendererEndMask_;
    OptionalNativeFunction<uint64_t()> rendererAcquireMaskHandle_;
    OptionalNativeFunction<void(uint64_t)> rendererReleaseMask_;
};

}  // namespace kavo::native
