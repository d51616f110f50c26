// The C exports: argument conversion only; the work is in the engines.
#include <cairo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "renderer.hpp"
#include "tresk.hpp"

namespace e = kavo::native::engine;

namespace {

e::Matrix mat(float xx, float xy, float yx, float yy, float tx, float ty) {
    return {xx, xy, yx, yy, tx, ty};
}

std::span<const uint8_t> scratch(const uint8_t* buffer) {
    if (buffer == nullptr) return {};
    return {buffer, KAVO_SCRATCH_BUFFER_SIZE};
}

KavoRenderPath* wrap(e::PathData data) {
    auto* p = new KavoRenderPath;
    p->data = std::move(data);
    return p;
}

KavoFactory& globalFactory() {
    static KavoFactory factory(KavoFactory::Kind::global);
    return factory;
}

// The render context's own session lives as long as the process.
KavoDeferredSession& contextSession() {
    static KavoDeferredSession session;
    return session;
}

std::atomic<uint64_t> nextMaskHandle{1};

}  // namespace

extern "C" {

KavoFactory* kavoFactory(void) {
    return &globalFactory();
}

// One headless context serves the process; it is never freed.
KavoHeadlessContext* createHeadlessContext(bool) {
    static KavoHeadlessContext context;
    return &context;
}

KavoFactory* headlessContextFactory(KavoHeadlessContext* context) {
    return context == nullptr ? nullptr : &context->factory;
}

KavoRenderTarget* createHeadlessRenderer(KavoHeadlessContext* context, uint32_t width,
                                         uint32_t height) {
    if (context == nullptr) return nullptr;
    return kavoCreateTextureTarget(width, height);
}

void destroyHeadlessRenderer(KavoRenderTarget* target) {
    delete target;
}

KavoRenderer* headlessMakeRenderer(KavoRenderTarget* target) {
    return e::targetRenderer(target);
}

bool headlessClear(KavoRenderTarget* target, bool doClear, uint32_t color) {
    return e::clearTarget(target, doClear, color);
}

bool headlessFlush(KavoRenderTarget* target, float) {
    return e::flushTarget(target);
}

bool headlessReadPixels(KavoRenderTarget* target, uint8_t* rgba) {
    return e::readPixels(target, rgba);
}

void setOffscreenDisplayScale(float) {}

KavoRenderTarget* kavoCreateTextureTarget(uint32_t width, uint32_t height) {
    // Cairo's limit; larger sizes would make an error surface.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    auto* t = new KavoRenderTarget(static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(t->surface) != CAIRO_STATUS_SUCCESS) {
        delete t;
        return nullptr;
    }
    return t;
}

void kavoDestroyTextureTarget(KavoRenderTarget* target) {
    delete target;
}

const uint8_t* kavoRenderTargetPixels(KavoRenderTarget* target) {
    if (target == nullptr) return nullptr;
    cairo_surface_flush(target->surface);
    return cairo_image_surface_get_data(target->surface);
}

int32_t kavoRenderTargetStride(KavoRenderTarget* target) {
    return target == nullptr ? 0 : cairo_image_surface_get_stride(target->surface);
}

int32_t kavoRenderTargetWidth(KavoRenderTarget* target) {
    return target == nullptr ? 0 : target->width;
}

int32_t kavoRenderTargetHeight(KavoRenderTarget* target) {
    return target == nullptr ? 0 : target->height;
}

bool clear(KavoRenderTarget* target, bool doClear, uint32_t color) {
    return e::clearTarget(target, doClear, color);
}

bool flush(KavoRenderTarget* target, float) {
    return e::flushTarget(target);
}

KavoRenderer* makeRenderer(KavoRenderTarget* target) {
    return e::targetRenderer(target);
}

void kavoTextureUseDeferredSession(KavoRenderTarget* target, KavoDeferredSession* session) {
    KavoDeferredSession::bind(target, session);
}

KavoDeferredSession* kavoContextDeferredSession(KavoFactory* factory) {
    if (factory == nullptr) return nullptr;
    KavoDeferredSession& context = contextSession();
    context.boundContext = factory;
    return &context;
}

KavoDeferredSession* kavoMakeDeferredSession(void* gpuScriptingContext) {
    if (gpuScriptingContext == nullptr) return nullptr;
    return new KavoDeferredSession;
}

void kavoDeleteDeferredSession(KavoDeferredSession* session) {
    if (session != nullptr && session != &contextSession()) delete session;
}

void kavoDeferredThreadStats(KavoDeferredSession* session, uint64_t* uiMicros,
                             uint64_t* renderMicros, uint32_t* frameCount, uint64_t* otherCounter) {
    if (uiMicros != nullptr) *uiMicros = 0;
    if (renderMicros != nullptr) *renderMicros = session == nullptr ? 0 : session->renderMicros;
    if (frameCount != nullptr) *frameCount = session == nullptr ? 0 : session->frameCount;
    if (otherCounter != nullptr) *otherCounter = 0;
    if (session != nullptr) {
        session->frameCount = 0;
        session->renderMicros = 0;
    }
}

void kavoDeferredSessionBindRenderContext(KavoDeferredSession* session, KavoFactory* factory) {
    if (session != nullptr) session->boundContext = factory;
}

void kavoDeferredFlushDestroysAll(void) {}

int32_t kavoDeferredCanAccept(KavoDeferredSession* session) {
    return session != nullptr ? 1 : 0;
}

void kavoTextureDeferredResume(KavoRenderTarget*) {}

void freeString(const char* text) {
    std::free(const_cast<char*>(text));
}

KavoRenderPath* makeEmptyRenderPath(KavoFactory* factory) {
    auto* p = new KavoRenderPath;
    kavo::native::tresk::adopt(factory, p->mirror);
    return p;
}

void appendCommands(const uint8_t* buffer, uint32_t count) {
    e::stageCommands(scratch(buffer), count);
}

KavoRenderPath* makeRenderPath(KavoFactory* factory) {
    auto* p = new KavoRenderPath;
    e::takeStaged(p->data);
    kavo::native::tresk::adopt(factory, p->mirror);
    return p;
}

KavoRenderPath* appendRenderPath(KavoRenderPath* path) {
    if (path == nullptr) {
        e::clearStaged();
        return nullptr;
    }
    e::takeStaged(path->data);
    path->mirror.touch();
    return path;
}

KavoRenderPath* renderPathSetFillRule(KavoRenderPath* path, uint8_t fillRule) {
    if (e::setFillRule(path, fillRule)) path->mirror.touch();
    return path;
}

KavoRenderPath* rewindRenderPath(KavoRenderPath* path) {
    if (path != nullptr) {
        path->data.clear();
        path->mirror.touch();
    }
    return path;
}

void deleteRenderPath(KavoRenderPath* path) {
    if (kavo::native::tresk::scheduleDelete(path)) return;
    delete path;
}

void addPath(KavoRenderPath* target, KavoRenderPath* source, float xx, float xy, float yx, float yy,
             float tx, float ty) {
    e::addPath(target, source, mat(xx, xy, yx, yy, tx, ty), false);
    if (target != nullptr) target->mirror.touch();
}

void addPathBackwards(KavoFactory*, KavoRenderPath* target, KavoRenderPath* source, float xx,
                      float xy, float yx, float yy, float tx, float ty) {
    e::addPath(target, source, mat(xx, xy, yx, yy, tx, ty), true);
    if (target != nullptr) target->mirror.touch();
}

void addRawPathWithTransformClockwise(KavoRenderPath* target, void* rawPath, float xx, float xy,
                                      float yx, float yy, float tx, float ty) {
    e::addPathClockwise(target, static_cast<const KavoRenderPath*>(rawPath),
                        mat(xx, xy, yx, yy, tx, ty));
    if (target != nullptr) target->mirror.touch();
}

static void writeBounds(const e::Bounds& b, float* out) {
    if (out == nullptr) return;
    KavoBoundsOut r{static_cast<float>(b.minX), static_cast<float>(b.minY),
                    static_cast<float>(b.maxX), static_cast<float>(b.maxY)};
    std::memcpy(out, &r, sizeof r);
}

void renderPathBounds(KavoFactory*, KavoRenderPath* path, float xx, float xy, float yx, float yy,
                      float tx, float ty, float* out) {
    writeBounds(e::pathBounds(path, mat(xx, xy, yx, yy, tx, ty), false), out);
}

void renderPathPreciseBounds(KavoFactory*, KavoRenderPath* path, float xx, float xy, float yx,
                             float yy, float tx, float ty, float* out) {
    writeBounds(e::pathBounds(path, mat(xx, xy, yx, yy, tx, ty), true), out);
}

float renderPathPreciseLength(KavoFactory*, KavoRenderPath* path, float xx, float xy, float yx,
                              float yy, float tx, float ty) {
    return static_cast<float>(e::pathLength(path, mat(xx, xy, yx, yy, tx, ty)));
}

bool renderPathHitTest(KavoFactory*, KavoRenderPath* path, float x, float y, float radius, float xx,
                       float xy, float yx, float yy, float tx, float ty) {
    return e::pathHitTest(path, {x, y}, radius, mat(xx, xy, yx, yy, tx, ty));
}

bool renderPathIsClockwise(KavoFactory*, KavoRenderPath* path, float determinant) {
    return e::pathIsClockwise(path, determinant);
}

bool renderPathHasBounds(KavoFactory*, KavoRenderPath* path) {
    return e::pathHasBounds(path);
}

bool renderPathIsClosed(KavoFactory*, KavoRenderPath* path) {
    return e::pathIsClosed(path);
}

bool renderPathColinearCheck(KavoFactory*, KavoRenderPath* path, float* out) {
    float s[4];
    if (out == nullptr || !e::pathColinear(path, s)) return false;
    KavoSegmentOut segment{s[0], s[1], s[2], s[3]};
    std::memcpy(out, &segment, sizeof segment);
    return true;
}

int32_t renderPathCopyBuffers(KavoFactory*, KavoRenderPath* path, uint8_t* verbs,
                              uint32_t verbCapacity, float* points, uint32_t pointCapacity) {
    return e::copyPath(path, verbs, verbCapacity, points, pointCapacity);
}

KavoRenderPaint* makeRenderPaint(KavoFactory* factory) {
    auto* paint = new KavoRenderPaint;
    kavo::native::tresk::adopt(factory, paint->mirror);
    return paint;
}

void updatePaint(KavoFactory*, KavoRenderPaint* paint, uint16_t flags, const uint8_t* buffer,
                 uint16_t count) {
    if (paint == nullptr) return;
    e::updatePaint(*paint, flags, scratch(buffer), count);
    paint->mirror.touch();
}

void paintModulatedImage(KavoRenderPaint* paint, KavoRenderImage* image, uint8_t samplerKey,
                         float xx, float xy, float yx, float yy, float tx, float ty) {
    if (paint == nullptr) return;
    paint->setImage(image);
    paint->imageSampler = samplerKey;
    paint->imageTransform = mat(xx, xy, yx, yy, tx, ty);
    paint->mirror.touch();
}

void deleteRenderPaint(KavoRenderPaint* paint) {
    if (kavo::native::tresk::scheduleDelete(paint)) return;
    delete paint;
}

void save(KavoRenderer* renderer) {
    if (kavo::native::tresk::save(renderer)) return;
    if (renderer != nullptr) renderer->save();
}

void restore(KavoRenderer* renderer) {
    if (kavo::native::tresk::restore(renderer)) return;
    if (renderer != nullptr) renderer->restore();
}

void transform(KavoRenderer* renderer, float xx, float xy, float yx, float yy, float tx, float ty) {
    if (kavo::native::tresk::transform(renderer, mat(xx, xy, yx, yy, tx, ty))) return;
    if (renderer != nullptr) renderer->transform(mat(xx, xy, yx, yy, tx, ty));
}

void clipPath(KavoRenderer* renderer, KavoRenderPath* path) {
    if (kavo::native::tresk::clipPath(renderer, path)) return;
    if (renderer != nullptr) renderer->clipPath(path);
}

void drawPath(KavoRenderer* renderer, KavoRenderPath* path, KavoRenderPaint* paint) {
    if (kavo::native::tresk::drawPath(renderer, path, paint)) return;
    if (renderer != nullptr) renderer->drawPath(path, paint);
}

void drawImage(KavoRenderer* renderer, KavoRenderImage* image, uint8_t samplerKey,
               uint8_t blendMode, float opacity, float) {
    if (kavo::native::tresk::drawImage(renderer, image, samplerKey, blendMode, opacity)) return;
    // An image of the canvas fallback has no pixels here.
    if (image != nullptr && image->surface == nullptr) return;
    if (renderer != nullptr) renderer->drawImage(image, samplerKey, blendMode, opacity);
}

void drawImageMesh(KavoRenderer* renderer, KavoRenderImage* image, KavoRenderBuffer* vertices,
                   KavoRenderBuffer* uvs, KavoRenderBuffer* indices, uint32_t vertexCount,
                   uint32_t indexCount, uint8_t samplerKey, uint8_t blendMode, float opacity,
                   float) {
    if (kavo::native::tresk::drawImageMesh(renderer, image, vertices, uvs, indices, vertexCount,
                                           indexCount, samplerKey, blendMode, opacity)) {
        return;
    }
    if (image != nullptr && image->surface == nullptr) return;
    if (renderer != nullptr) {
        renderer->drawImageMesh(image, vertices, uvs, indices, vertexCount, indexCount, samplerKey,
                                blendMode, opacity);
    }
}

void modulateOpacity(KavoRenderer* renderer, float opacity) {
    if (kavo::native::tresk::modulateOpacity(renderer, opacity)) return;
    if (renderer != nullptr) renderer->modulateOpacity(opacity);
}

KavoRenderer* rendererBeginMask(KavoRenderer* renderer, KavoFactory*, uint64_t, uint8_t maskMode,
                                float minX, float minY, float maxX, float maxY, float resolution) {
    // The canvas fallback emulates masks on the application side.
    if (renderer == nullptr || maskMode > 3 || kavo::native::tresk::isFallbackRenderer(renderer)) {
        return nullptr;
    }
    return renderer->beginMask(maskMode, minX, minY, maxX, maxY, resolution);
}

KavoRenderer* rendererBeginMaskSource(KavoRenderer* returnTo) {
    if (returnTo == nullptr || kavo::native::tresk::isFallbackRenderer(returnTo)) return nullptr;
    return returnTo->beginMaskSource();
}

void rendererEndMask(KavoRenderer* returnTo) {
    if (returnTo != nullptr && !kavo::native::tresk::isFallbackRenderer(returnTo)) {
        returnTo->endMask();
    }
}

uint64_t rendererAcquireMaskHandle(void) {
    return nextMaskHandle++;
}

// Masks are drawn afresh every frame; a handle holds nothing to release.
void rendererReleaseMask(uint64_t) {}

KavoRenderBuffer* makeVertexRenderBuffer(KavoFactory* factory, uint32_t count) {
    if (count == 0 || count > (1u << 24)) return nullptr;
    auto* b = new KavoRenderBuffer;
    b->count = count;
    b->vertices.assign(static_cast<std::size_t>(count) * 2, 0.0f);
    kavo::native::tresk::adopt(factory, b->mirror);
    return b;
}

KavoRenderBuffer* makeIndexRenderBuffer(KavoFactory* factory, uint32_t count) {
    if (count == 0 || count > (1u << 24)) return nullptr;
    auto* b = new KavoRenderBuffer;
    b->isIndex = true;
    b->count = count;
    b->indices.assign(count, 0);
    kavo::native::tresk::adopt(factory, b->mirror);
    return b;
}

void* mapRenderBuffer(KavoRenderBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    return buffer->isIndex ? static_cast<void*>(buffer->indices.data())
                           : static_cast<void*>(buffer->vertices.data());
}

void unmapRenderBuffer(KavoRenderBuffer* buffer) {
    kavo::native::tresk::buffersChanged(buffer);
}

void deleteRenderBuffer(KavoRenderBuffer* buffer) {
    if (kavo::native::tresk::scheduleDelete(buffer)) return;
    delete buffer;
}

KavoRenderImage* decodeRenderImage(KavoFactory* factory, const uint8_t* bytes, uint64_t length) {
    if (bytes == nullptr) return nullptr;
    // Through the canvas fallback the application decodes, as it does for a
    // file's embedded images.
    if (KavoTreskFactory* tresk = kavo::native::tresk::factoryOf(factory)) {
        return kavo::native::tresk::decodeEmbeddedImage(tresk, bytes,
                                                        static_cast<std::size_t>(length));
    }
    return e::decodeImage({bytes, static_cast<std::size_t>(length)});
}

int32_t renderImageWidth(KavoRenderImage* image) {
    return image == nullptr ? 0 : image->width;
}

int32_t renderImageHeight(KavoRenderImage* image) {
    return image == nullptr ? 0 : image->height;
}

void deleteRenderImage(KavoRenderImage* image) {
    if (kavo::native::tresk::scheduleDelete(image)) return;
    delete image;
}

KavoDashPathEffect* makeDashPathEffect(void) {
    return new KavoDashPathEffect;
}

void deleteDashPathEffect(KavoDashPathEffect* effect) {
    delete effect;
}

void dashPathEffectSetOffset(KavoDashPathEffect* effect, float offset) {
    if (effect != nullptr) effect->effect.offset = offset;
}

void dashPathEffectSetOffsetIsPercentage(KavoDashPathEffect* effect, bool isPercentage) {
    if (effect != nullptr) effect->effect.offsetIsPercentage = isPercentage;
}

void dashPathClearDashes(KavoDashPathEffect* effect) {
    if (effect != nullptr) effect->effect.dashes.clear();
}

void dashPathAddDash(KavoDashPathEffect* effect, float length, bool isPercentage) {
    if (effect != nullptr) effect->effect.dashes.push_back({length, isPercentage});
}

// Results are computed on every request; there is no cache to drop.
void dashPathInvalidate(KavoDashPathEffect*) {}

float dashPathEffectGetPathLength(KavoDashPathEffect* effect) {
    return effect == nullptr ? 0 : effect->effect.pathLength;
}

KavoRenderPath* dashPathEffectPath(KavoFactory*, KavoDashPathEffect* effect, KavoRenderPath* path) {
    if (effect == nullptr) return nullptr;
    return wrap(path == nullptr ? e::PathData{} : e::dashPath(effect->effect, path->data));
}

KavoTrimPathEffect* makeTrimPathEffect(void) {
    return new KavoTrimPathEffect;
}

void deleteTrimPathEffect(KavoTrimPathEffect* effect) {
    delete effect;
}

void trimPathEffectSetStart(KavoTrimPathEffect* effect, float start) {
    if (effect != nullptr) effect->effect.start = start;
}

void trimPathEffectSetEnd(KavoTrimPathEffect* effect, float end) {
    if (effect != nullptr) effect->effect.end = end;
}

void trimPathEffectSetOffset(KavoTrimPathEffect* effect, float offset) {
    if (effect != nullptr) effect->effect.offset = offset;
}

void trimPathEffectSetMode(KavoTrimPathEffect* effect, uint8_t mode) {
    if (effect != nullptr) effect->effect.mode = mode <= 2 ? mode : 0;
}

void trimPathEffectInvalidate(KavoTrimPathEffect*) {}

KavoRenderPath* trimPathEffectPath(KavoFactory*, KavoTrimPathEffect* effect, KavoRenderPath* path,
                                   uint8_t paintKind) {
    if (effect == nullptr) return nullptr;
    return wrap(path == nullptr ? e::PathData{}
                                : e::trimPath(effect->effect, path->data, paintKind));
}

KavoPathMeasure* makePathMeasure(KavoFactory*, KavoRenderPath* path, float tolerance) {
    auto* m = new KavoPathMeasure;
    if (path != nullptr) m->contours = e::measureContours(path->data, tolerance);
    for (const auto& c : m->contours) m->length += c.length();
    return m;
}

void deletePathMeasure(KavoPathMeasure* measure) {
    delete measure;
}

float pathMeasureLength(KavoPathMeasure* measure) {
    return measure == nullptr ? 0 : static_cast<float>(measure->length);
}

void pathMeasureAtPercentage(KavoPathMeasure* measure, float t, float* out) {
    if (measure == nullptr || out == nullptr) return;
    float v[5];
    measure->at(t, v);
    KavoPathMeasureOut r{v[0], v[1], v[2], v[3], v[4]};
    std::memcpy(out, &r, sizeof r);
}

}  // extern "C"
