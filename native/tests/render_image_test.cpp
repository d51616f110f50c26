#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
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

// An n x n grid of cells (two triangles each) over the square at (x, y) of the
// given size, showing the whole image.
struct GridMesh {
    GridMesh(int n, float x, float y, float size) {
        int side = n + 1;
        vertices = makeVertexRenderBuffer(kavoFactory(), static_cast<uint32_t>(side * side));
        uvs = makeVertexRenderBuffer(kavoFactory(), static_cast<uint32_t>(side * side));
        indexCount = static_cast<uint32_t>(n * n * 6);
        indices = makeIndexRenderBuffer(kavoFactory(), indexCount);
        auto* v = static_cast<float*>(mapRenderBuffer(vertices));
        auto* uv = static_cast<float*>(mapRenderBuffer(uvs));
        auto* ix = static_cast<uint16_t*>(mapRenderBuffer(indices));
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                int k = (r * side + c) * 2;
                uv[k] = static_cast<float>(c) / n;
                uv[k + 1] = static_cast<float>(r) / n;
                v[k] = x + uv[k] * size;
                v[k + 1] = y + uv[k + 1] * size;
            }
        }
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                auto at = [&](int dr, int dc) {
                    return static_cast<uint16_t>((r + dr) * side + c + dc);
                };
                // Alternate the diagonals and the winding, as meshes do.
                const uint16_t cell[6] = {at(0, 0), at(0, 1), at(1, 1),
                                          at(0, 0), at(1, 0), at(1, 1)};
                std::memcpy(ix + (r * n + c) * 6, cell, sizeof cell);
            }
        }
        unmapRenderBuffer(vertices);
        unmapRenderBuffer(uvs);
        unmapRenderBuffer(indices);
        vertexCount = static_cast<uint32_t>(side * side);
    }
    ~GridMesh() {
        deleteRenderBuffer(vertices);
        deleteRenderBuffer(uvs);
        deleteRenderBuffer(indices);
    }
    GridMesh(const GridMesh&) = delete;
    GridMesh& operator=(const GridMesh&) = delete;
    KavoRenderBuffer* vertices;
    KavoRenderBuffer* uvs;
    KavoRenderBuffer* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
};

// Straight RGBA of a 40 x 40 target after drawing.
std::vector<uint8_t> drawn(const std::function<void(KavoRenderer*)>& draw) {
    KavoRenderTarget* target = createHeadlessRenderer(createHeadlessContext(true), 40, 40);
    headlessClear(target, true, 0xC0C86432);
    draw(headlessMakeRenderer(target));
    headlessFlush(target, 1);
    std::vector<uint8_t> px(40 * 40 * 4);
    headlessReadPixels(target, px.data());
    destroyHeadlessRenderer(target);
    return px;
}

int pixelsOffByMoreThan(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int limit) {
    int off = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (std::abs(int(a[i + k]) - int(b[i + k])) > limit) {
                ++off;
                break;
            }
        }
    }
    return off;
}

TEST_F(RenderImage, MeshMatchesTheImageUnderEveryBlendModeWithoutSeams) {
    auto bytes = png(20, 20);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    // Cell edges at thirds of a pixel: every inner edge crosses pixels.
    GridMesh mesh(6, 10, 10, 20);
    for (uint8_t blend = 0; blend <= 28; ++blend) {
        SCOPED_TRACE(::testing::Message() << "blend " << int(blend));
        auto want = drawn([&](KavoRenderer* r) {
            transform(r, 1, 0, 0, 1, 10, 10);
            drawImage(r, image, 0, blend, 0.8f, 0);
        });
        auto got = drawn([&](KavoRenderer* r) {
            drawImageMesh(r, image, mesh.vertices, mesh.uvs, mesh.indices, mesh.vertexCount,
                          mesh.indexCount, 0, blend, 0.8f, 0);
        });
        EXPECT_EQ(pixelsOffByMoreThan(got, want, 3), 0);
    }
    deleteRenderImage(image);
}

TEST_F(RenderImage, ImagePaintFillsAPathAndOutlivesItsImage) {
    auto bytes = png(20, 20);
    KavoRenderImage* image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    KavoRenderImage* other = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    KavoRenderPaint* paint = makeRenderPaint(kavoFactory());
    paintModulatedImage(paint, other, 9, 1, 0, 0, 1, 0, 0);
    paintModulatedImage(paint, image, 9, 2, 0, 0, 2, 0, 0);  // replaces the first image
    deleteRenderImage(other);
    // The application disposed of the image; the paint still draws it.
    deleteRenderImage(image);
    KavoRenderPath* all = kavo::native::testing::Commands().rect(0, 0, 40, 40).make();
    drawPath(renderer_, all, paint);
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(35, 5), (std::array<int, 4>{0, 0, 255, 255}));
    paintModulatedImage(paint, nullptr, 0, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(paint->image, nullptr);
    // A paint deleted while it holds an image releases it (checked for leaks).
    image = decodeRenderImage(kavoFactory(), bytes.data(), bytes.size());
    paintModulatedImage(paint, image, 9, 1, 0, 0, 1, 0, 0);
    deleteRenderImage(image);
    deleteRenderPaint(paint);
    deleteRenderPath(all);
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

TEST(DeferredSession, EitherOfSessionAndTargetMayGoFirst) {
    int gpu = 0;
    KavoDeferredSession* first = kavoMakeDeferredSession(&gpu);
    KavoDeferredSession* second = kavoMakeDeferredSession(&gpu);
    KavoRenderTarget* a = kavoCreateTextureTarget(4, 4);
    KavoRenderTarget* b = kavoCreateTextureTarget(4, 4);
    kavoTextureUseDeferredSession(a, first);
    kavoTextureUseDeferredSession(b, first);
    kavoTextureUseDeferredSession(b, second);  // moves to the second session
    kavoDeleteDeferredSession(first);
    // The target no longer counts into the deleted session.
    EXPECT_TRUE(flush(a, 1));
    EXPECT_EQ(a->session, nullptr);
    EXPECT_TRUE(flush(b, 1));
    uint32_t frames = 0;
    kavoDeferredThreadStats(second, nullptr, nullptr, &frames, nullptr);
    EXPECT_EQ(frames, 1u);
    kavoDestroyTextureTarget(b);
    EXPECT_TRUE(second->targets.empty());
    kavoDeleteDeferredSession(second);
    kavoDestroyTextureTarget(a);
}

}  // namespace
