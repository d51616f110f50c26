#include "kavo_native/render/ffi_render_image.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_symbol_source.hpp"
#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

class FFIRenderImageTest : public ::testing::Test {
protected:
    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::shared_ptr<FFIFactory> factory =
        std::make_shared<FFIFactory>(api, reinterpret_cast<void*>(0xF0));
};

TEST_F(FFIRenderImageTest, DecodeHandsACopyAndWrapsTheResult) {
    std::vector<uint8_t> seen;
    fake.log().answers["decodeRenderImage"] = [&seen](const testing::Call& c) -> int64_t {
        const auto* b = static_cast<const uint8_t*>(c.pointer(1));
        seen.assign(b, b + static_cast<std::size_t>(c.number(2)));
        return seen.size() > 2 ? 0x500 : 0;
    };
    std::vector<uint8_t> bytes{1, 2, 3};
    auto image = factory->decodeImage(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(seen, bytes);
    EXPECT_NE(fake.log().named("decodeRenderImage")[0].pointer(1), bytes.data());
    EXPECT_EQ(factory->decodeImage({1}), nullptr);
    EXPECT_EQ(factory->decodeImage({}), nullptr);

    fake.log().answers["renderImageWidth"] = [](const testing::Call&) { return 640; };
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(fake.log().count("renderImageWidth"), 2u);  // asked on every read
    image->dispose();
    image->dispose();
    EXPECT_EQ(fake.log().count("deleteRenderImage"), 1u);
}

TEST_F(FFIRenderImageTest, BuffersOfNoElementsAreNotMade) {
    EXPECT_EQ(factory->makeVertexBuffer(0), nullptr);
    EXPECT_EQ(factory->makeIndexBuffer(-3), nullptr);
    EXPECT_EQ(fake.log().calls.size(), 0u);
    {
        auto b = factory->makeIndexBuffer(6);
        EXPECT_EQ(b->count(), 6);
    }
    EXPECT_EQ(fake.log().count("deleteRenderBuffer"), 1u);
}

TEST_F(FFIRenderImageTest, VerticesAreCopiedIndicesAreShared) {
    std::vector<uint8_t> memory(64, 0);
    fake.log().answers["mapRenderBuffer"] = [&memory](const testing::Call&) {
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(memory.data()));
    };
    FFIVertexRenderBuffer vertices(api, reinterpret_cast<void*>(0x1), 2);
    std::vector<float> v{1, 2, 3, 4};
    vertices.setVertices(v);
    v[0] = 99;
    vertices.update();
    float got[4];
    std::memcpy(got, memory.data(), sizeof got);
    EXPECT_EQ(got[0], 1);

    FFIIndexRenderBuffer indices(api, reinterpret_cast<void*>(0x2), 3);
    auto ix = std::make_shared<std::vector<uint16_t>>(std::vector<uint16_t>{0, 1, 2});
    indices.setIndices(ix);
    (*ix)[0] = 7;
    indices.update();
    uint16_t idx[3];
    std::memcpy(idx, memory.data(), sizeof idx);
    EXPECT_EQ(idx[0], 7);
    EXPECT_FALSE(indices.hasPending());
}

TEST_F(FFIRenderImageTest, LongerArraysAreCutToTheBuffer) {
    std::vector<float> memory(4, 0);
    std::vector<float> guard(4, -1);
    fake.log().answers["mapRenderBuffer"] = [&memory](const testing::Call&) {
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(memory.data()));
    };
    FFIVertexRenderBuffer vertices(api, reinterpret_cast<void*>(0x1), 2);
    vertices.setVertices({1, 2, 3, 4, 5, 6, 7, 8});
    vertices.update();
    EXPECT_EQ(memory, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(guard, (std::vector<float>(4, -1)));
}

}  // namespace
}  // namespace kavo::native
