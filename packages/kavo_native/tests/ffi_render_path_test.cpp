#include "kavo_native/render/ffi_render_path.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_symbol_source.hpp"
#include "kavo_native/render/ffi_factory.hpp"

namespace kavo::native {
namespace {

using testing::FakeSymbolSource;

// Decodes a command batch as the native side reads it.
std::vector<std::pair<uint8_t, std::vector<float>>> decode(const testing::Call& call) {
    std::vector<std::pair<uint8_t, std::vector<float>>> out;
    std::size_t k = 0;
    for (int i = 0; i < static_cast<int>(call.number(1)); ++i) {
        uint8_t verb = call.bytes[k];
        int n = verb == 0 || verb == 1 ? 1 : verb == 2 ? 2 : verb == 4 ? 3 : 0;
        std::vector<float> pts(static_cast<std::size_t>(n) * 2);
        if (!pts.empty()) std::memcpy(pts.data(), &call.bytes[k + 1], pts.size() * 4);
        out.emplace_back(verb, pts);
        k += 1 + static_cast<std::size_t>(n) * 8;
    }
    return out;
}

class FFIRenderPathTest : public ::testing::Test {
protected:
    FakeSymbolSource fake;
    RenderBindings api{fake};
    std::shared_ptr<FFIFactory> factory =
        std::make_shared<FFIFactory>(api, reinterpret_cast<void*>(0xF0));
    std::unique_ptr<FFIRenderPath> path() {
        return std::make_unique<FFIRenderPath>(factory, false);
    }
};

TEST_F(FFIRenderPathTest, NeverFlushedPathStaysNull) {
    auto p = path();
    p->update();
    EXPECT_EQ(p->renderPath(), nullptr);
    EXPECT_TRUE(fake.log().calls.empty());
    p->dispose();
    EXPECT_TRUE(fake.log().calls.empty());
}

TEST_F(FFIRenderPathTest, FirstFlushMakesThePathThenAppends) {
    auto p = path();
    p->moveTo(1, 2);
    p->lineTo(3, 4);
    p->close();
    NativeHandle h = p->renderPath();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fake.log().names(), (std::vector<std::string>{"appendCommands", "makeRenderPath",
                                                            "renderPathSetFillRule"}));
    auto batch = decode(fake.log().calls[0]);
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].second, (std::vector<float>{1, 2}));
    EXPECT_EQ(batch[2].first, 5);
    EXPECT_EQ(fake.log().calls[1].pointer(0), factory->handle());
    EXPECT_TRUE(p->pendingVerbs().empty());

    fake.log().calls.clear();
    p->cubicTo(1, 1, 2, 2, 3, 3);
    EXPECT_EQ(p->renderPath(), h);
    EXPECT_EQ(fake.log().names(), (std::vector<std::string>{"appendCommands", "appendRenderPath"}));
    EXPECT_EQ(fake.log().calls[1].pointer(0), h);
}

TEST_F(FFIRenderPathTest, BatchesNeverPassTheBufferSize) {
    struct Case {
        int cubics;
        int lines;
        std::vector<int> batches;  // command counts per appendCommands
    };
    // 9 + 40 * 25 = 1009 bytes; the 41st cubic would reach 1034.
    const Case cases[] = {{41, 0, {41, 1}}, {40, 0, {41}}, {0, 112, {113}}, {0, 113, {113, 1}}};
    for (const auto& c : cases) {
        fake.log().calls.clear();
        auto p = path();
        p->moveTo(0, 0);
        for (int i = 0; i < c.cubics; ++i) p->cubicTo(i, 1, i, 2, i, 3);
        for (int i = 0; i < c.lines; ++i) p->lineTo(i, i);
        p->update();
        std::vector<int> got;
        for (const auto& call : fake.log().named("appendCommands")) {
            got.push_back(static_cast<int>(call.number(1)));
            std::size_t used = 0;
            for (const auto& [verb, pts] : decode(call)) used += 1 + pts.size() * 4;
            EXPECT_LE(used, 1023u);
        }
        EXPECT_EQ(got, c.batches) << c.cubics << " cubics, " << c.lines << " lines";
    }
}

TEST_F(FFIRenderPathTest, FillTypeSentOnlyOnChangeAndAgainWhenMade) {
    auto p = path();
    p->setFillType(PathFillType::nonZero);
    EXPECT_TRUE(fake.log().calls.empty());
    p->setFillType(PathFillType::evenOdd);
    ASSERT_EQ(fake.log().count("renderPathSetFillRule"), 1u);
    EXPECT_EQ(fake.log().calls[0].pointer(0), nullptr);
    p->moveTo(0, 0);
    p->update();
    auto sets = fake.log().named("renderPathSetFillRule");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].number(1), 1);
    EXPECT_NE(sets[1].pointer(0), nullptr);
}

TEST_F(FFIRenderPathTest, ResetThenAddPathsOnAnEagerPath) {
    FFIRenderPath target(factory, true);
    ASSERT_EQ(fake.log().count("makeEmptyRenderPath"), 1u);
    auto a = path();
    a->moveTo(0, 0);
    auto b = path();
    b->moveTo(1, 1);
    target.reset();
    target.addPath(*a, Mat2D::fromTranslate(5, 6));
    target.addPath(*b, Mat2D());
    auto adds = fake.log().named("addPath");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].pointer(0), target.nativePath());
    EXPECT_EQ(adds[0].pointer(1), a->nativePath());
    EXPECT_EQ(adds[0].number(6), 5);
    EXPECT_EQ(adds[0].number(7), 6);
    EXPECT_EQ(fake.log().count("rewindRenderPath"), 1u);
}

TEST_F(FFIRenderPathTest, QueriesFlushAndReadTheScratchBuffer) {
    auto p = path();
    p->moveTo(0, 0);
    fake.log().answers["renderPathBounds"] = [](const testing::Call& c) {
        float v[4] = {1, 2, 3, 4};
        std::memcpy(const_cast<void*>(c.pointer(8)), v, sizeof v);
        return 0;
    };
    AABB b = p->computeBounds(Mat2D());
    EXPECT_EQ(b, AABB(1, 2, 3, 4));
    EXPECT_EQ(fake.log().count("makeRenderPath"), 1u);

    // A mirroring transform sends a negative determinant.
    p->isClockwise(Mat2D(-1, 0, 0, 1, 0, 0));
    EXPECT_EQ(fake.log().named("renderPathIsClockwise").back().number(2), -1);

    fake.log().answers["renderPathColinearCheck"] = [](const testing::Call&) { return 0; };
    EXPECT_FALSE(p->isColinear().has_value());
    fake.log().answers["renderPathColinearCheck"] = [](const testing::Call& c) {
        float v[4] = {0, 1, 10, 11};
        std::memcpy(const_cast<void*>(c.pointer(2)), v, sizeof v);
        return 1;
    };
    auto seg = p->isColinear();
    ASSERT_TRUE(seg.has_value());

    p->hitTest(Vec2D(3, 4), 2, Mat2D());
    auto hit = fake.log().named("renderPathHitTest").back();
    EXPECT_EQ(hit.number(2), 3);
    EXPECT_EQ(hit.number(4), 2);
    EXPECT_EQ(hit.number(5), 1);  // identity xx
}

TEST_F(FFIRenderPathTest, ReadBackGrowsOnceAndChainsStartPoints) {
    auto p = path();
    p->moveTo(0, 0);
    int calls = 0;
    fake.log().answers["renderPathCopyBuffers"] = [&calls](const testing::Call& c) -> int64_t {
        ++calls;
        uint32_t capacity = static_cast<uint32_t>(c.number(3));
        if (capacity < 100) return -100;
        auto* verbs = static_cast<uint8_t*>(const_cast<void*>(c.pointer(2)));
        auto* pts = static_cast<float*>(const_cast<void*>(c.pointer(4)));
        const uint8_t v[] = {0, 1, 4, 5};
        const float f[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        std::memcpy(verbs, v, sizeof v);
        std::memcpy(pts, f, sizeof f);
        return 4;
    };
    auto cmds = p->commands();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(FFIRenderPath::readBackCapacity(), 100u);
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[1].points, (std::vector<Vec2D>{{1, 2}, {3, 4}}));
    EXPECT_EQ(cmds[2].points, (std::vector<Vec2D>{{3, 4}, {5, 6}, {7, 8}, {9, 10}}));
    EXPECT_TRUE(cmds[3].points.empty());

    fake.log().answers["renderPathCopyBuffers"] = [](const testing::Call& c) -> int64_t {
        static_cast<uint8_t*>(const_cast<void*>(c.pointer(2)))[0] = 3;
        return 1;
    };
    try {
        p->commands();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown path command 3");
    }
    // Still too small after growing: nothing.
    fake.log().answers["renderPathCopyBuffers"] = [](const testing::Call& c) -> int64_t {
        return -static_cast<int64_t>(c.number(3)) - 1;
    };
    EXPECT_TRUE(p->commands().empty());
}

TEST_F(FFIRenderPathTest, DisposeFlushesDeletesOnceAndFinalizerCoversTheRest) {
    {
        auto p = path();
        p->moveTo(0, 0);
        p->update();
        p->lineTo(1, 1);
        p->dispose();
        p->dispose();
        EXPECT_EQ(fake.log().count("appendRenderPath"), 1u);
        EXPECT_EQ(fake.log().count("deleteRenderPath"), 1u);
        // A disposed path that gets commands again makes a new native path.
        p->moveTo(2, 2);
        p->update();
        EXPECT_EQ(fake.log().count("makeRenderPath"), 2u);
    }
    EXPECT_EQ(fake.log().count("deleteRenderPath"), 2u);
}

TEST_F(FFIRenderPathTest, WrappedPointerIsOwned) {
    {
        auto p = FFIRenderPath::fromPointer(factory, reinterpret_cast<void*>(0x77));
        EXPECT_EQ(p->fillType(), PathFillType::nonZero);
    }
    auto deletes = fake.log().named("deleteRenderPath");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].pointer(0), reinterpret_cast<void*>(0x77));
}

TEST_F(FFIRenderPathTest, MissingDeleteDoesNotEndTheProcess) {
    fake.remove("deleteRenderPath");
    auto p = path();
    p->moveTo(0, 0);
    p->update();
    EXPECT_THROW(p->dispose(), NativeSymbolError);
    p.reset();  // the destructor swallows the same failure
}

TEST_F(FFIRenderPathTest, SymbolsAreLookedUpOnce) {
    for (int i = 0; i < 3; ++i) {
        auto p = path();
        p->moveTo(i, i);
        p->update();
    }
    EXPECT_EQ(fake.lookups("appendCommands"), 1);
    EXPECT_EQ(fake.lookups("makeRenderPath"), 1);
}

}  // namespace
}  // namespace kavo::native
