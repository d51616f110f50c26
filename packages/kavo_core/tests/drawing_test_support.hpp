// Drawables that paint a plain rectangle, and a headless native target to
// paint an artboard into and probe its pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"

#ifndef KAVO_NATIVE_LIBRARY_PATH
#define KAVO_NATIVE_LIBRARY_PATH "libkavo_native.so"
#endif

namespace kavo::model::drawing_test {

// Fills `box` (artboard content space) with `color`; its painted bounds are the box.
class PaintedRect : public Drawable {
public:
    native::AABB box;
    native::Color color = 0xFFFF0000;
    std::vector<std::string>* paintLog = nullptr;

    void render(native::Renderer& renderer) override {
        if (paintLog != nullptr) paintLog->push_back(name());
        auto path = renderer.factory().makePath();
        auto paint = renderer.factory().makePaint();
        if (!path || !paint) return;
        path->addRect({box.minX(), box.minY(), box.maxX(), box.maxY()});
        paint->setStyle(native::PaintingStyle::fill);
        paint->setColor(color);
        renderer.drawPath(*path, *paint);
    }
    std::optional<native::AABB> paintedWorldBounds() const override { return box; }
};

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// The library of this build tree with a headless context.
class HeadlessNative {
public:
    HeadlessNative() {
        std::string error;
        library = native::NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
        if (!library) {
            ADD_FAILURE() << error;
            return;
        }
        bindings = std::make_unique<native::RenderBindings>(*library);
        runtime = std::make_unique<native::NativeRuntime>(*bindings, true);
        context = bindings->createHeadlessContext(true);
    }

    std::unique_ptr<native::RenderTexture> makeTexture() {
        if (context == nullptr) return nullptr;
        return std::make_unique<native::HeadlessRenderTexture>(*runtime, context);
    }

    std::unique_ptr<native::NativeLibrary> library;
    std::unique_ptr<native::RenderBindings> bindings;
    std::unique_ptr<native::NativeRuntime> runtime;
    native::NativeHandle context = nullptr;
};

// Pixels of one painting, RGBA with straight alpha.
struct Probe {
    native::RawImage image;
    Rgba at(int x, int y) const {
        const auto i = static_cast<std::size_t>((y * image.width + x) * 4);
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
    }
};

// Paints one 100 x 100 frame, cleared to white, through `draw`.
inline Probe paintFrame(HeadlessNative& native, const std::function<void(native::Renderer&)>& draw) {
    auto texture = native.makeTexture();
    if (!texture) return {};
    texture->makeRenderTexture(100, 100);
    EXPECT_TRUE(texture->clear(0xFFFFFFFF));
    auto renderer = texture->makeRenderer();
    draw(*renderer);
    renderer.reset();
    EXPECT_TRUE(texture->flush(1));
    return Probe{texture->toImage()};
}

}  // namespace kavo::model::drawing_test
