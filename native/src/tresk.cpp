#include "tresk.hpp"

#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

struct KavoTreskFactory : KavoFactory {
    KavoTreskFactory() : KavoFactory(Kind::tresk) {}
    ~KavoTreskFactory() override;
    KavoTreskFactory(const KavoTreskFactory&) = delete;
    KavoTreskFactory& operator=(const KavoTreskFactory&) = delete;

    struct Callbacks {
        KavoTreskDecodeImage decodeImage = nullptr;
        KavoTreskDeleteId deleteImage = nullptr;
        KavoTreskDrawPath drawPath = nullptr;
        KavoTreskDrawImage drawImage = nullptr;
        KavoTreskDrawMesh drawMesh = nullptr;
        KavoTreskUpdatePath updatePath = nullptr;
        KavoTreskClipPath clipPath = nullptr;
        KavoTreskRendererCall save = nullptr;
        KavoTreskRendererCall restore = nullptr;
        KavoTreskTransform transform = nullptr;
        KavoTreskUpdatePaint updatePaint = nullptr;
        KavoTreskUpdateIndices updateIndices = nullptr;
        KavoTreskUpdateVertices updateVertices = nullptr;
        KavoTreskDeleteId deletePath = nullptr;
        KavoTreskDeleteId deletePaint = nullptr;
        KavoTreskDeleteId deleteVertices = nullptr;
        KavoTreskDeleteId deleteIndices = nullptr;
        KavoTreskRendererCall deleteRenderer = nullptr;
    } callbacks;
    bool ready = false;
    uint64_t nextId = 1;
    // Run in order by the deletion pass: report, then free.
    struct Deletion {
        std::function<void()> report;
        std::function<void()> free;
    };
    std::vector<Deletion> scheduled;
    // Staging of path and paint records, reused.
    std::vector<float> points;
    std::vector<uint8_t> record;
};

namespace {

struct TreskRendererState {
    KavoTreskFactory* factory;
    float opacity = 1;
    std::vector<float> saved;
};

std::unordered_set<KavoTreskFactory*>& treskFactories() {
    static std::unordered_set<KavoTreskFactory*> live;
    return live;
}

std::unordered_map<KavoRenderer*, TreskRendererState>& treskRenderers() {
    static std::unordered_map<KavoRenderer*, TreskRendererState> live;
    return live;
}

// Renderers are only ever compared and passed back: one byte each is enough
// to give them distinct addresses.
struct TreskRendererToken {
    char unused = 0;
};

TreskRendererState* treskRendererOf(KavoRenderer* renderer) {
    auto it = treskRenderers().find(renderer);
    if (it == treskRenderers().end()) return nullptr;
    return treskFactories().count(it->second.factory) != 0 && it->second.factory->ready
               ? &it->second
               : nullptr;
}

KavoTreskFactory* liveTreskFactory(const KavoMirror& m) {
    if (!m.mirrored() || treskFactories().count(m.factory) == 0) return nullptr;
    return m.factory->ready ? m.factory : nullptr;
}

template <typename T>
void putLe(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the library only runs little-endian
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Sends the path when the application has not seen this version of it.
bool syncTreskPath(KavoTreskFactory& f, KavoRenderPath& path) {
    if (!path.mirror.mirrored() || path.mirror.factory != &f) return false;
    if (path.mirror.sent == path.mirror.version) return true;
    f.points.clear();
    for (const auto& p : path.data.points) {
        f.points.push_back(static_cast<float>(p.x));
        f.points.push_back(static_cast<float>(p.y));
    }
    f.callbacks.updatePath(path.mirror.id, f.points.data(), path.data.verbs.data(),
                           path.data.verbs.size(), static_cast<uint8_t>(path.fillRule));
    path.mirror.sent = path.mirror.version;
    return true;
}

// The whole paint as one record: every field, and the gradient or its removal.
bool syncTreskPaint(KavoTreskFactory& f, KavoRenderPaint& paint) {
    if (!paint.mirror.mirrored() || paint.mirror.factory != &f) return false;
    if (paint.mirror.sent == paint.mirror.version) return true;
    auto& r = f.record;
    r.clear();
    uint16_t flags = KAVO_TRESK_PAINT_STYLE | KAVO_TRESK_PAINT_COLOR | KAVO_TRESK_PAINT_THICKNESS |
                     KAVO_TRESK_PAINT_JOIN | KAVO_TRESK_PAINT_CAP | KAVO_TRESK_PAINT_BLEND;
    const auto* g = paint.gradient.get();
    if (g == nullptr) {
        flags |= KAVO_TRESK_PAINT_REMOVE_SHADER;
    } else {
        flags |= g->radial ? KAVO_TRESK_PAINT_RADIAL : KAVO_TRESK_PAINT_LINEAR;
    }
    putLe<uint16_t>(r, flags);
    putLe<uint8_t>(r, paint.stroke ? 0 : 1);
    putLe<uint32_t>(r, paint.color);
    putLe<float>(r, paint.thickness);
    putLe<uint8_t>(r, paint.join);
    putLe<uint8_t>(r, paint.cap);
    putLe<uint8_t>(r, paint.blendMode);
    if (g != nullptr) {
        for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) putLe<float>(r, v);
        putLe<uint32_t>(r, static_cast<uint32_t>(g->stops.size()));
        for (const auto& [position, color] : g->stops) {
            putLe<float>(r, position);
            putLe<uint32_t>(r, color);
        }
        if (g->radial) {
            for (float v : {g->sx, g->sy, g->radius}) putLe<float>(r, v);
        } else {
            for (float v : {g->sx, g->sy, g->ex, g->ey}) putLe<float>(r, v);
        }
    }
    f.callbacks.updatePaint(paint.mirror.id, r.data(), r.size());
    paint.mirror.sent = paint.mirror.version;
    return true;
}

uint64_t treskImageId(KavoTreskFactory& f, const KavoRenderImage* image) {
    if (image == nullptr || image->mirror.factory != &f) return 0;
    return image->mirror.id;
}

template <typename T>
bool scheduleTreskDelete(T* object, KavoTreskDeleteId KavoTreskFactory::Callbacks::*report) {
    if (object == nullptr) return false;
    KavoTreskFactory* f = liveTreskFactory(object->mirror);
    if (f == nullptr) {
        if (!object->mirror.mirrored()) return false;
        delete object;
        return true;
    }
    const uint64_t id = object->mirror.id;
    f->scheduled.push_back({[f, id, report] { (f->callbacks.*report)(id); },
                            [object] { delete object; }});
    return true;
}

}  // namespace

// Whatever is still scheduled is freed without being reported: nobody listens.
KavoTreskFactory::~KavoTreskFactory() {
    treskFactories().erase(this);
    for (auto& d : scheduled) d.free();
}

namespace kavo::native::tresk {

KavoTreskFactory* factoryOf(KavoFactory* factory) {
    if (factory == nullptr || factory->kind != KavoFactory::Kind::tresk) return nullptr;
    auto* f = static_cast<KavoTreskFactory*>(factory);
    return treskFactories().count(f) != 0 && f->ready ? f : nullptr;
}

void adopt(KavoFactory* factory, KavoMirror& mirror) {
    KavoTreskFactory* f = factoryOf(factory);
    if (f == nullptr) return;
    mirror.factory = f;
    mirror.id = f->nextId++;
}

bool scheduleDelete(KavoRenderPath* path) {
    return scheduleTreskDelete(path, &KavoTreskFactory::Callbacks::deletePath);
}

bool scheduleDelete(KavoRenderPaint* paint) {
    return scheduleTreskDelete(paint, &KavoTreskFactory::Callbacks::deletePaint);
}

bool scheduleDelete(KavoRenderBuffer* buffer) {
    if (buffer == nullptr) return false;
    return scheduleTreskDelete(buffer, buffer->isIndex
                                           ? &KavoTreskFactory::Callbacks::deleteIndices
                                           : &KavoTreskFactory::Callbacks::deleteVertices);
}

bool scheduleDelete(KavoRenderImage* image) {
    return scheduleTreskDelete(image, &KavoTreskFactory::Callbacks::deleteImage);
}

void buffersChanged(KavoRenderBuffer* buffer) {
    if (buffer == nullptr) return;
    KavoTreskFactory* f = liveTreskFactory(buffer->mirror);
    if (f == nullptr) return;
    if (buffer->isIndex) {
        f->callbacks.updateIndices(buffer->mirror.id, buffer->indices.data(),
                                   buffer->indices.size());
    } else {
        f->callbacks.updateVertices(buffer->mirror.id, buffer->vertices.data(),
                                    buffer->vertices.size() / 2);
    }
    buffer->mirror.sent = buffer->mirror.version;
}

KavoRenderImage* decodeEmbeddedImage(KavoTreskFactory* f, const uint8_t* bytes,
                                     std::size_t length) {
    auto* image = new KavoRenderImage;
    image->mirror.factory = f;
    image->mirror.id = f->nextId++;
    f->callbacks.decodeImage(image, image->mirror.id, bytes, length);
    return image;
}

bool isFallbackRenderer(KavoRenderer* renderer) {
    return treskRenderers().count(renderer) != 0;
}

bool save(KavoRenderer* renderer) {
    if (!isFallbackRenderer(renderer)) return false;
    if (TreskRendererState* s = treskRendererOf(renderer)) {
        s->saved.push_back(s->opacity);
        s->factory->callbacks.save(renderer);
    }
    return true;
}

bool restore(KavoRenderer* renderer) {
    if (!isFallbackRenderer(renderer)) return false;
    if (TreskRendererState* s = treskRendererOf(renderer)) {
        if (!s->saved.empty()) {
            s->opacity = s->saved.back();
            s->saved.pop_back();
        }
        s->factory->callbacks.restore(renderer);
    }
    return true;
}

bool transform(KavoRenderer* renderer, const engine::Matrix& m) {
    if (!isFallbackRenderer(renderer)) return false;
    if (TreskRendererState* s = treskRendererOf(renderer)) {
        s->factory->callbacks.transform(renderer, static_cast<float>(m.xx),
                                        static_cast<float>(m.xy), static_cast<float>(m.yx),
                                        static_cast<float>(m.yy), static_cast<float>(m.tx),
                                        static_cast<float>(m.ty));
    }
    return true;
}

bool clipPath(KavoRenderer* renderer, KavoRenderPath* path) {
    if (!isFallbackRenderer(renderer)) return false;
    TreskRendererState* s = treskRendererOf(renderer);
    if (s != nullptr && path != nullptr && syncTreskPath(*s->factory, *path)) {
        s->factory->callbacks.clipPath(renderer, path->mirror.id);
    }
    return true;
}

bool drawPath(KavoRenderer* renderer, KavoRenderPath* path, KavoRenderPaint* paint) {
    if (!isFallbackRenderer(renderer)) return false;
    TreskRendererState* s = treskRendererOf(renderer);
    if (s == nullptr || path == nullptr || paint == nullptr) return true;
    if (syncTreskPath(*s->factory, *path) && syncTreskPaint(*s->factory, *paint)) {
        s->factory->callbacks.drawPath(renderer, path->mirror.id, paint->mirror.id, s->opacity);
    }
    return true;
}

bool drawImage(KavoRenderer* renderer, KavoRenderImage* image, uint8_t sampler, uint8_t blend,
               float opacity) {
    if (!isFallbackRenderer(renderer)) return false;
    TreskRendererState* s = treskRendererOf(renderer);
    if (s == nullptr) return true;
    if (const uint64_t id = treskImageId(*s->factory, image)) {
        s->factory->callbacks.drawImage(renderer, id, sampler, blend, opacity * s->opacity);
    }
    return true;
}

bool drawImageMesh(KavoRenderer* renderer, KavoRenderImage* image, KavoRenderBuffer* vertices,
                   KavoRenderBuffer* uvs, KavoRenderBuffer* indices, uint32_t vertexCount,
                   uint32_t indexCount, uint8_t sampler, uint8_t blend, float opacity) {
    if (!isFallbackRenderer(renderer)) return false;
    TreskRendererState* s = treskRendererOf(renderer);
    if (s == nullptr || vertices == nullptr || uvs == nullptr || indices == nullptr) return true;
    KavoTreskFactory& f = *s->factory;
    const uint64_t id = treskImageId(f, image);
    auto mine = [&f](const KavoRenderBuffer* b) { return b->mirror.factory == &f; };
    if (id == 0 || !mine(vertices) || !mine(uvs) || !mine(indices)) return true;
    f.callbacks.drawMesh(renderer, id, vertices->mirror.id, uvs->mirror.id, indices->mirror.id,
                         vertexCount, indexCount, sampler, blend, opacity * s->opacity);
    return true;
}

bool modulateOpacity(KavoRenderer* renderer, float opacity) {
    if (!isFallbackRenderer(renderer)) return false;
    if (TreskRendererState* s = treskRendererOf(renderer)) s->opacity *= opacity;
    return true;
}

}  // namespace kavo::native::tresk

extern "C" {

KavoTreskFactory* makeTreskFactory(void) {
    auto* f = new KavoTreskFactory;
    treskFactories().insert(f);
    return f;
}

void deleteTreskFactory(KavoTreskFactory* factory) {
    if (factory == nullptr || treskFactories().count(factory) == 0) return;
    factory->ready = false;
    delete factory;
}

void initFactoryCallbacks(KavoTreskFactory* factory, KavoTreskDecodeImage decodeImage,
                          KavoTreskDeleteId deleteImage, KavoTreskDrawPath drawPath,
                          KavoTreskDrawImage drawImage, KavoTreskDrawMesh drawMesh,
                          KavoTreskUpdatePath updatePath, KavoTreskClipPath clipPath,
                          KavoTreskRendererCall save, KavoTreskRendererCall restore,
                          KavoTreskTransform transform, KavoTreskUpdatePaint updatePaint,
                          KavoTreskUpdateIndices updateIndexBuffer,
                          KavoTreskUpdateVertices updateVertexBuffer, KavoTreskDeleteId deletePath,
                          KavoTreskDeleteId deletePaint, KavoTreskDeleteId deleteVertices,
                          KavoTreskDeleteId deleteIndices, KavoTreskRendererCall deleteRenderer) {
    if (factory == nullptr || treskFactories().count(factory) == 0) return;
    KavoTreskFactory::Callbacks c{decodeImage,  deleteImage,       drawPath,           drawImage,
                                  drawMesh,     updatePath,        clipPath,           save,
                                  restore,      transform,         updatePaint,        updateIndexBuffer,
                                  updateVertexBuffer, deletePath,   deletePaint,        deleteVertices,
                                  deleteIndices, deleteRenderer};
    // A factory without every callback would call through null: it stays unready.
    const void* all[] = {
        reinterpret_cast<const void*>(c.decodeImage),    reinterpret_cast<const void*>(c.deleteImage),
        reinterpret_cast<const void*>(c.drawPath),       reinterpret_cast<const void*>(c.drawImage),
        reinterpret_cast<const void*>(c.drawMesh),       reinterpret_cast<const void*>(c.updatePath),
        reinterpret_cast<const void*>(c.clipPath),       reinterpret_cast<const void*>(c.save),
        reinterpret_cast<const void*>(c.restore),        reinterpret_cast<const void*>(c.transform),
        reinterpret_cast<const void*>(c.updatePaint),    reinterpret_cast<const void*>(c.updateIndices),
        reinterpret_cast<const void*>(c.updateVertices), reinterpret_cast<const void*>(c.deletePath),
        reinterpret_cast<const void*>(c.deletePaint),    reinterpret_cast<const void*>(c.deleteVertices),
        reinterpret_cast<const void*>(c.deleteIndices),  reinterpret_cast<const void*>(c.deleteRenderer)};
    for (const void* p : all) {
        if (p == nullptr) return;
    }
    factory->callbacks = c;
    factory->ready = true;
}

void* processScheduledDeletions(KavoTreskFactory* factory) {
    if (factory == nullptr || treskFactories().count(factory) == 0 || !factory->ready) {
        return nullptr;
    }
    // Reports may schedule more (a callback deleting through the library):
    // those wait for the next pass.
    auto pass = std::move(factory->scheduled);
    factory->scheduled.clear();
    for (auto& d : pass) {
        d.report();
        d.free();
    }
    return nullptr;
}

KavoRenderImage* makeTreskRenderImage(KavoTreskFactory* factory) {
    if (kavo::native::tresk::factoryOf(factory) == nullptr) return nullptr;
    auto* image = new KavoRenderImage;
    image->mirror.factory = factory;
    image->mirror.id = factory->nextId++;
    return image;
}

uint64_t treskRenderImageId(KavoRenderImage* image) {
    return image == nullptr ? 0 : image->mirror.id;
}

void renderImageSetSize(KavoRenderImage* image, uint32_t width, uint32_t height) {
    if (image == nullptr || image->surface != nullptr) return;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
}

KavoRenderer* makeTreskRenderer(KavoTreskFactory* factory) {
    if (kavo::native::tresk::factoryOf(factory) == nullptr) return nullptr;
    auto* renderer = reinterpret_cast<KavoRenderer*>(new TreskRendererToken);
    treskRenderers().emplace(renderer, TreskRendererState{factory, 1, {}});
    return renderer;
}

void deleteTreskRenderer(KavoRenderer* renderer) {
    auto it = treskRenderers().find(renderer);
    if (it == treskRenderers().end() || it->second.factory == nullptr) return;
    KavoTreskFactory* f = it->second.factory;
    auto* token = reinterpret_cast<TreskRendererToken*>(renderer);
    auto release = [renderer, token] {
        treskRenderers().erase(renderer);
        delete token;
    };
    if (treskFactories().count(f) == 0 || !f->ready) {
        release();
        return;
    }
    // The address stays taken, and calls with it ignored, until the
    // application has heard of the deletion.
    it->second.factory = nullptr;
    f->scheduled.push_back({[f, renderer] { f->callbacks.deleteRenderer(renderer); }, release});
}

}  // extern "C"
