#include "kavo_native/render/ffi_render_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fake_symbol_source.hpp"
#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {
namespace {

using testing::Call;
using testing::FakeSymbolSource;

template <typename T>
T at(const Call& c, std::size_t offset) {
    T v;
    std::memcpy(&v, &c.bytes[offset], sizeof v);
    return v;
}

class FFIRenderPaintTest : public ::testing::Test {
protected:
    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::shared_ptr<FFIFactory> factory =
        std::make_shared<FFIFactory>(api, reinterpret_cast<void*>(0xF0));
    FFIRenderPaint paint{factory};

    std::vector<Call> updates() { return fake.log().named("updatePaint"); }
    static uint16_t flags(const Call& c) { return static_cast<uint16_t>(c.number(2)); }
    static uint16_t count(const Call& c) { return static_cast<uint16_t>(c.number(4)); }

    static std::shared_ptr<RenderLinearGradient> linear(int stops) {
        std::vector<Color> colors;
        std::vector<double> positions;
        for (int i = 0; i < stops; ++i) {
            colors.push_back(static_cast<Color>(0xFF000000u + static_cast<uint32_t>(i)));
            positions.push_back(i / 10.0);
        }
        return std::make_shared<RenderLinearGradient>(Vec2D(1, 2), Vec2D(3, 4), colors, positions);
    }
};

TEST_F(FFIRenderPaintTest, EqualValuesLeaveThePaintClean) {
    paint.setColor(0x000000FF);  // the app-side default
    paint.setStyle(PaintingStyle::fill);
    paint.setBlendMode(BlendMode::srcOver);
    paint.nativePaint();
    EXPECT_EQ(fake.log().count("updatePaint"), 0u);
    paint.setThickness(NAN);  // NaN always counts as a change
    EXPECT_EQ(paint.dirty(), BufferedRenderPaint::kThickness);
}

TEST_F(FFIRenderPaintTest, ThicknessAndCapTravelTogether) {
    paint.setCap(StrokeCap::round);
    paint.setThickness(2.5);
    paint.nativePaint();
    auto u = updates();
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(flags(u[0]), 0x0014);
    EXPECT_EQ(count(u[0]), 0);
    EXPECT_FLOAT_EQ(at<float>(u[0], 0), 2.5f);
    EXPECT_EQ(at<uint8_t>(u[0], 4), 1);
    EXPECT_EQ(u[0].pointer(0), factory->handle());
    paint.nativePaint();
    EXPECT_EQ(updates().size(), 1u);
}

TEST_F(FFIRenderPaintTest, FixedFieldsFollowTheirOrder) {
    paint.setAdditiveness(0.5);
    paint.setFeather(3);
    paint.setStrokePosition(StrokePosition::outside);
    paint.setBlendMode(BlendMode::multiply);
    paint.setStyle(PaintingStyle::stroke);
    paint.update();
    auto u = updates().at(0);
    EXPECT_EQ(flags(u), 0x0721);
    EXPECT_EQ(at<uint8_t>(u, 0), 0);   // style
    EXPECT_EQ(at<uint8_t>(u, 1), 24);  // blend mode
    EXPECT_EQ(at<uint8_t>(u, 2), 2);   // stroke position
    EXPECT_FLOAT_EQ(at<float>(u, 3), 3);
    EXPECT_FLOAT_EQ(at<float>(u, 7), 0.5f);
}

TEST_F(FFIRenderPaintTest, LinearGradientWithColour) {
    paint.setGradient(linear(2));
    paint.setColor(0xFF112233);
    paint.update();
    auto u = updates();
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(flags(u[0]), 0x8082);
    EXPECT_EQ(count(u[0]), 2);
    EXPECT_EQ(at<uint32_t>(u[0], 0), 0xFF112233u);
    EXPECT_FLOAT_EQ(at<float>(u[0], 4), 0);
    EXPECT_EQ(at<uint32_t>(u[0], 8), 0xFF000000u);
    EXPECT_FLOAT_EQ(at<float>(u[0], 12), 0.1f);
    EXPECT_FLOAT_EQ(at<float>(u[0], 20), 1);  // start x
    EXPECT_FLOAT_EQ(at<float>(u[0], 32), 4);  // end y
}

TEST_F(FFIRenderPaintTest, GradientRemovalAndNeverHadOne) {
    paint.setThickness(1);
    paint.update();
    EXPECT_EQ(count(updates().back()), 0);
    paint.setGradient(linear(1));
    paint.update();
    paint.setGradient(nullptr);
    paint.update();
    EXPECT_EQ(count(updates().back()), 0xFFFF);
    EXPECT_EQ(flags(updates().back()), 0x8000);
}

TEST_F(FFIRenderPaintTest, AnyChangeResendsTheWholeGradient) {
    paint.setGradient(linear(3));
    paint.update();
    paint.setThickness(4);
    paint.update();
    auto u = updates().back();
    EXPECT_EQ(flags(u), 0x0084);
    EXPECT_EQ(count(u), 3);
    // The same gradient object again is no change; a new equal one is.
    paint.setGradient(paint.gradient());
    EXPECT_EQ(paint.dirty(), 0);
    paint.setGradient(linear(3));
    EXPECT_EQ(paint.dirty(), BufferedRenderPaint::kGradient);
}

TEST_F(FFIRenderPaintTest, RadialGradientOfThreeHundredStopsInChunks) {
    std::vector<Color> colors(300, 0xFFFFFFFF);
    std::vector<double> stops(300, 0.5);
    paint.setGradient(std::make_shared<RenderRadialGradient>(Vec2D(5, 6), 7, colors, stops));
    paint.update();
    auto u = updates();
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(flags(u[0]), 0x8040);
    EXPECT_EQ(count(u[0]), 126);
    EXPECT_EQ(flags(u[1]), 0x0040);
    EXPECT_EQ(count(u[1]), 126);
    EXPECT_EQ(flags(u[2]), 0x00C0);
    EXPECT_EQ(count(u[2]), 48);
    EXPECT_FLOAT_EQ(at<float>(u[2], 48 * 8 + 8), 7);  // radius after the centre
    EXPECT_EQ(paint.dirty(), 0);
}

TEST_F(FFIRenderPaintTest, ModulatedImageAndDispose) {
    paint.modulatedImage(nullptr,
                         ImageSampler{ImageSamplerWrap::repeat, ImageSamplerWrap::mirror,
                                      ImageSamplerFilter::nearest},
                         Mat2D::fromTranslate(3, 4));
    auto m = fake.log().named("paintModulatedImage").at(0);
    EXPECT_EQ(m.pointer(1), nullptr);
    EXPECT_EQ(m.number(2), 1 + 3 * 2 + 9);
    EXPECT_EQ(m.number(7), 3);
    paint.dispose();
    paint.dispose();
    EXPECT_EQ(fake.log().count("deleteRenderPaint"), 1u);
    paint.modulatedImage(nullptr, {}, Mat2D());
    EXPECT_EQ(fake.log().count("paintModulatedImage"), 1u);
}

TEST(ImageSampler, KeyRoundTrip) {
    for (int key = 0; key < 18; ++key) EXPECT_EQ(ImageSampler::fromKey(key).key(), key);
    EXPECT_EQ(ImageSampler{}.key(), 0);
    // Remainders are never negative.
    EXPECT_EQ(ImageSampler::fromKey(-1).wrapX, ImageSamplerWrap::mirror);
}

}  // namespace
}  // namespace kavo::native
