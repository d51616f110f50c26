#include "kavo_native/canvas/ffi_tresk_factory.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/ffi/platform.hpp"
#include "kavo_native/render/ffi_render_image.hpp"

namespace kavo::native {

namespace {

FFITreskFactory*& activeTreskFactory() {
    static FFITreskFactory* factory = nullptr;
    return factory;
}

}  // namespace

void FFITreskFactoryImage::whenComplete(std::function<void()> done) {
    if (completed_) {
        if (done) done();
        return;
    }
    waiting_.push_back(std::move(done));
}

void FFITreskFactoryImage::complete() {
    if (completed_) return;
    completed_ = true;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting) {
        if (done) done();
    }
}

QImage decodeTreskImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

FFITreskFactory::FFITreskFactory(RenderBindings& render, TreskBindings& tresk, bool testing,
                                 Post post)
    : FFIFactory(render, nullptr), tresk_(tresk), post_(std::move(post)) {
    if (!post_) {
        post_ = [](std::function<void()> run) {
            if (QCoreApplication::instance() == nullptr) {
                run();
                return;
            }
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(run));
        };
    }
    setHandle(tresk_.makeTreskFactory());
    if (!testing) {
        deletionTimer_ = std::make_unique<QTimer>();
        deletionTimer_->setInterval(100);
        QObject::connect(deletionTimer_.get(), &QTimer::timeout,
                         [this] { processScheduledDeletions(); });
        deletionTimer_->start();
    }
    activeTreskFactory() = this;
    tresk_.initFactoryCallbacks(
        handle(), &decodeImageFromNative, &deleteImage, &drawNativePath, &drawNativeImage,
        &drawNativeMesh, &updateNativePath, &clipNativePath, &saveNative, &restoreNative,
        &transformNative, &updateNativePaint, &updateIndexBuffer, &updateVertexBuffer,
        &deleteRenderPath, &deleteRenderPaint, &deleteVertexBuffer, &deleteIndexBuffer,
        &deleteRenderer);
}

FFITreskFactory::~FFITreskFactory() {
    *alive_ = false;
    if (activeTreskFactory() == this) activeTreskFactory() = nullptr;
    deletionTimer_.reset();
    if (handle() != nullptr) {
        releaseFromDestructor([this] { tresk_.deleteTreskFactory(handle()); });
    }
}

std::shared_ptr<FFITreskFactory> FFITreskFactory::instance() {
    static std::shared_ptr<FFITreskFactory> factory = std::make_shared<FFITreskFactory>(
        RenderBindings::instance(), TreskBindings::instance(), Platform::instance().isTesting());
    return factory;
}

FFITreskFactory* FFITreskFactory::active() {
    return activeTreskFactory();
}

void FFITreskFactory::processScheduledDeletions() {
    tresk_.processScheduledDeletions(handle());
}

void FFITreskFactory::registerCanvas(NativeHandle renderer,
                                     const std::shared_ptr<TreskCanvas>& canvas) {
    canvases_[reinterpret_cast<uintptr_t>(renderer)] = canvas;
}

TreskCanvas* FFITreskFactory::canvasOf(const void* renderer) {
    auto it = canvases_.find(reinterpret_cast<uintptr_t>(renderer));
    if (it == canvases_.end()) return nullptr;
    // The renderer keeps its canvas alive while it draws.
    return it->second.lock().get();
}

std::shared_ptr<FFITreskFactoryImage> FFITreskFactory::startDecoding(uint64_t id) {
    auto holder = std::make_shared<FFITreskFactoryImage>();
    loading_.push_back(holder);
    images_[id] = holder;
    return holder;
}

std::unique_ptr<RenderImage> FFITreskFactory::decodeImage(const std::vector<uint8_t>& bytes) {
    NativeHandle native = tresk_.makeTreskRenderImage(handle());
    if (native == nullptr) return nullptr;
    auto image = std::make_unique<FFIRenderImage>(bindings(), native);
    auto holder = startDecoding(tresk_.treskRenderImageId(native));
    QImage decoded = decodeTreskImage(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    if (decoded.isNull()) {
        holder->complete();
        return nullptr;  // the native image goes with the wrapper
    }
    holder->image_ = std::move(decoded);
    tresk_.renderImageSetSize(native, static_cast<uint32_t>(holder->image_.width()),
                              static_cast<uint32_t>(holder->image_.height()));
    holder->complete();
    return image;
}

void FFITreskFactory::completedDecodingFile(bool success, std::function<void()> done) {
    if (!success) {
        if (done) done();
        return;
    }
    auto waiting = std::move(loading_);
    loading_.clear();
    auto remaining = std::make_shared<std::size_t>(waiting.size() + 1);
    auto finishOne = [remaining, done] {
        if (--*remaining == 0 && done) done();
    };
    for (auto& holder : waiting) holder->whenComplete(finishOne);
    finishOne();
}

void FFITreskFactory::decodeImageFromNative(KavoRenderImage* image, uint64_t id,
                                            const uint8_t* bytes, size_t length) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto holder = f->startDecoding(id);
    // The native bytes may go as soon as this returns.
    QByteArray copy(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    std::weak_ptr<bool> alive = f->alive_;
    f->post_([f, alive, holder, image, id, copy = std::move(copy)] {
        if (alive.expired()) return;
        QImage decoded = decodeTreskImage(copy);
        if (!decoded.isNull()) {
            holder->image_ = std::move(decoded);
            // A deleted image's native object may be freed: only a holder still
            // in the table has a live one.
            auto it = f->images_.find(id);
            if (it != f->images_.end() && it->second == holder) {
                f->tresk_.renderImageSetSize(image, static_cast<uint32_t>(holder->image_.width()),
                                             static_cast<uint32_t>(holder->image_.height()));
            }
        }
        holder->complete();
    });
}

void FFITreskFactory::deleteImage(uint64_t id) {
    if (FFITreskFactory* f = active()) f->images_.erase(id);
}

void FFITreskFactory::drawNativePath(KavoRenderer* renderer, uint64_t pathId, uint64_t paintId,
                                     float opacity) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto path = f->paths_.find(pathId);
    auto paint = f->paints_.find(paintId);
    TreskCanvas* canvas = f->canvasOf(renderer);
    if (path == f->paths_.end() || paint == f->paints_.end() || canvas == nullptr) return;
    const TreskPaint& p = paint->second;
    canvas->drawBlended(p.blendMode, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (opacity != 1.0f) painter.setOpacity(painter.opacity() * opacity);
        const QBrush brush = treskBrush(p);
        if (p.fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
        } else {
            painter.setPen(QPen(brush, p.strokeWidth, Qt::SolidLine, p.cap, p.join));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPath(path->second);
    });
}

void FFITreskFactory::drawNativeImage(KavoRenderer* renderer, uint64_t imageId, uint8_t sampler,
                                      uint8_t blend, float opacity) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto holder = f->images_.find(imageId);
    TreskCanvas* canvas = f->canvasOf(renderer);
    if (holder == f->images_.end() || holder->second->image().isNull() || canvas == nullptr) {
        return;
    }
    const QImage& image = holder->second->image();
    const bool nearest = ImageSampler::fromKey(sampler).filter == ImageSamplerFilter::nearest;
    canvas->drawBlended(blend, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !nearest);
        painter.setOpacity(painter.opacity() * opacity);
        painter.drawImage(0, 0, image);
    });
}

void FFITreskFactory::drawNativeMesh(KavoRenderer* renderer, uint64_t imageId, uint64_t vertices,
                                     uint64_t uvs, uint64_t indices, uint32_t, uint32_t,
                                     uint8_t sampler, uint8_t blend, float opacity) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto holder = f->images_.find(imageId);
    auto v = f->vertexBuffers_.find(vertices);
    auto uv = f->vertexBuffers_.find(uvs);
    auto ix = f->indexBuffers_.find(indices);
    if (v == f->vertexBuffers_.end() || uv == f->vertexBuffers_.end() ||
        ix == f->indexBuffers_.end()) {
        return;
    }
    TreskCanvas* canvas = f->canvasOf(renderer);
    if (canvas == nullptr || holder == f->images_.end() || holder->second->image().isNull()) return;
    canvas->drawBlended(blend, [&](QPainter& painter) {
        painter.setOpacity(painter.opacity() * opacity);
        drawTreskMesh(painter, holder->second->image(), v->second, uv->second, ix->second,
                      sampler);
    });
}

void FFITreskFactory::updateNativePath(uint64_t id, const float* points, const uint8_t* verbs,
                                       size_t verbCount, uint8_t fillRule) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    buildTreskPath(f->paths_[id], points, verbs, verbCount, fillRule);
}

void FFITreskFactory::clipNativePath(KavoRenderer* renderer, uint64_t pathId) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto path = f->paths_.find(pathId);
    TreskCanvas* canvas = f->canvasOf(renderer);
    if (path == f->paths_.end() || canvas == nullptr) return;
    QPainter& painter = canvas->painter();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(path->second, Qt::IntersectClip);
}

void FFITreskFactory::saveNative(KavoRenderer* renderer) {
    FFITreskFactory* f = active();
    if (TreskCanvas* canvas = f == nullptr ? nullptr : f->canvasOf(renderer)) canvas->save();
}

void FFITreskFactory::restoreNative(KavoRenderer* renderer) {
    FFITreskFactory* f = active();
    if (TreskCanvas* canvas = f == nullptr ? nullptr : f->canvasOf(renderer)) canvas->restore();
}

void FFITreskFactory::transformNative(KavoRenderer* renderer, float xx, float xy, float yx,
                                      float yy, float tx, float ty) {
    FFITreskFactory* f = active();
    if (TreskCanvas* canvas = f == nullptr ? nullptr : f->canvasOf(renderer)) {
        canvas->painter().setTransform(QTransform(xx, xy, yx, yy, tx, ty), true);
    }
}

void FFITreskFactory::updateNativePaint(uint64_t id, const uint8_t* bytes, size_t length) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    applyTreskPaintRecord(f->paints_[id], {bytes, length});
}

void FFITreskFactory::updateIndexBuffer(uint64_t id, const uint16_t* data, size_t count) {
    if (FFITreskFactory* f = active()) f->indexBuffers_[id] = std::span<const uint16_t>(data, count);
}

void FFITreskFactory::updateVertexBuffer(uint64_t id, const float* points, size_t count) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    std::vector<QPointF> list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i) list.emplace_back(points[2 * i], points[2 * i + 1]);
    f->vertexBuffers_[id] = std::move(list);
}

void FFITreskFactory::deleteRenderPath(uint64_t id) {
    if (FFITreskFactory* f = active()) f->paths_.erase(id);
}

void FFITreskFactory::deleteRenderPaint(uint64_t id) {
    if (FFITreskFactory* f = active()) f->paints_.erase(id);
}

void FFITreskFactory::deleteVertexBuffer(uint64_t id) {
    if (FFITreskFactory* f = active()) f->vertexBuffers_.erase(id);
}

void FFITreskFactory::deleteIndexBuffer(uint64_t id) {
    if (FFITreskFactory* f = active()) f->indexBuffers_.erase(id);
}

void FFITreskFactory::deleteRenderer(KavoRenderer* renderer) {
    FFITreskFactory* f = active();
    if (f == nullptr) return;
    auto it = f->canvases_.find(reinterpret_cast<uintptr_t>(renderer));
    // A live canvas stays until a renderer of the same address replaces it.
    if (it != f->canvases_.end() && it->second.expired()) f->canvases_.erase(it);
}

}  // namespace kavo::native
