#include "kavo_native/ffi/render_bindings.hpp"

#include "kavo_native/ffi/native_library.hpp"

namespace kavo::native {

RenderBindings::RenderBindings(SymbolSource& s)
    : source(s),
      makeRawText(s, "makeRawText"),
      deleteRawText(s, "deleteRawText"),
      makeRawTextInput(s, "makeRawTextInput"),
      deleteRawTextInput(s, "deleteRawTextInput"),
      makeEmptyRenderPath(s, "makeEmptyRenderPath"),
      appendCommands(s, "appendCommands"),
      makeRenderPath(s, "makeRenderPath"),
      appendRenderPath(s, "appendRenderPath"),
      renderPathSetFillRule(s, "renderPathSetFillRule"),
      rewindRenderPath(s, "rewindRenderPath"),
      deleteRenderPath(s, "deleteRenderPath"),
      addPath(s, "addPath"),
      addPathBackwards(s, "addPathBackwards"),
      addRawPathWithTransformClockwise(s, "addRawPathWithTransformClockwise"),
      renderPathBounds(s, "renderPathBounds"),
      renderPathPreciseBounds(s, "renderPathPreciseBounds"),
      renderPathPreciseLength(s, "renderPathPreciseLength"),
      renderPathHitTest(s, "renderPathHitTest"),
      renderPathIsClockwise(s, "renderPathIsClockwise"),
      renderPathHasBounds(s, "renderPathHasBounds"),
      renderPathIsClosed(s, "renderPathIsClosed"),
      renderPathColinearCheck(s, "renderPathColinearCheck"),
      renderPathCopyBuffers(s, "renderPathCopyBuffers"),
      makeRenderPaint(s, "makeRenderPaint"),
      updatePaint(s, "updatePaint"),
      paintModulatedImage(s, "paintModulatedImage"),
      deleteRenderPaint(s, "deleteRenderPaint"),
      makeRenderer(s, "makeRenderer"),
      save(s, "save"),
      restore(s, "restore"),
      transform(s, "transform"),
      clipPath(s, "clipPath"),
      drawPath(s, "drawPath"),
      drawImage(s, "drawImage"),
      drawImageMesh(s, "drawImageMesh"),
      modulateOpacity(s, "modulateOpacity"),
      makeVertexRenderBuffer(s, "makeVertexRenderBuffer"),
      makeIndexRenderBuffer(s, "makeIndexRenderBuffer"),
      mapRenderBuffer(s, "mapRenderBuffer"),
      unmapRenderBuffer(s, "unmapRenderBuffer"),
      deleteRenderBuffer(s, "deleteRenderBuffer"),
      decodeRenderImage(s, "decodeRenderImage"),
      renderImageWidth(s, "renderImageWidth"),
      renderImageHeight(s, "renderImageHeight"),
      deleteRenderImage(s, "deleteRenderImage"),
      makeDashPathEffect(s, "makeDashPathEffect"),
      deleteDashPathEffect(s, "deleteDashPathEffect"),
      dashPathEffectSetOffset(s, "dashPathEffectSetOffset"),
      dashPathEffectSetOffsetIsPercentage(s, "dashPathEffectSetOffsetIsPercentage"),
      dashPathClearDashes(s, "dashPathClearDashes"),
      dashPathAddDash(s, "dashPathAddDash"),
      dashPathInvalidate(s, "dashPathInvalidate"),
      dashPathEffectGetPathLength(s, "dashPathEffectGetPathLength"),
      dashPathEffectPath(s, "dashPathEffectPath"),
      makeTrimPathEffect(s, "makeTrimPathEffect"),
      deleteTrimPathEffect(s, "deleteTrimPathEffect"),
      trimPathEffectSetStart(s, "trimPathEffectSetStart"),
      trimPathEffectSetEnd(s, "trimPathEffectSetEnd"),
      trimPathEffectSetOffset(s, "trimPathEffectSetOffset"),
      trimPathEffectSetMode(s, "trimPathEffectSetMode"),
      trimPathEffectInvalidate(s, "trimPathEffectInvalidate"),
      trimPathEffectPath(s, "trimPathEffectPath"),
      makePathMeasure(s, "makePathMeasure"),
      deletePathMeasure(s, "deletePathMeasure"),
      pathMeasureLength(s, "pathMeasureLength"),
      pathMeasureAtPercentage(s, "pathMeasureAtPercentage"),
      createHeadlessContext(s, "createHeadlessContext"),
      headlessContextFactory(s, "headlessContextFactory"),
      createHeadlessRenderer(s, "createHeadlessRenderer"),
      destroyHeadlessRenderer(s, "destroyHeadlessRenderer"),
      headlessMakeRenderer(s, "headlessMakeRenderer"),
      headlessClear(s, "headlessClear"),
      headlessFlush(s, "headlessFlush"),
      headlessReadPixels(s, "headlessReadPixels"),
      clear(s, "clear"),
      flush(s, "flush"),
      setOffscreenDisplayScale(s, "setOffscreenDisplayScale"),
      kavoFactory(s, "kavoFactory"),
      createTextureTarget(s, "kavoCreateTextureTarget"),
      destroyTextureTarget(s, "kavoDestroyTextureTarget"),
      renderTargetPixels(s, "kavoRenderTargetPixels"),
      renderTargetStride(s, "kavoRenderTargetStride"),
      renderTargetWidth(s, "kavoRenderTargetWidth"),
      renderTargetHeight(s, "kavoRenderTargetHeight"),
      textureUseDeferredSession(s, "kavoTextureUseDeferredSession"),
      contextDeferredSession(s, "kavoContextDeferredSession"),
      makeDeferredSession(s, "kavoMakeDeferredSession"),
      deleteDeferredSession(s, "kavoDeleteDeferredSession"),
      deferredThreadStats(s, "kavoDeferredThreadStats"),
      deferredCanAccept(s, "kavoDeferredCanAccept"),
      textureDeferredResume(s, "kavoTextureDeferredResume"),
      freeString(s, "freeString"),
      rendererBeginMask_(s, "rendererBeginMask"),
      rendererBeginMaskSource_(s, "rendererBeginMaskSource"),
      rendererEndMask_(s, "rendererEndMask"),
      rendererAcquireMaskHandle_(s, "rendererAcquireMaskHandle"),
      rendererReleaseMask_(s, "rendererReleaseMask") {}

RenderBindings& RenderBindings::instance() {
    static RenderBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

bool RenderBindings::hasLayerMask() const {
    // A library with only some of them would fail half-way through a mask.
    return rendererBeginMask_.available() && rendererBeginMaskSource_.available() &&
           rendererEndMask_.available() && rendererAcquireMaskHandle_.available() &&
           rendererReleaseMask_.available();
}

NativeHandle RenderBindings::beginMask(NativeHandle renderer, NativeHandle factory, uint64_t handle,
                                       uint8_t mode, float minX, float minY, float maxX, float maxY,
                                       float resolution) const {
    if (!hasLayerMask()) return nullptr;
    return rendererBeginMask_(renderer, factory, handle, mode, minX, minY, maxX, maxY, resolution);
}

NativeHandle RenderBindings::beginMaskSource(NativeHandle returnTo) const {
    return hasLayerMask() ? rendererBeginMaskSource_(returnTo) : nullptr;
}

void RenderBindings::endMask(NativeHandle returnTo) const {
    if (hasLayerMask()) rendererEndMask_(returnTo);
}

uint64_t RenderBindings::acquireMaskHandle() const {
    return hasLayerMask() ? rendererAcquireMaskHandle_() : 0;
}

void RenderBindings::releaseMask(uint64_t handle) const {
    if (hasLayerMask()) rendererReleaseMask_(handle);
}

}  // namespace kavo::native
