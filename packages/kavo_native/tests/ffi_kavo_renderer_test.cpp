#include "kavo_native/render/ffi_kavo_renderer.hpp"

#include <gtest/gtest.h>

#include "fake_symbol_source.hpp"
#include "kavo_native/render/ffi_factory.hpp"
#include "kavo_native/render/ffi_render_image.hpp"
#include "kavo_native/render/ffi_render_paint.hpp"
#include "kavo_native/render/ffi_render_path.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

using testing::address;

class FFIKavoRendererTest : public ::testing::Test {
protected:
    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::shared_ptr<FFIFactory> factory = std::make_shared<FFIFactory>(api, address(0xF0));
    FFIKavoRenderer renderer{factory, address(0xA0)};
};

TEST_F(FFIKavoRendererTest, DrawPathFlushesPathThenPaintThenDraws) {
    FFIRenderPath path(factory, false);
    path.moveTo(0, 0);
    path.lineTo(1, 1);
    FFIRenderPaint paint(factory);
    paint.setColor(0xFFFF0000);
    fake.log().calls.clear();
    renderer.drawPath(path, paint);
    EXPECT_EQ(fake.log().names(),
              (std::vector<std::string>{"appendCommands", "makeRenderPath", "renderPathSetFillRule",
                                        "updatePaint", "drawPath"}));
    auto draw = fake.log().named("drawPath")[0];
    EXPECT_EQ(draw.pointer(0), address(0xA0));
    EXPECT_EQ(draw.pointer(1), path.nativePath());
}

TEST_F(FFIKavoRendererTest, EmptyPathDrawsWithANullHandle) {
    FFIRenderPath path(factory, false);
    FFIRenderPaint paint(factory);
    renderer.drawPath(path, paint);
    EXPECT_EQ(fake.log().named("drawPath").at(0).pointer(1), nullptr);
}

TEST_F(FFIKavoRendererTest, ImageDefaultsAndMeshBuffers) {
    FFIRenderImage image(api, address(0x1));
    renderer.drawImage(image, BlendMode::screen, 0.5);
    auto d = fake.log().named("drawImage").at(0);
    EXPECT_EQ(d.number(2), 0);  // default sampler
    EXPECT_EQ(d.number(3), 14);
    EXPECT_FLOAT_EQ(static_cast<float>(d.number(4)), 0.5f);
    EXPECT_EQ(d.number(5), 0);  // no additiveness

    auto v = factory->makeVertexBuffer(4);
    auto uv = factory->makeVertexBuffer(4);
    auto ix = factory->makeIndexBuffer(6);
    static_cast<FFIVertexRenderBuffer&>(*v).setVertices({0, 0, 1, 0, 1, 1, 0, 1});
    static_cast<FFIVertexRenderBuffer&>(*v).setVertices({0, 0, 2, 0, 2, 2, 0, 2});
    static_cast<FFIIndexRenderBuffer&>(*ix).setIndices(
        std::make_shared<std::vector<uint16_t>>(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    std::vector<float> memory(8, -1);
    std::vector<uint16_t> indexMemory(6);
    NativeHandle indexHandle = static_cast<FFIIndexRenderBuffer&>(*ix).handle();
    fake.log().answers["mapRenderBuffer"] = [&](const testing::Call& c) {
        void* m = c.pointer(0) == indexHandle ? static_cast<void*>(indexMemory.data())
                                              : static_cast<void*>(memory.data());
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m));
    };
    renderer.drawImageMesh(
        image, *v, *uv, *ix, BlendMode::srcOver, 1,
        ImageSampler{ImageSamplerWrap::clamp, ImageSamplerWrap::clamp, ImageSamplerFilter::nearest},
        0.25);
    // Only the second vertex array was copied, once; the uv buffer had nothing.
    EXPECT_EQ(memory, (std::vector<float>{0, 0, 2, 0, 2, 2, 0, 2}));
    EXPECT_EQ(indexMemory, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(fake.log().count("mapRenderBuffer"), 2u);
    EXPECT_EQ(fake.log().count("unmapRenderBuffer"), 2u);
    auto mesh = fake.log().named("drawImageMesh").at(0);
    EXPECT_EQ(mesh.number(5), 4);
    EXPECT_EQ(mesh.number(6), 6);
    EXPECT_EQ(mesh.number(7), 9);
    EXPECT_FLOAT_EQ(static_cast<float>(mesh.number(10)), 0.25f);
    renderer.drawImageMesh(image, *v, *uv, *ix, BlendMode::srcOver, 1);
    EXPECT_EQ(fake.log().count("mapRenderBuffer"), 2u);
}

TEST_F(FFIKavoRendererTest, NestedMasksReturnToTheRightRenderer) {
    std::vector<uintptr_t> made = {0xB1, 0xB2};
    fake.log().answers["rendererBeginMask"] = [&made](const testing::Call&) {
        auto r = made.front();
        made.erase(made.begin());
        return static_cast<int64_t>(r);
    };
    fake.log().answers["rendererBeginMaskSource"] = [](const testing::Call& c) {
        return static_cast<int64_t>(c.number(0)) + 0x100;
    };
    ASSERT_TRUE(renderer.beginMask(MaskMode::luminance, AABB(0, 0, 10, 10), 7, 2));
    EXPECT_EQ(renderer.nativeRenderer(), address(0xB1));
    ASSERT_TRUE(renderer.beginMask(MaskMode::alpha, AABB(0, 0, 5, 5), 8, 1));
    renderer.beginMaskSource();
    EXPECT_EQ(renderer.nativeRenderer(), address(0xB1 + 0x100));
    renderer.endMask();
    EXPECT_EQ(renderer.nativeRenderer(), address(0xB1));
    renderer.beginMaskSource();
    EXPECT_EQ(renderer.nativeRenderer(), address(0xA0 + 0x100));
    renderer.endMask();
    EXPECT_EQ(renderer.nativeRenderer(), address(0xA0));
    EXPECT_EQ(renderer.maskDepth(), 0u);
    auto begin = fake.log().named("rendererBeginMask").at(0);
    EXPECT_EQ(begin.pointer(1), factory->handle());
    EXPECT_EQ(begin.number(2), 7);
    EXPECT_EQ(begin.number(3), 2);
    EXPECT_EQ(begin.number(6), 10);
    // Source and end on an empty stack do nothing.
    renderer.beginMaskSource();
    renderer.endMask();
    EXPECT_EQ(fake.log().count("rendererEndMask"), 2u);
}

TEST_F(FFIKavoRendererTest, FailedBeginPushesNothing) {
    int calls = 0;
    fake.log().answers["rendererBeginMask"] = [&calls](const testing::Call&) -> int64_t {
        return ++calls == 1 ? 0xB1 : 0;
    };
    ASSERT_TRUE(renderer.beginMask(MaskMode::alpha, AABB(0, 0, 1, 1), 1, 1));
    EXPECT_FALSE(renderer.beginMask(MaskMode::alpha, AABB(0, 0, 1, 1), 2, 1));
    EXPECT_EQ(renderer.maskDepth(), 1u);
    renderer.endMask();
    EXPECT_EQ(renderer.nativeRenderer(), address(0xA0));
}

TEST(FFIKavoRendererWithoutMasks, SubstitutesAnswerNeutrally) {
    FakeSymbolSource fake;
    fake.remove("rendererBeginMask");
    RenderBindings api{fake};
    auto factory = std::make_shared<FFIFactory>(api, address(0xF0));
    FFIKavoRenderer renderer(factory, address(0xA0));
    EXPECT_FALSE(renderer.beginMask(MaskMode::alpha, AABB(0, 0, 1, 1), 1, 1));
    EXPECT_EQ(acquireLayerMaskHandle(api), 0u);
    releaseLayerMaskHandle(0, api);
    renderer.beginMaskSource();
    renderer.endMask();
    EXPECT_TRUE(fake.log().calls.empty());
    EXPECT_EQ(fake.lookups("rendererBeginMask"), 1);
    EXPECT_EQ(fake.lookups("rendererReleaseMask"), 0);
}

TEST(FFIKavoRendererWithoutMasks, ALibraryWithPartOfTheMaskFunctionsHasNone) {
    for (const char* missing : {"rendererBeginMaskSource", "rendererEndMask",
                                "rendererAcquireMaskHandle", "rendererReleaseMask"}) {
        SCOPED_TRACE(missing);
        FakeSymbolSource fake;
        fake.remove(missing);
        RenderBindings api{fake};
        EXPECT_FALSE(api.hasLayerMask());
        auto factory = std::make_shared<FFIFactory>(api, address(0xF0));
        FFIKavoRenderer renderer(factory, address(0xA0));
        EXPECT_FALSE(renderer.beginMask(MaskMode::alpha, AABB(0, 0, 1, 1), 1, 1));
        EXPECT_EQ(acquireLayerMaskHandle(api), 0u);
        EXPECT_NO_THROW(renderer.beginMaskSource());
        EXPECT_NO_THROW(renderer.endMask());
        EXPECT_NO_THROW(releaseLayerMaskHandle(7, api));
        EXPECT_TRUE(fake.log().calls.empty());
    }
}

TEST_F(FFIKavoRendererTest, StateTransformAndOpacity) {
    renderer.save();
    renderer.transform(Mat2D(1, 2, 3, 4, 5, 6));
    renderer.modulateOpacity(0.5);
    renderer.restore();
    EXPECT_EQ(fake.log().names(),
              (std::vector<std::string>{"save", "transform", "modulateOpacity", "restore"}));
    auto t = fake.log().named("transform")[0];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.number(static_cast<std::size_t>(i) + 1), i + 1);
    EXPECT_EQ(fake.log().named("modulateOpacity")[0].number(1), 0.5);
}

}  // namespace
}  // namespace kavo::native
