// The native objects behind the opaque handles of the C interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// An object of the canvas-fallback factory: its id there, and which version
// of it the application has last been sent (objects start unsent).
struct KavoMirror {
    struct KavoTreskFactory* factory = nullptr;
    uint64_t id = 0;
    uint64_t version = 1;
    uint64_t sent = 0;
    bool mirrored() const { return factory != nullptr; }
    void touch() { ++version; }
};

// The handle types of the C interface are these objects.
struct KavoFactory {
    enum class Kind { global, headless, deferred, tresk };
    explicit KavoFactory(Kind k) : kind(k) {}
    virtual ~KavoFactory() = default;
    Kind kind;
};

struct KavoRenderPath {
    kavo::native::engine::PathData data;
    kavo::native::engine::FillRule fillRule = kavo::native::engine::FillRule::nonZero;
    KavoMirror mirror;
};

struct KavoRenderImage {
    explicit KavoRenderImage(cairo_surface_t* s);
    // An image of the canvas fallback: no pixels here, the size as reported.
    KavoRenderImage() : surface(nullptr), width(0), height(0) {}
    ~KavoRenderImage();
    KavoRenderImage(const KavoRenderImage&) = delete;
    KavoRenderImage& operator=(const KavoRenderImage&) = delete;
    cairo_surface_t* surface;
    int width;
    int height;
    KavoMirror mirror;
};

struct KavoRenderBuffer {
    bool isIndex = false;
    uint32_t count = 0;
    std::vector<float> vertices;    // count * 2 floats
    std::vector<uint16_t> indices;  // count indices
    KavoMirror mirror;
};

struct KavoRenderPaint {
    KavoRenderPaint() = default;
    ~KavoRenderPaint();
    KavoRenderPaint(const KavoRenderPaint&) = delete;
    KavoRenderPaint& operator=(const KavoRenderPaint&) = delete;

    // Holds a reference to the image's pixels, so a paint outlives a disposed
    // image safely; null removes the image.
    void setImage(const KavoRenderImage* image);

    bool stroke = false;
    uint32_t color = 0xFF000000;
    float thickness = 1;
    uint8_t join = 0;
    uint8_t cap = 0;
    uint8_t blendMode = 3;
    uint8_t strokePosition = 1;
    float feather = 0;
    float additiveness = 0;

    struct Gradient {
        bool radial = false;
        std::vector<std::pair<float, uint32_t>> stops;
        float sx = 0, sy = 0, ex = 0, ey = 0, radius = 0;
    };
    std::unique_ptr<Gradient> gradient;
    // Stops of a gradient whose remaining chunks are still to come.
    std::vector<std::pair<float, uint32_t>> pendingStops;

    // Image paint: the paint's own reference to the image's surface.
    cairo_surface_t* image = nullptr;
    uint8_t imageSampler = 0;
    kavo::native::engine::Matrix imageTransform;
    KavoMirror mirror;
};

struct KavoRenderer;

// A surface drawn into: a platform texture or a headless target.
struct KavoRenderTarget {
    KavoRenderTarget(int width, int height);
    ~KavoRenderTarget();  // defined where the renderer is complete
    KavoRenderTarget(const KavoRenderTarget&) = delete;
    KavoRenderTarget& operator=(const KavoRenderTarget&) = delete;

    cairo_surface_t* surface;
    int width;
    int height;
    std::unique_ptr<KavoRenderer> renderer;
    struct KavoDeferredSession* session = nullptr;
};

struct KavoHeadlessContext {
    KavoFactory factory{KavoFactory::Kind::headless};
};

// Deferred sessions replay synchronously: a session is a factory whose frames
// are drawn at once and counted. Session and targets know each other, so
// whichever goes first unbinds itself from the others.
struct KavoDeferredSession : KavoFactory {
    KavoDeferredSession() : KavoFactory(Kind::deferred) {}
    ~KavoDeferredSession() override;
    KavoDeferredSession(const KavoDeferredSession&) = delete;
    KavoDeferredSession& operator=(const KavoDeferredSession&) = delete;
    // Binds the target to this session (null unbinds it from any).
    static void bind(KavoRenderTarget* target, KavoDeferredSession* session);

    std::vector<KavoRenderTarget*> targets;
    uint32_t frameCount = 0;
    uint64_t renderMicros = 0;
    KavoFactory* boundContext = nullptr;
};
