#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "engine.hpp"
#include "kavo_native/kavo_pixels.hpp"
#include "renderer.hpp"

KavoRenderImage::KavoRenderImage(cairo_surface_t* s)
    : surface(s),
      width(cairo_image_surface_get_width(s)),
      height(cairo_image_surface_get_height(s)) {}

KavoRenderImage::~KavoRenderImage() {
    cairo_surface_destroy(surface);
}

KavoRenderPaint::~KavoRenderPaint() {
    setImage(nullptr);
}

void KavoRenderPaint::setImage(const KavoRenderImage* next) {
    cairo_surface_t* surface = next == nullptr ? nullptr : cairo_surface_reference(next->surface);
    if (image != nullptr) cairo_surface_destroy(image);
    image = surface;
}

KavoRenderTarget::KavoRenderTarget(int w, int h)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), width(w), height(h) {}

KavoRenderTarget::~KavoRenderTarget() {
    KavoDeferredSession::bind(this, nullptr);
    renderer.reset();
    cairo_surface_destroy(surface);
}

KavoDeferredSession::~KavoDeferredSession() {
    for (KavoRenderTarget* t : targets) t->session = nullptr;
}

void KavoDeferredSession::bind(KavoRenderTarget* target, KavoDeferredSession* session) {
    if (target == nullptr || target->session == session) return;
    if (KavoDeferredSession* old = target->session) {
        std::erase(old->targets, target);
    }
    target->session = session;
    if (session != nullptr) session->targets.push_back(target);
}

namespace kavo::native::engine {

KavoRenderImage* decodeImage(std::span<const uint8_t> bytes) {
    cairo_surface_t* s = decodeImageSurface(bytes);
    return s != nullptr ? new KavoRenderImage(s) : nullptr;
}

bool clearTarget(KavoRenderTarget* target, bool clear, uint32_t color) {
    if (target == nullptr || cairo_surface_status(target->surface) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    if (!clear) return true;
    cairo_t* cr = cairo_create(target->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}

bool flushTarget(KavoRenderTarget* target) {
    if (target == nullptr || cairo_surface_status(target->surface) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    if (target->renderer) target->renderer->endFrame();
    cairo_surface_flush(target->surface);
    if (target->session != nullptr) ++target->session->frameCount;
    return true;
}

KavoRenderer* targetRenderer(KavoRenderTarget* target) {
    if (target == nullptr) return nullptr;
    // One renderer per target, fresh for each one asked for. The object stays
    // the same so a renderer handed out earlier never dangles.
    if (target->renderer) {
        target->renderer->reset();
    } else {
        target->renderer =
            std::make_unique<KavoRenderer>(target->surface, 0, 0, target->width, target->height);
    }
    return target->renderer.get();
}

bool readPixels(KavoRenderTarget* target, uint8_t* rgba) {
    if (target == nullptr || rgba == nullptr) return false;
    cairo_surface_flush(target->surface);
    const unsigned char* data = cairo_image_surface_get_data(target->surface);
    if (data == nullptr) return false;
    int stride = cairo_image_surface_get_stride(target->surface);
    for (int y = 0; y < target->height; ++y) {
        kavo::native::unpremultiplyRow(data + static_cast<std::ptrdiff_t>(y) * stride,
                                       rgba + static_cast<std::ptrdiff_t>(y) * target->width * 4,
                                       target->width);
    }
    return true;
}

}  // namespace kavo::native::engine
