#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::utilities {
class TimerSource;
}

namespace kavo::native {

class FFIFactory;
class FFIHeadlessFactory;
class FFIKavoRenderer;
class NativeRuntime;

// An error the host reports over the "kavo_native" channel.
struct PlatformException : std::runtime_error {
    PlatformException(std::string code, std::optional<std::string> message)
        : std::runtime_error(code + (message ? ": " + *message : std::string())),
          code(std::move(code)),
          message(std::move(message)) {}
    std::string code;
    std::optional<std::string> message;
};

// The "kavo_native" platform channel, answered by our host layer. Answers may
// come later (on the UI thread) or at once.
class KavoNativeChannel {
public:
    using Failure = std::function<void(std::exception_ptr)>;
    struct CreatedTexture {
        std::optional<int64_t> textureId;
        std::optional<std::string> renderer;
    };

    virtual ~KavoNativeChannel() = default;
    // "getRenderContext": the answer's "rendererContext" text.
    virtual void getRenderContext(std::function<void(std::string)> done, Failure failed) = 0;
    // "createTexture" with {"width", "height", "hardwareBuffers"}.
    virtual void createTexture(int64_t width, int64_t height, bool hardwareBuffers,
                               std::function<void(CreatedTexture)> done, Failure failed) = 0;
    // "removeTexture" with {"id"}; answers are not looked at.
    virtual void removeTexture(int64_t id) = 0;
};

// Pixels read back from a texture: rows of width * 4 bytes, RGBA, straight alpha.
struct RawImage {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> rgba;
};

// A surface runtime content is drawn into. The caller owns it and disposes it.
class RenderTexture {
public:
    using ListenerId = uint64_t;
    virtual ~RenderTexture();

    ListenerId addTextureChangedListener(std::function<void()> callback);
    void removeTextureChangedListener(ListenerId id);
    void removeAllTextureChangedListeners() { listeners_.clear(); }
    // Calls a snapshot of the listeners, in order.
    void textureChanged();

    virtual int64_t textureId() const = 0;
    virtual bool isLive() const = 0;
    // (Re)creates the texture at width x height pixels.
    virtual void makeRenderTexture(int64_t width, int64_t height, std::function<void()> done = {},
                                   KavoNativeChannel::Failure failed = {}) = 0;
    // Pixels per logical unit for a box of the given size.
    std::pair<double, double> actualScale(double width, double height, double fallbackX,
                                          double fallbackY) const;
    virtual RawImage toImage() = 0;
    virtual void dispose() = 0;

    // The frame protocol: clear, draw through a renderer, flush.
    virtual bool clear(Color color) = 0;
    virtual std::unique_ptr<FFIKavoRenderer> makeRenderer() = 0;
    virtual bool flush(double scale) = 0;

    int64_t width() const { return width_; }
    int64_t height() const { return height_; }

protected:
    explicit RenderTexture(NativeRuntime& runtime) : runtime_(runtime) {}
    NativeRuntime& runtime_;
    int64_t width_ = 0;
    int64_t height_ = 0;

private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextListener_ = 1;
};

// A texture the host creates and composites by id; drawn into through its
// render target.
class NativeRenderTexture : public RenderTexture {
public:
    NativeRenderTexture(NativeRuntime& runtime, KavoNativeChannel& channel,
                        utilities::TimerSource& timers);
    ~NativeRenderTexture() override;

    int64_t textureId() const override { return textureId_; }
    bool isLive() const override { return textureId_ != -1; }
    void makeRenderTexture(int64_t width, int64_t height, std::function<void()> done = {},
                           KavoNativeChannel::Failure failed = {}) override;
    RawImage toImage() override;
    void dispose() override;
    bool clear(Color color) override;
    std::unique_ptr<FFIKavoRenderer> makeRenderer() override;
    bool flush(double scale) override;

    void useDeferredSession(FFIFactory* factory);
    void resumeDeferred();
    // The render target failed: forget it and give the platform texture up.
    void markDestroyed();

    NativeHandle renderTarget() const { return renderTarget_; }
    uint64_t sessionAddress() const { return sessionAddress_; }
    int64_t requestedWidth() const { return requestedWidth_; }
    int64_t requestedHeight() const { return requestedHeight_; }
    bool disposed() const { return *disposed_; }

private:
    struct Removals;
    void disposeTexture(int64_t id);
    void leaveSessionAndDropHost();

    KavoNativeChannel& channel_;
    int64_t textureId_ = -1;
    NativeHandle renderTarget_ = nullptr;
    // Shared with answers still on their way after the texture is gone.
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    // Kept alive while attached, as the factory's set names this texture.
    std::shared_ptr<FFIFactory> deferredFactory_;
    NativeHandle deferredSession_ = nullptr;
    uint64_t sessionAddress_ = 0;
    int64_t requestedWidth_ = 0;
    int64_t requestedHeight_ = 0;
    std::shared_ptr<Removals> removals_;
};

// An off-screen target in a headless context; read back, never composited.
class HeadlessRenderTexture : public RenderTexture {
public:
    HeadlessRenderTexture(NativeRuntime& runtime, NativeHandle context)
        : RenderTexture(runtime), context_(context) {}
    ~HeadlessRenderTexture() override;

    int64_t textureId() const override { return -1; }
    bool isLive() const override { return renderer_ != nullptr; }
    void makeRenderTexture(int64_t width, int64_t height, std::function<void()> done = {},
                           KavoNativeChannel::Failure failed = {}) override;
    // Throws std::logic_error when not ready or when the read fails.
    RawImage toImage() override;
    void dispose() override;
    bool clear(Color color) override;
    std::unique_ptr<FFIKavoRenderer> makeRenderer() override;
    bool flush(double scale) override;

private:
    NativeHandle context_;
    NativeHandle renderer_ = nullptr;
};

// The process's native runtime object: learns the render context at start-up
// and makes render textures.
class KavoNativeFFI {
public:
    KavoNativeFFI(NativeRuntime& runtime, KavoNativeChannel& channel,
                  utilities::TimerSource& timers);

    void initialize(std::function<void()> done, KavoNativeChannel::Failure failed);
    std::unique_ptr<RenderTexture> makeRenderTexture();
    // Null when no bake context can be made.
    std::unique_ptr<RenderTexture> makeHeadlessRenderTexture();
    NativeHandle bakeContext();
    std::shared_ptr<FFIHeadlessFactory> headlessKavoFactory();
    void setRasterDisplayScale(double scale);

    // The render-context text as an address; 0 when it is not hexadecimal.
    static uint64_t parseRenderContextAddress(std::string_view text);

private:
    void rendererUnavailable(const std::string& reason);

    NativeRuntime& runtime_;
    KavoNativeChannel& channel_;
    utilities::TimerSource& timers_;
    NativeHandle headlessContext_ = nullptr;
    std::shared_ptr<FFIHeadlessFactory> headlessFactory_;
};

}  // namespace kavo::native
