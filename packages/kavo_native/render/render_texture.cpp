#include "kavo_native/render/render_texture.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "kavo_native/ffi/debug_print.hpp"
#include "kavo_native/kavo_pixels.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::native {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Hexadecimal digits after the first "x" (or all of them); nullopt when not hex.
std::optional<uint64_t> parseHex(std::string_view text) {
    if (auto x = text.find('x'); x != std::string_view::npos) text = text.substr(x + 1);
    if (text.empty() || text.size() > 16) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    return v;
}

NativeHandle asHandle(uint64_t address) {
    return reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(address));
}

// Straight RGBA from premultiplied ARGB32 rows.
RawImage unpremultiply(const uint8_t* data, int32_t stride, int64_t width, int64_t height) {
    RawImage image{width, height,
                   std::vector<uint8_t>(static_cast<std::size_t>(width * height * 4))};
    for (int64_t y = 0; y < height; ++y) {
        unpremultiplyRow(data + y * stride, &image.rgba[static_cast<std::size_t>(y * width * 4)],
                         width);
    }
    return image;
}

}  // namespace

// ---- RenderTexture ----

RenderTexture::~RenderTexture() {
    runtime_.forgetTexture(this);
}

RenderTexture::ListenerId RenderTexture::addTextureChangedListener(std::function<void()> callback) {
    ListenerId id = nextListener_++;
    listeners_.emplace_back(id, std::move(callback));
    return id;
}

void RenderTexture::removeTextureChangedListener(ListenerId id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it != listeners_.end()) listeners_.erase(it);
}

void RenderTexture::textureChanged() {
    auto snapshot = listeners_;
    for (auto& [id, callback] : snapshot) callback();
}

std::pair<double, double> RenderTexture::actualScale(double width, double height, double fallbackX,
                                                     double fallbackY) const {
    double sx = width_ > 0 && width > 0 ? static_cast<double>(width_) / width : fallbackX;
    double sy = height_ > 0 && height > 0 ? static_cast<double>(height_) / height : fallbackY;
    return {sx, sy};
}

// ---- NativeRenderTexture ----

struct NativeRenderTexture::Removals {
    KavoNativeChannel* channel;
    utilities::TimerSource* timers;
    std::vector<int64_t> pending;
    bool running = false;
};

NativeRenderTexture::NativeRenderTexture(NativeRuntime& runtime, KavoNativeChannel& channel,
                                         utilities::TimerSource& timers)
    : RenderTexture(runtime),
      channel_(channel),
      removals_(std::make_shared<Removals>(Removals{&channel, &timers, {}, false})) {}

NativeRenderTexture::~NativeRenderTexture() {
    releaseFromDestructor([this] { dispose(); });
}

void NativeRenderTexture::disposeTexture(int64_t id) {
    removals_->pending.push_back(id);
    if (removals_->running) return;
    removals_->running = true;
    // Not cancelled by dispose: removals still go out after the texture is gone.
    removals_->timers->start(std::chrono::seconds(1), [removals = removals_] {
        removals->running = false;
        auto ids = std::move(removals->pending);
        removals->pending.clear();
        for (int64_t id : ids) removals->channel->removeTexture(id);
    });
}

void NativeRenderTexture::leaveSessionAndDropHost() {
    if (sessionAddress_ != 0 && renderTarget_ != nullptr) {
        runtime_.bindings().textureUseDeferredSession(renderTarget_, nullptr);
    }
    renderTarget_ = nullptr;
    sessionAddress_ = 0;
}

void NativeRenderTexture::makeRenderTexture(int64_t width, int64_t height,
                                            std::function<void()> done,
                                            KavoNativeChannel::Failure failed) {
    if (*disposed_) {
        if (done) done();
        return;
    }
    requestedWidth_ = width;
    requestedHeight_ = height;
    auto disposed = disposed_;
    KavoNativeChannel* channel = &channel_;
    auto fail = [failed](std::exception_ptr e) {
        if (failed) failed(e);
    };
    channel_.createTexture(
        width == 0 ? 1 : width, height == 0 ? 1 : height, false,
        [this, disposed, channel, width, height, done,
         fail](KavoNativeChannel::CreatedTexture answer) {
            if (*disposed) {
                // The texture went away while the host was making it.
                if (answer.textureId) channel->removeTexture(*answer.textureId);
                if (done) done();
                return;
            }
            width_ = width;
            height_ = height;
            if (!answer.renderer) {
                fail(std::make_exception_ptr(
                    std::invalid_argument("createTexture answered no renderer")));
                return;
            }
            leaveSessionAndDropHost();
            auto target = parseHex(*answer.renderer);
            if (!target) {
                fail(std::make_exception_ptr(
                    std::invalid_argument("Invalid radix-16 number: " + *answer.renderer)));
                return;
            }
            renderTarget_ = asHandle(*target);
            if (textureId_ != -1) disposeTexture(textureId_);
            textureId_ = answer.textureId.value_or(-1);
            if (done) done();
        },
        fail);
}

void NativeRenderTexture::markDestroyed() {
    leaveSessionAndDropHost();
    if (textureId_ == -1) return;
    int64_t id = textureId_;
    textureId_ = -1;
    disposeTexture(id);
    requestedWidth_ = requestedHeight_ = width_ = height_ = 0;
}

void NativeRenderTexture::useDeferredSession(FFIFactory* factory) {
    uint64_t address = deferredSessionAddress(factory);
    if (address == sessionAddress_) return;
    if (deferredFactory_ != nullptr) forgetDeferredAttachedTexture(deferredFactory_.get(), this);
    sessionAddress_ = address;
    deferredFactory_ = address != 0 ? factory->shared_from_this() : nullptr;
    deferredSession_ = asHandle(address);
    if (factory != nullptr && address != 0) setDeferredAttachedTexture(factory, this);
    runtime_.bindings().textureUseDeferredSession(renderTarget_, deferredSession_);
    runtime_.bindDeferredSessionRenderContext(factory);
}

void NativeRenderTexture::resumeDeferred() {
    if (deferredFactory_ != nullptr && renderTarget_ != nullptr &&
        runtime_.bindings().textureDeferredResume.available()) {
        runtime_.bindings().textureDeferredResume(renderTarget_);
    }
}

void NativeRenderTexture::dispose() {
    if (*disposed_) return;
    *disposed_ = true;
    leaveSessionAndDropHost();
    removeAllTextureChangedListeners();
    if (deferredFactory_ != nullptr) forgetDeferredAttachedTexture(deferredFactory_.get(), this);
    deferredFactory_ = nullptr;
    deferredSession_ = nullptr;
    if (textureId_ != -1) {
        disposeTexture(textureId_);
        textureId_ = -1;
    }
}

RawImage NativeRenderTexture::toImage() {
    // Our render targets are CPU surfaces: read them directly.
    if (renderTarget_ == nullptr || requestedWidth_ <= 0 || requestedHeight_ <= 0) {
        throw std::logic_error("Native texture not ready for toImage()");
    }
    auto& api = runtime_.bindings();
    const uint8_t* pixels = api.renderTargetPixels(renderTarget_);
    int32_t stride = api.renderTargetStride(renderTarget_);
    int64_t w = std::min<int64_t>(requestedWidth_, api.renderTargetWidth(renderTarget_));
    int64_t h = std::min<int64_t>(requestedHeight_, api.renderTargetHeight(renderTarget_));
    if (pixels == nullptr || w <= 0 || h <= 0) {
        throw std::logic_error("Failed to read pixels from native texture");
    }
    return unpremultiply(pixels, stride, w, h);
}

bool NativeRenderTexture::clear(Color color) {
    if (!isLive()) return false;
    return runtime_.bindings().clear(renderTarget_, true, color);
}

std::unique_ptr<FFIKavoRenderer> NativeRenderTexture::makeRenderer() {
    std::shared_ptr<FFIFactory> factory;
    if (deferredFactory_ != nullptr) {
        factory = deferredFactory_;
    } else {
        factory = runtime_.getKavoFactory();
    }
    return FFIKavoRenderer::onTarget(std::move(factory), renderTarget_);
}

bool NativeRenderTexture::flush(double scale) {
    if (!isLive()) return false;
    return runtime_.bindings().flush(renderTarget_, static_cast<float>(scale));
}

// ---- HeadlessRenderTexture ----

HeadlessRenderTexture::~HeadlessRenderTexture() {
    releaseFromDestructor([this] { dispose(); });
}

void HeadlessRenderTexture::makeRenderTexture(int64_t width, int64_t height,
                                              std::function<void()> done,
                                              KavoNativeChannel::Failure) {
    auto& api = runtime_.bindings();
    if (renderer_ != nullptr) api.destroyHeadlessRenderer(renderer_);
    width_ = width;
    height_ = height;
    renderer_ = api.createHeadlessRenderer(context_, static_cast<uint32_t>(width == 0 ? 1 : width),
                                           static_cast<uint32_t>(height == 0 ? 1 : height));
    if (done) done();
}

RawImage HeadlessRenderTexture::toImage() {
    if (renderer_ == nullptr || width_ == 0 || height_ == 0) {
        throw std::logic_error("Headless texture not ready for toImage()");
    }
    std::vector<uint8_t> memory(static_cast<std::size_t>(width_ * height_ * 4));
    if (!runtime_.bindings().headlessReadPixels(renderer_, memory.data())) {
        throw std::logic_error("Failed to read pixels from headless renderer");
    }
    return RawImage{width_, height_, std::move(memory)};
}

void HeadlessRenderTexture::dispose() {
    if (renderer_ == nullptr) return;
    NativeHandle r = renderer_;
    renderer_ = nullptr;
    runtime_.bindings().destroyHeadlessRenderer(r);
}

bool HeadlessRenderTexture::clear(Color color) {
    if (!isLive()) return false;
    return runtime_.bindings().headlessClear(renderer_, true, color);
}

std::unique_ptr<FFIKavoRenderer> HeadlessRenderTexture::makeRenderer() {
    return std::make_unique<FFIKavoRenderer>(runtime_.getKavoFactory(),
                                             runtime_.bindings().headlessMakeRenderer(renderer_));
}

bool HeadlessRenderTexture::flush(double scale) {
    if (!isLive()) return false;
    return runtime_.bindings().headlessFlush(renderer_, static_cast<float>(scale));
}

// ---- KavoNativeFFI ----

KavoNativeFFI::KavoNativeFFI(NativeRuntime& runtime, KavoNativeChannel& channel,
                             utilities::TimerSource& timers)
    : runtime_(runtime), channel_(channel), timers_(timers) {}

uint64_t KavoNativeFFI::parseRenderContextAddress(std::string_view text) {
    return parseHex(trim(text)).value_or(0);
}

void KavoNativeFFI::rendererUnavailable(const std::string& reason) {
    debugPrint("Kavo renderer unavailable on this device: " + reason +
               ". Factory.kavo will not decode files; use Factory.tresk instead.");
}

void KavoNativeFFI::initialize(std::function<void()> done, KavoNativeChannel::Failure failed) {
    auto& api = runtime_.bindings();
    auto otherError = [failed](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const PlatformException&) {
        } catch (const std::exception& error) {
            debugPrint(
                std::string("Error creating Kavo Native render context\n"
                            "It could be because the native library is not loaded.\n\n"
                            "Build it with: cmake --build build --target kavo_native_runtime "
                            "--verbose --clean-first (platform linux)\n\n"
                            "Error: ") +
                error.what() + "\n");
        } catch (...) {
        }
        if (failed) failed(e);
    };
    try {
        if (runtime_.isTesting()) {
            if (api.createHeadlessContext.available()) {
                headlessContext_ = api.createHeadlessContext(true);
                if (headlessContext_ != nullptr) {
                    NativeHandle factory = api.headlessContextFactory(headlessContext_);
                    if (factory != nullptr) runtime_.kavoFactory()->setHandle(factory);
                }
            }
            if (done) done();
            return;
        }
    } catch (...) {
        otherError(std::current_exception());
        return;
    }
    channel_.getRenderContext(
        [this, done, otherError](std::string text) {
            try {
                auto& api = runtime_.bindings();
                if (text == "android") {
                    NativeHandle factory = api.kavoFactory();
                    if (factory == nullptr) {
                        rendererUnavailable("the native kavoFactory() returned null");
                    } else {
                        runtime_.kavoFactory()->setHandle(factory);
                    }
                } else if (uint64_t address = parseRenderContextAddress(text); address == 0) {
                    rendererUnavailable("the platform reported no render context (\"" + text +
                                        "\")");
                } else {
                    runtime_.kavoFactory()->setHandle(asHandle(address));
                }
            } catch (...) {
                otherError(std::current_exception());
                return;
            }
            if (done) done();
        },
        [this, done, otherError](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const PlatformException& error) {
                if (error.code == "kavo-renderer-unavailable") {
                    rendererUnavailable(error.message.value_or("reason not reported"));
                    if (done) done();
                    return;
                }
            } catch (...) {
            }
            otherError(e);
        });
}

std::unique_ptr<RenderTexture> KavoNativeFFI::makeRenderTexture() {
    if (runtime_.isTesting() && headlessContext_ != nullptr) {
        return std::make_unique<HeadlessRenderTexture>(runtime_, headlessContext_);
    }
    return std::make_unique<NativeRenderTexture>(runtime_, channel_, timers_);
}

std::unique_ptr<RenderTexture> KavoNativeFFI::makeHeadlessRenderTexture() {
    NativeHandle context = bakeContext();
    if (context == nullptr) return nullptr;
    return std::make_unique<HeadlessRenderTexture>(runtime_, context);
}

NativeHandle KavoNativeFFI::bakeContext() {
    if (headlessContext_ != nullptr) return headlessContext_;
    auto& api = runtime_.bindings();
    if (api.createHeadlessContext.available()) headlessContext_ = api.createHeadlessContext(true);
    return headlessContext_;
}

std::shared_ptr<FFIHeadlessFactory> KavoNativeFFI::headlessKavoFactory() {
    if (headlessFactory_) return headlessFactory_;
    NativeHandle context = bakeContext();
    if (context == nullptr) return nullptr;
    NativeHandle factory = runtime_.bindings().headlessContextFactory(context);
    if (factory == nullptr) return nullptr;
    headlessFactory_ = std::make_shared<FFIHeadlessFactory>(runtime_.bindings(), factory);
    return headlessFactory_;
}

void KavoNativeFFI::setRasterDisplayScale(double scale) {
    auto& api = runtime_.bindings();
    if (api.setOffscreenDisplayScale.available()) {
        api.setOffscreenDisplayScale(static_cast<float>(scale));
    }
}

}  // namespace kavo::native
