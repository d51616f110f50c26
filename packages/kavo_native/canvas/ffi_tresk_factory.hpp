#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "kavo_native/canvas/tresk_bindings.hpp"
#include "kavo_native/canvas/tresk_mirrors.hpp"
#include "kavo_native/render/ffi_factory.hpp"

class QTimer;

namespace kavo::native {

class TreskCanvas;

// One image of the fallback factory: the decoded picture once decoding is
// over, and who waits for it.
class FFITreskFactoryImage {
public:
    const QImage& image() const { return image_; }
    bool completed() const { return completed_; }
    // Runs now when already complete.
    void whenComplete(std::function<void()> done);

private:
    friend class FFITreskFactory;
    void complete();
    QImage image_;
    bool completed_ = false;
    std::vector<std::function<void()>> waiting_;
};

// The render factory whose native objects are mirrored into toolkit objects
// through the callbacks, for drawing on a toolkit canvas. The callbacks reach
// the factory made last (the process has one; tests make their own).
class FFITreskFactory : public FFIFactory {
public:
    // Runs a decode later, on the UI thread.
    using Post = std::function<void(std::function<void()>)>;

    FFITreskFactory(RenderBindings& render, TreskBindings& tresk, bool testing,
                    Post post = nullptr);
    ~FFITreskFactory() override;
    static std::shared_ptr<FFITreskFactory> instance();

    // Decodes at once; null (and the native image released) when the bytes
    // are not an image.
    std::unique_ptr<RenderImage> decodeImage(const std::vector<uint8_t>& bytes) override;
    // After a file load: done runs once every image started since the last
    // successful call has finished decoding (failed ones included); at once
    // when success is false.
    void completedDecodingFile(bool success, std::function<void()> done);
    void completedDecodingFile(bool success) override { completedDecodingFile(success, nullptr); }
    void processScheduledDeletions();

    TreskBindings& treskBindings() const { return tresk_; }
    void registerCanvas(NativeHandle renderer, const std::shared_ptr<TreskCanvas>& canvas);

    // The mirrors, for tests and the renderer.
    const std::unordered_map<uint64_t, QPainterPath>& paths() const { return paths_; }
    const std::unordered_map<uint64_t, TreskPaint>& paints() const { return paints_; }
    const std::unordered_map<uint64_t, std::vector<QPointF>>& vertexBuffers() const {
        return vertexBuffers_;
    }
    const std::unordered_map<uint64_t, std::span<const uint16_t>>& indexBuffers() const {
        return indexBuffers_;
    }
    const std::unordered_map<uint64_t, std::shared_ptr<FFITreskFactoryImage>>& images() const {
        return images_;
    }
    std::size_t loadingImages() const { return loading_.size(); }
    std::size_t canvasEntries() const { return canvases_.size(); }

    // The callbacks, in the order the library takes them.
    static void decodeImageFromNative(KavoRenderImage* image, uint64_t id, const uint8_t* bytes,
                                      size_t length);
    static void deleteImage(uint64_t id);
    static void drawNativePath(KavoRenderer* renderer, uint64_t path, uint64_t paint,
                               float opacity);
    static void drawNativeImage(KavoRenderer* renderer, uint64_t image, uint8_t sampler,
                                uint8_t blend, float opacity);
    static void drawNativeMesh(KavoRenderer* renderer, uint64_t image, uint64_t vertices,
                               uint64_t uvs, uint64_t indices, uint32_t vertexCount,
                               uint32_t indexCount, uint8_t sampler, uint8_t blend, float opacity);
    static void updateNativePath(uint64_t id, const float* points, const uint8_t* verbs,
                                 size_t verbCount, uint8_t fillRule);
    static void clipNativePath(KavoRenderer* renderer, uint64_t path);
    static void saveNative(KavoRenderer* renderer);
    static void restoreNative(KavoRenderer* renderer);
    static void transformNative(KavoRenderer* renderer, float xx, float xy, float yx, float yy,
                                float tx, float ty);
    static void updateNativePaint(uint64_t id, const uint8_t* bytes, size_t length);
    static void updateIndexBuffer(uint64_t id, const uint16_t* data, size_t count);
    static void updateVertexBuffer(uint64_t id, const float* points, size_t count);
    static void deleteRenderPath(uint64_t id);
    static void deleteRenderPaint(uint64_t id);
    static void deleteVertexBuffer(uint64_t id);
    static void deleteIndexBuffer(uint64_t id);
    static void deleteRenderer(KavoRenderer* renderer);

private:
    static FFITreskFactory* active();
    TreskCanvas* canvasOf(const void* renderer);
    std::shared_ptr<FFITreskFactoryImage> startDecoding(uint64_t id);

    TreskBindings& tresk_;
    Post post_;
    std::unique_ptr<QTimer> deletionTimer_;
    std::unordered_map<uintptr_t, std::weak_ptr<TreskCanvas>> canvases_;
    std::unordered_map<uint64_t, QPainterPath> paths_;
    std::unordered_map<uint64_t, TreskPaint> paints_;
    std::unordered_map<uint64_t, std::vector<QPointF>> vertexBuffers_;
    std::unordered_map<uint64_t, std::span<const uint16_t>> indexBuffers_;
    std::unordered_map<uint64_t, std::shared_ptr<FFITreskFactoryImage>> images_;
    std::vector<std::shared_ptr<FFITreskFactoryImage>> loading_;
    // Decodes still to run hold this weakly: a factory gone ends them.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Decodes with QImageReader under its allocation limit; null on failure.
QImage decodeTreskImage(const QByteArray& bytes);

}  // namespace kavo::native
