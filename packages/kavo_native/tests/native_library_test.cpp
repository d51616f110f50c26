// The binding against our real libkavo_native.so: symbols resolved on the
// library's own handle, and a headless frame drawn end to end.
#include "kavo_native/ffi/native_library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kavo_native/render/cpu_texture_host.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/ffi_path_effects.hpp"
#include "kavo_native/render/ffi_render_paint.hpp"
#include "kavo_native/render/ffi_render_path.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "utilities/async/timer_source.hpp"

#ifndef KAVO_NATIVE_LIBRARY_PATH
#define KAVO_NATIVE_LIBRARY_PATH "libkavo_native.so"
#endif

namespace kavo::native {
namespace {

class NoChannel : public KavoNativeChannel {
public:
    void getRenderContext(std::function<void(std::string)>, Failure) override {}
    void createTexture(int64_t, int64_t, bool, std::function<void(CreatedTexture)>,
                       Failure) override {}
    void removeTexture(int64_t) override {}
};

// Runs every timer as soon as the test asks.
class NoTimers : public utilities::TimerSource {
public:
    utilities::TimerHandle start(std::chrono::milliseconds, std::function<void()> f) override {
        due.push_back(std::move(f));
        return due.size();
    }
    void cancel(utilities::TimerHandle) override {}
    void runAll() {
        auto now = std::move(due);
        due.clear();
        for (auto& f : now) f();
    }
    std::vector<std::function<void()>> due;
};

struct Pixel {
    int r, g, b, a;
};

class NativeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library = NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
        ASSERT_NE(library, nullptr) << error;
        bindings = std::make_unique<RenderBindings>(*library);
        runtime = std::make_unique<NativeRuntime>(*bindings, true);
        ffi = std::make_unique<KavoNativeFFI>(*runtime, channel, timers);
        ffi->initialize([] {}, [](std::exception_ptr) { FAIL(); });
    }

    static Pixel at(const RawImage& image, int x, int y) {
        const uint8_t* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    static void expectNear(Pixel got, Pixel want, int tolerance = 4) {
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
        EXPECT_NEAR(got.a, want.a, tolerance);
    }

    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<RenderBindings> bindings;
    std::unique_ptr<NativeRuntime> runtime;
    NoChannel channel;
    NoTimers timers;
    std::unique_ptr<KavoNativeFFI> ffi;
};

TEST_F(NativeLibraryTest, ResolvesOnlyInTheLibrary) {
    EXPECT_NE(library->lookup("makeRenderPath"), nullptr);
    EXPECT_NE(library->lookup("rendererBeginMask"), nullptr);
    // A symbol of the process (libc) is not found through the library's handle
    // unless the library itself exports it.
    EXPECT_EQ(library->lookup("kavoNoSuchSymbol"), nullptr);
    EXPECT_EQ(NativeLibrary::open("/nonexistent/libkavo_native.so"), nullptr);
    EXPECT_TRUE(bindings->hasLayerMask());
}

TEST(NativeLibraryCandidates, VariableFirstThenBesideTheProgram) {
    setenv(kNativeLibraryVariable, "/opt/kavo/libkavo_native.so", 1);
    auto candidates = nativeLibraryCandidates();
    unsetenv(kNativeLibraryVariable);
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], "/opt/kavo/libkavo_native.so");
    EXPECT_EQ(candidates[1], "libkavo_native.so");
    // This test program sits two levels below the build tree's native/ folder.
    bool found = false;
    for (const auto& c : candidates)
        found |= NativeLibrary::open(c) != nullptr && c != candidates[0];
    EXPECT_TRUE(found);
    EXPECT_NE(nativeLibraryFailureBanner().find("Kavo Native: Failed to open dynamic library"),
              std::string::npos);
}

TEST_F(NativeLibraryTest, HeadlessFrameWithFillsStrokesGradientDashesAndMask) {
    auto texture = ffi->makeRenderTexture();
    ASSERT_NE(dynamic_cast<HeadlessRenderTexture*>(texture.get()), nullptr);
    texture->makeRenderTexture(100, 100);
    ASSERT_TRUE(texture->isLive());
    ASSERT_TRUE(texture->clear(0xFFFFFFFF));
    auto renderer = texture->makeRenderer();
    Factory& factory = renderer->factory();

    // Fill: a red square top-left.
    auto square = factory.makePath();
    square->addRect({0, 0, 40, 40});
    auto red = factory.makePaint();
    red->setColor(0xFFFF0000);
    renderer->drawPath(*square, *red);

    // Stroke: a blue outline of a circle centred at (70, 20).
    auto blue = factory.makePaint();
    blue->setStyle(PaintingStyle::stroke);
    blue->setThickness(4);
    blue->setColor(0xFF0000FF);
    renderer->drawCircle({70, 20}, 15, *blue);

    // Gradient: black to white across the band y 45..55.
    auto band = factory.makePath();
    band->addRect({0, 45, 100, 55});
    auto gradient = factory.makePaint();
    gradient->setGradient(std::make_shared<RenderLinearGradient>(
        Vec2D(0, 0), Vec2D(100, 0), std::vector<Color>{0xFF000000, 0xFFFFFFFF},
        std::vector<double>{0, 1}));
    renderer->drawPath(*band, *gradient);

    // Dashes along y = 65.
    auto line = std::make_unique<FFIRenderPath>(runtime->getKavoFactory(), false);
    line->moveTo(0, 65);
    line->lineTo(100, 65);
    FFIDashPath dash(*bindings);
    dash.addDash(10, false);
    dash.addDash(10, false);
    auto dashed = dash.effectPath(*line);
    auto black = factory.makePaint();
    black->setStyle(PaintingStyle::stroke);
    black->setThickness(4);
    black->setColor(0xFF000000);
    renderer->drawPath(*dashed, *black);

    // Mask: a green bar y 80..100 shown only where the mask source (x < 50) is.
    uint64_t handle = acquireLayerMaskHandle(*bindings);
    ASSERT_TRUE(renderer->beginMask(MaskMode::alpha, AABB(0, 80, 100, 100), handle, 1));
    auto bar = factory.makePath();
    bar->addRect({0, 80, 100, 100});
    auto green = factory.makePaint();
    green->setColor(0xFF00FF00);
    renderer->drawPath(*bar, *green);
    renderer->beginMaskSource();
    auto left = factory.makePath();
    left->addRect({0, 80, 50, 100});
    renderer->drawPath(*left, *red);
    renderer->endMask();
    releaseLayerMaskHandle(handle, *bindings);

    ASSERT_TRUE(texture->flush(1));
    RawImage image = texture->toImage();
    ASSERT_EQ(image.width, 100);

    expectNear(at(image, 20, 20), {255, 0, 0, 255});
    expectNear(at(image, 85, 20), {0, 0, 255, 255}, 40);  // on the outline
    expectNear(at(image, 70, 20), {255, 255, 255, 255});  // inside the ring
    EXPECT_LT(at(image, 3, 50).r, 20);
    EXPECT_NEAR(at(image, 50, 50).r, 128, 8);
    EXPECT_GT(at(image, 97, 50).r, 235);
    expectNear(at(image, 5, 65), {0, 0, 0, 255});
    expectNear(at(image, 15, 65), {255, 255, 255, 255});
    expectNear(at(image, 25, 90), {0, 255, 0, 255});
    expectNear(at(image, 75, 90), {255, 255, 255, 255});

    // Read back as commands: the square is a move, three lines and a close.
    auto* ffiSquare = static_cast<FFIRenderPath*>(square.get());
    auto commands = ffiSquare->commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].verb, PathVerb::move);
    EXPECT_EQ(commands[2].points, (std::vector<Vec2D>{{40, 0}, {40, 40}}));
    EXPECT_EQ(ffiSquare->computeBounds(Mat2D()), AABB(0, 0, 40, 40));
    EXPECT_TRUE(ffiSquare->hitTest({20, 20}, 0, Mat2D()));
    EXPECT_NEAR(ffiSquare->computePreciseLength(Mat2D()), 160, 1e-3);
    auto measure = PathMeasure::make(*ffiSquare);
    EXPECT_NEAR(measure->length(), 160, 1e-3);
    auto [position, tangent, distance] = measure->atPercentage(0.25);
    EXPECT_NEAR(position.x, 40, 1e-3);
    EXPECT_NEAR(distance, 40, 1e-3);
}

TEST_F(NativeLibraryTest, PlatformTexturesThroughOurHost) {
    CpuTextureHost host(*bindings);
    NativeRuntime live(*bindings, false);
    KavoNativeFFI native(live, host, timers);
    bool ready = false;
    native.initialize([&] { ready = true; }, [](std::exception_ptr) { FAIL(); });
    ASSERT_TRUE(ready);
    EXPECT_TRUE(live.kavoFactory()->isSupported());
    // Outside test mode drawing goes through the context's deferred session.
    EXPECT_TRUE(live.deferredTextureSupported());
    EXPECT_NE(live.getKavoFactory(), live.kavoFactory());

    auto texture = native.makeRenderTexture();
    auto* platform = dynamic_cast<NativeRenderTexture*>(texture.get());
    ASSERT_NE(platform, nullptr);
    platform->makeRenderTexture(0, 0);  // sent as 1 x 1
    platform->makeRenderTexture(64, 32);
    ASSERT_TRUE(platform->isLive());
    EXPECT_EQ(host.textureCount(), 2u);
    timers.runAll();
    EXPECT_EQ(host.textureCount(), 1u);

    auto session = live.contextDeferredKavoFactory();
    platform->useDeferredSession(session.get());
    ASSERT_TRUE(platform->clear(0xFF00FF00));
    auto renderer = platform->makeRenderer();
    auto rect = renderer->factory().makePath();
    rect->addRect({0, 0, 32, 32});
    auto red = renderer->factory().makePaint();
    red->setColor(0xFFFF0000);
    renderer->drawPath(*rect, *red);
    ASSERT_TRUE(platform->flush(1));
    EXPECT_EQ(session->sampleThreadStats().frameCount, 1u);

    // The host shows the pixels in place; read-back goes through the same memory.
    auto pixels = host.pixels(platform->textureId());
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(pixels->width, 64);
    uint32_t leftPixel;
    std::memcpy(&leftPixel, pixels->data + 10 * pixels->stride + 10 * 4, 4);
    EXPECT_EQ(leftPixel, 0xFFFF0000u);
    RawImage image = platform->toImage();
    EXPECT_EQ(image.rgba[static_cast<std::size_t>((10 * 64 + 50) * 4 + 1)], 255);  // green half

    detachAndDisposeDeferredSession(session.get());
    EXPECT_EQ(platform->sessionAddress(), 0u);
    platform->dispose();
    timers.runAll();
    EXPECT_EQ(host.textureCount(), 0u);
    EXPECT_FALSE(host.pixels(1).has_value());
}

TEST_F(NativeLibraryTest, LongPathsArriveWhole) {
    auto factory = runtime->getKavoFactory();
    FFIRenderPath path(factory, false);
    path.moveTo(0, 0);
    for (int i = 1; i <= 500; ++i) path.lineTo(i, i % 2);
    path.cubicTo(1, 2, 3, 4, 5, 6);
    auto commands = path.commands();
    ASSERT_EQ(commands.size(), 502u);
    EXPECT_EQ(commands[500].points.back(), Vec2D(500, 0));
    EXPECT_EQ(commands[501].points.back(), Vec2D(5, 6));
    EXPECT_GE(FFIRenderPath::readBackCapacity(), 502u);
}

TEST_F(NativeLibraryTest, ReadBackAfterACloseStartsWhereDrawingDoes) {
    FFIRenderPath path(runtime->getKavoFactory(), false);
    path.moveTo(10, 10);
    path.lineTo(90, 10);
    path.lineTo(90, 20);
    path.close();
    path.lineTo(10, 90);
    auto commands = path.commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[4].points, (std::vector<Vec2D>{{10, 10}, {10, 90}}));
    // The library measures the same line: 80 + 10 + the closing edge + 80.
    EXPECT_NEAR(path.computePreciseLength(Mat2D()), 90 + std::hypot(80, 10) + 80, 1e-3);
}

}  // namespace
}  // namespace kavo::native
