#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../src/objects.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

// PNG bytes of a w x h image: left half red, right half blue.
std::vector<uint8_t> png(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* v = static_cast<std::vector<uint8_t>*>(closure);
            v->insert(v->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

class RenderImage : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = createHeadlessRenderer(createHeadlessContext(true), 40, 40);
        headlessClear(target_, true, 0xFFFFFFFF);
        renderer_ = headlessMakeRenderer(target_);
    }
    void TearDown() override { destroyHeadlessRenderer(target_); }

    std::array<int, 4> pixel(int x, int y) {
        std::vector<uint8_t> px(40 * 40 * 4);
        headlessFlush(target_, 1);
        headlessReadPixels(target_, px.data());
        const uint8_t* p = &px[static_cast<std::size_t>((y * 40 + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }

    KavoRenderTarget* target_ = nullptr;
    KavoRenderer* renderer_ = nullptr;
};

TEST_F(RenderImage, DecodeReportsSizeAndRejectsCorruptBytes) {
    auto bytes = png(20, 10);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(renderImageWidth(image), 20);
    EXPECT_EQ(renderImageHeight(image), 10);
    deleteRenderImage(image);

    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(decodeRenderImage(kavoFactory(), bytes.data(), bytes.size()), nullptr);
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_EQ(decodeRenderImage(kavoFactory(), junk, sizeof junk), nullptr);
    EXPECT_EQ(decodeRenderImage(kavoFactory(), nullptr, 10), nullptr);
    EXPECT_EQ(renderImageWidth(nullptr), 0);
}

TEST_F(RenderImage, DrawImageAtOpacityUnderTheTransform) {
    auto bytes = png(20, 20);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    transform(renderer_, 2, 0, 0, 2, 0, 0);
    drawImage(renderer_, image, 9, 3, 1, 0);  // nearest filter
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(35, 35), (std::array<int, 4>{0, 0, 255, 255}));
    deleteRenderImage(image);
}

TEST_F(RenderImage, MeshMapsTextureCoordinatesAndChecksIndices) {
    auto bytes = png(20, 20);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    KavoRenderBuffer* vertices = makeVertexRenderBuffer(kavoFactory(), 4);
    KavoRenderBuffer* uvs = makeVertexRenderBuffer(kavoFactory(), 4);
    KavoRenderBuffer* indices = makeIndexRenderBuffer(kavoFactory(), 9);
    // A quad over the whole target showing the image mirrored left to right.
    const float v[] = {0, 0, 40, 0, 40, 40, 0, 40};
    const float uv[] = {1, 0, 0, 0, 0, 1, 1, 1};
    const uint16_t ix[] = {0, 1, 2, 0, 2, 3, 0, 1, 77};  // the last triangle is out of range
    std::memcpy(mapRenderBuffer(vertices), v, sizeof v);
    unmapRenderBuffer(vertices);
    std::memcpy(mapRenderBuffer(uvs), uv, sizeof uv);
    unmapRenderBuffer(uvs);
    std::memcpy(mapRenderBuffer(indices), ix, sizeof ix);
    unmapRenderBuffer(indices);
    // Counts larger than the buffers are cut to what they hold.
    drawImageMesh(renderer_, image, vertices, uvs, indices, 400, 900, 9, 3, 1, 0);
    auto left = pixel(5, 20);
    auto right = pixel(35, 20);
    EXPECT_GT(left[2], 240);
    EXPECT_LT(left[0], 15);
    EXPECT_GT(right[0], 240);
    deleteRenderBuffer(vertices);
    deleteRenderBuffer(uvs);
    deleteRenderBuffer(indices);
    deleteRenderImage(image);
    EXPECT_EQ(makeVertexRenderBuffer(kavoFactory(), 0), nullptr);
    EXPECT_EQ(mapRenderBuffer(nullptr), nullptr);
}

TEST_F(RenderImage, ImagePaintFillsAPath) {
    auto bytes = png(20, 20);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    KavoRenderPaint* paint = makeRenderPaint(kavoFactory());
    paintModulatedImage(paint, image, 9, 2, 0, 0, 2, 0, 0);
    KavoRenderPath* all = kavo::native::testing::Commands().rect(0, 0, 40, 40).make();
    drawPath(renderer_, all, paint);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(35, 5), (std::array<int, 4>{0, 0, 255, 255}));
    paintModulatedImage(paint, nullptr, 0, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(paint->image, nullptr);
    deleteRenderPath(all);
    deleteRenderPaint(paint);
    deleteRenderImage(image);
}

TEST(DeferredSession, CountsFramesOfItsTargetsAndResets) {
    KavoDeferredSession* ctx = kavoContextDeferredSession(kavoFactory());
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(kavoContextDeferredSession(kavoFactory()), ctx);
    EXPECT_EQ(kavoContextDeferredSession(nullptr), nullptr);
    EXPECT_EQ(kavoMakeDeferredSession(nullptr), nullptr);
    int gpu = 0;
    KavoDeferredSession* s = kavoMakeDeferredSession(&gpu);
    KavoRenderTarget* t = kavoCreateTextureTarget(4, 4);
    kavoTextureUseDeferredSession(t, s);
    EXPECT_TRUE(clear(t, true, 0xFF000000));
    EXPECT_TRUE(flush(t, 1));
    EXPECT_TRUE(flush(t, 1));
    uint64_t ui = 9, render = 9, other = 9;
    uint32_t frames = 0;
    kavoDeferredThreadStats(s, &ui, &render, &frames, &other);
    EXPECT_EQ(frames, 2u);
    kavoDeferredThreadStats(s, &ui, &render, &frames, &other);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(kavoDeferredCanAccept(s), 1);
    EXPECT_EQ(kavoRenderTargetWidth(t), 4);
    EXPECT_GE(kavoRenderTargetStride(t), 16);
    EXPECT_NE(kavoRenderTargetPixels(t), nullptr);
    kavoDestroyTextureTarget(t);
    kavoDeleteDeferredSession(s);
    kavoDeleteDeferredSession(ctx);  // the context's own session survives
    EXPECT_EQ(kavoContextDeferredSession(kavoFactory()), ctx);
}

}  // namespace
