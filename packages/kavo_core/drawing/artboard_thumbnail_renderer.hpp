#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::native {
class RenderTexture;
struct RawImage;
using Color = uint32_t;
}  // namespace kavo::native

namespace kavo::model {

class Artboard;

// Paints one artboard into an image of a requested size on a background
// colour, offscreen through the native renderer; requests run one at a time.
// After a native failure every later request takes the canvas path, which
// answers no image until the canvas fallback joins. UI thread only.
class ArtboardThumbnailRenderer {
public:
    // Agents and captures choose the size: larger requests are refused.
    static constexpr int maxSide = 8192;
    using TextureMaker = std::function<std::unique_ptr<native::RenderTexture>()>;
    using Done = std::function<void(std::optional<native::RawImage>)>;

    // `makeTexture` gives the runtime's render texture; `nativeEnabled` is
    // whether the native renderer is the editor's.
    ArtboardThumbnailRenderer(TextureMaker makeTexture, bool nativeEnabled);
    ~ArtboardThumbnailRenderer();
    ArtboardThumbnailRenderer(const ArtboardThumbnailRenderer&) = delete;
    ArtboardThumbnailRenderer& operator=(const ArtboardThumbnailRenderer&) = delete;

    // `bounds` is the artboard box to show, `width` x `height` the output in
    // pixels; `region`, when given, is shown instead, stretched onto bounds.
    // `done` gets the image or none, once, after every earlier request.
    void render(const std::shared_ptr<Artboard>& artboard, const native::AABB& bounds, int width,
                int height, native::Color background, std::optional<native::AABB> region,
                Done done);

    bool nativeFailed() const;
    bool hasTexture() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavo::model
