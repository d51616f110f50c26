// The canvas-fallback factory: objects made through it are mirrored to the
// application, and its renderers replay every call through the callbacks.
#pragma once

#include "objects.hpp"

namespace kavo::native::tresk {

// The live fallback factory behind a factory handle, or null.
KavoTreskFactory* factoryOf(KavoFactory* factory);
// Gives a new object an id when its factory is a fallback factory.
void adopt(KavoFactory* factory, KavoMirror& mirror);

// Deletions: reported and freed in the next deletion pass; false when the
// object is not mirrored (the caller frees it at once).
bool scheduleDelete(KavoRenderPath* path);
bool scheduleDelete(KavoRenderPaint* paint);
bool scheduleDelete(KavoRenderBuffer* buffer);
bool scheduleDelete(KavoRenderImage* image);

// A mirrored buffer's contents are final: the application gets them now.
void buffersChanged(KavoRenderBuffer* buffer);
// An embedded image of a file, to be decoded by the application.
KavoRenderImage* decodeEmbeddedImage(KavoTreskFactory* factory, const uint8_t* bytes,
                                     std::size_t length);

// True when the renderer is a fallback renderer; the call then went to the
// application.
bool save(KavoRenderer* renderer);
bool restore(KavoRenderer* renderer);
bool transform(KavoRenderer* renderer, const engine::Matrix& m);
bool clipPath(KavoRenderer* renderer, KavoRenderPath* path);
bool drawPath(KavoRenderer* renderer, KavoRenderPath* path, KavoRenderPaint* paint);
bool drawImage(KavoRenderer* renderer, KavoRenderImage* image, uint8_t sampler, uint8_t blend,
               float opacity);
bool drawImageMesh(KavoRenderer* renderer, KavoRenderImage* image, KavoRenderBuffer* vertices,
                   KavoRenderBuffer* uvs, KavoRenderBuffer* indices, uint32_t vertexCount,
                   uint32_t indexCount, uint8_t sampler, uint8_t blend, float opacity);
bool modulateOpacity(KavoRenderer* renderer, float opacity);
bool isFallbackRenderer(KavoRenderer* renderer);

}  // namespace kavo::native::tresk
