#include "kavo_core/drawing/artboard_thumbnail_renderer.hpp"

#include <cmath>
#include <exception>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace kavo::model {

namespace {

bool isFiniteThumbnailBox(const native::AABB& box) {
    return std::isfinite(box.minX()) && std::isfinite(box.minY()) && std::isfinite(box.maxX()) &&
           std::isfinite(box.maxY());
}

// Removed from its document, or the document is gone.
bool isArtboardActive(const std::shared_ptr<Artboard>& artboard) {
    if (!artboard) return false;
    KavoFile* file = artboard->document();
    return file != nullptr && file->resolve<Artboard>(artboard->id()).get() == artboard.get();
}

bool hasNonBackgroundPixels(const native::RawImage& image, native::Color background) {
    const uint8_t r = (background >> 16) & 0xFF, g = (background >> 8) & 0xFF,
                  b = background & 0xFF, a = (background >> 24) & 0xFF;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i] != r || image.rgba[i + 1] != g || image.rgba[i + 2] != b ||
            image.rgba[i + 3] != a) {
            return true;
        }
    }
    return false;
}

}  // namespace

struct ArtboardThumbnailRenderer::State : std::enable_shared_from_this<State> {
    struct Request {
        std::weak_ptr<Artboard> artboard;
        native::AABB bounds;
        int width = 0;
        int height = 0;
        native::Color background = 0;
        std::optional<native::AABB> region;
        Done done;
    };
    struct NativeResult {
        bool gpuFailed = false;
        std::optional<native::RawImage> image;
    };

    TextureMaker makeTexture;
    bool nativeEnabled = false;
    bool nativeFailed = false;
    bool running = false;
    std::unique_ptr<native::RenderTexture> texture;
    std::deque<Request> queue;

    void runNext() {
        if (running || queue.empty()) return;
        running = true;
        Request request = std::move(queue.front());
        queue.pop_front();
        auto self = shared_from_this();
        auto finish = [self, done = request.done](std::optional<native::RawImage> image) {
            self->running = false;
            // The next request starts whatever this one's caller does.
            try {
                if (done) done(std::move(image));
            } catch (...) {
                self->runNext();
                throw;
            }
            self->runNext();
        };
        run(std::move(request), std::move(finish));
    }

    void run(Request request, std::function<void(std::optional<native::RawImage>)> finish) {
        auto artboard = request.artboard.lock();
        // A removed artboard is no failure of the renderer: just no image.
        if (!isArtboardActive(artboard)) return finish(std::nullopt);
        if (nativeFailed || !nativeEnabled) return finish(canvasAttempt());
        auto self = shared_from_this();
        nativeAttempt(request, artboard, [self, finish](NativeResult result) {
            if (result.image) return finish(std::move(result.image));
            if (result.gpuFailed) {
                self->nativeFailed = true;
                if (self->texture) self->texture->dispose();
                self->texture.reset();
            }
            finish(self->canvasAttempt());
        });
    }

    // The canvas fallback is not there yet: no image.
    std::optional<native::RawImage> canvasAttempt() { return std::nullopt; }

    void nativeAttempt(const Request& request, const std::shared_ptr<Artboard>& artboard,
                       std::function<void(NativeResult)> done) {
        // Only the texture's own failures count here: what `done` throws is
        // its caller's and must not answer the request twice.
        bool resizing = false;
        try {
            if (!texture) texture = makeTexture ? makeTexture() : nullptr;
            resizing = texture && (texture->width() != request.width ||
                                   texture->height() != request.height);
        } catch (...) {
            texture.reset();
        }
        if (!texture) return done({true, std::nullopt});
        if (!resizing) return paint(request, artboard, done);
        std::weak_ptr<State> weak = weak_from_this();
        std::weak_ptr<Artboard> board = artboard;
        auto answered = std::make_shared<bool>(false);
        auto resized = [weak, board, request, done, answered] {
            auto self = weak.lock();
            if (!self || *answered) return;
            *answered = true;
            self->paint(request, board.lock(), done);
        };
        auto failed = [weak, done, answered](std::exception_ptr) {
            if (!weak.lock() || *answered) return;
            *answered = true;
            done({true, std::nullopt});
        };
        try {
            texture->makeRenderTexture(request.width, request.height, resized, failed);
        } catch (...) {
            // Once answered, the error came from the answer and is the caller's.
            if (*answered) throw;
            failed(std::current_exception());
        }
    }

    void paint(const Request& request, const std::shared_ptr<Artboard>& artboard,
               const std::function<void(NativeResult)>& done) {
        NativeResult result;
        try {
            result = paintNow(request, artboard);
        } catch (...) {
            result = {true, std::nullopt};
        }
        done(std::move(result));
    }

    NativeResult paintNow(const Request& request, const std::shared_ptr<Artboard>& artboard) {
        if (!texture || !texture->isLive()) return {true, std::nullopt};
        // Removed while the texture was being sized: none, and no failure.
        if (!isArtboardActive(artboard)) return {false, std::nullopt};
        auto* platform = dynamic_cast<native::NativeRenderTexture*>(texture.get());
        if (!texture->clear(request.background)) {
            if (platform != nullptr) platform->markDestroyed();
            return {true, std::nullopt};
        }
        {
            auto renderer = texture->makeRenderer();
            if (!renderer) return {true, std::nullopt};
            renderer->save();
            try {
                renderer->align(native::Fit::contain, native::Alignment{0, 0},
                                native::AABB(0, 0, request.width, request.height), request.bounds);
                if (request.region) {
                    renderer->transform(Artboard::frameUntransformedBox(
                        *request.region, request.bounds, artboard->origin(), artboard->rotation(),
                        artboard->scaleX(), artboard->scaleY()));
                }
                artboard->render(*renderer);
            } catch (...) {
                renderer->restore();
                throw;
            }
            renderer->restore();
        }
        if (!texture->flush(1.0)) {
            if (platform != nullptr) platform->markDestroyed();
            return {true, std::nullopt};
        }
        native::RawImage image = texture->toImage();
        if (image.width == 0 || image.height == 0) return {true, std::nullopt};
        // Only background: this request takes the canvas, later ones still try here.
        if (!hasNonBackgroundPixels(image, request.background)) return {false, std::nullopt};
        return {false, std::move(image)};
    }
};

ArtboardThumbnailRenderer::ArtboardThumbnailRenderer(TextureMaker makeTexture, bool nativeEnabled)
    : state_(std::make_shared<State>()) {
    state_->makeTexture = std::move(makeTexture);
    state_->nativeEnabled = nativeEnabled;
}

ArtboardThumbnailRenderer::~ArtboardThumbnailRenderer() {
    // Answers still on their way find the state gone.
    if (state_->texture) state_->texture->dispose();
}

bool ArtboardThumbnailRenderer::nativeFailed() const { return state_->nativeFailed; }
bool ArtboardThumbnailRenderer::hasTexture() const { return state_->texture != nullptr; }

void ArtboardThumbnailRenderer::render(const std::shared_ptr<Artboard>& artboard,
                                       const native::AABB& bounds, int width, int height,
                                       native::Color background,
                                       std::optional<native::AABB> region, Done done) {
    const bool sizeOk = width > 0 && height > 0 && width <= maxSide && height <= maxSide;
    const bool boundsOk =
        isFiniteThumbnailBox(bounds) && bounds.width() > 0 && bounds.height() > 0;
    const bool regionOk = !region || isFiniteThumbnailBox(*region);
    if (!sizeOk || !boundsOk || !regionOk) {
        // Refused at once, without a texture, but still after earlier requests.
        state_->queue.push_back({{}, bounds, 0, 0, background, region,
                                 [done](std::optional<native::RawImage>) {
                                     if (done) done(std::nullopt);
                                 }});
    } else {
        state_->queue.push_back({artboard, bounds, width, height, background, region, done});
    }
    state_->runNext();
}

}  // namespace kavo::model
