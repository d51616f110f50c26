#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "../src/objects.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

using kavo::native::testing::Commands;

struct PathDeleter {
    void operator()(KavoRenderPath* p) const { deleteRenderPath(p); }
};
using Path = std::unique_ptr<KavoRenderPath, PathDeleter>;

Path make(const Commands& c) {
    return Path(c.make());
}

std::array<float, 4> bounds(KavoRenderPath* p, bool precise, KavoMat2D m = {1, 0, 0, 1, 0, 0}) {
    std::array<float, 4> out{};
    (precise ? renderPathPreciseBounds : renderPathBounds)(kavoFactory(), p, m.xx, m.xy, m.yx, m.yy,
                                                           m.tx, m.ty, out.data());
    return out;
}

TEST(RenderPath, BatchesAccumulateUntilMakeOrAppend) {
    std::array<uint8_t, KAVO_SCRATCH_BUFFER_SIZE> buffer{};
    // Each make or append takes exactly what was staged since the last one.
    deleteRenderPath(Commands().move(0, 0).line(10, 0).make());
    Path first = make(Commands().move(1, 2).line(3, 4));
    Path second(makeEmptyRenderPath(kavoFactory()));
    buffer[0] = KAVO_VERB_CLOSE;
    appendCommands(buffer.data(), 1);
    appendRenderPath(second.get());
    // Staging is empty again: the next path holds only its own commands.
    Path third = make(Commands().move(5, 5));
    EXPECT_EQ(first->data.verbs, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(third->data.verbs, (std::vector<uint8_t>{0}));
    deleteRenderPath(makeRenderPath(kavoFactory()));
}

TEST(RenderPath, BatchDecodingStopsAtTheBufferEnd) {
    std::array<uint8_t, KAVO_SCRATCH_BUFFER_SIZE> buffer{};
    buffer.fill(KAVO_VERB_LINE);  // every command claims 8 bytes of points
    appendCommands(buffer.data(), 100000);
    Path p(makeRenderPath(kavoFactory()));
    // 1024 bytes hold 113 whole line commands; the count asked for more.
    EXPECT_EQ(std::count(p->data.verbs.begin(), p->data.verbs.end(), KAVO_VERB_LINE), 113);
    appendCommands(nullptr, 5);
    deleteRenderPath(makeRenderPath(kavoFactory()));
}

TEST(RenderPath, NullHandlesAreIgnored) {
    EXPECT_EQ(renderPathSetFillRule(nullptr, 1), nullptr);
    EXPECT_EQ(rewindRenderPath(nullptr), nullptr);
    deleteRenderPath(nullptr);
    EXPECT_FALSE(renderPathHasBounds(kavoFactory(), nullptr));
    EXPECT_EQ(renderPathCopyBuffers(kavoFactory(), nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_FALSE(renderPathHitTest(kavoFactory(), nullptr, 0, 0, 1, 1, 0, 0, 1, 0, 0));
}

TEST(RenderPath, PlainAndPreciseBounds) {
    // A cubic bulging up to y = -7.5 with control points at y = -10.
    Path p = make(Commands().move(0, 0).cubic(0, -10, 10, -10, 10, 0));
    EXPECT_EQ(bounds(p.get(), false), (std::array<float, 4>{0, -10, 10, 0}));
    auto precise = bounds(p.get(), true);
    EXPECT_NEAR(precise[1], -7.5f, 1e-4);
    EXPECT_NEAR(precise[3], 0, 1e-6);
    auto moved = bounds(p.get(), false, {2, 0, 0, 2, 5, 5});
    EXPECT_EQ(moved, (std::array<float, 4>{5, -15, 25, 5}));
}

TEST(RenderPath, LengthHitTestAndWinding) {
    Path square = make(Commands().rect(0, 0, 10, 10));
    EXPECT_NEAR(renderPathPreciseLength(kavoFactory(), square.get(), 1, 0, 0, 1, 0, 0), 40, 1e-3);
    EXPECT_NEAR(renderPathPreciseLength(kavoFactory(), square.get(), 2, 0, 0, 2, 0, 0), 80, 1e-3);

    struct Hit {
        float x, y, radius;
        bool hit;
    };
    for (const Hit h : {Hit{5, 5, 0, true}, Hit{12, 5, 1, false}, Hit{12, 5, 2.5f, true},
                        Hit{-1, -1, 1, false}}) {
        EXPECT_EQ(
            renderPathHitTest(kavoFactory(), square.get(), h.x, h.y, h.radius, 1, 0, 0, 1, 0, 0),
            h.hit)
            << h.x << "," << h.y << " r " << h.radius;
    }
    // Transformed: the square now spans 100..110.
    EXPECT_TRUE(renderPathHitTest(kavoFactory(), square.get(), 105, 105, 0, 1, 0, 0, 1, 100, 100));

    // (0,0) -> (10,0) -> (10,10) runs clockwise on a y-down screen.
    EXPECT_TRUE(renderPathIsClockwise(kavoFactory(), square.get(), 1));
    EXPECT_FALSE(renderPathIsClockwise(kavoFactory(), square.get(), -1));
    Path reversed(makeEmptyRenderPath(kavoFactory()));
    addPathBackwards(kavoFactory(), reversed.get(), square.get(), 1, 0, 0, 1, 0, 0);
    EXPECT_FALSE(renderPathIsClockwise(kavoFactory(), reversed.get(), 1));
}

TEST(RenderPath, ClosedBoundsAndColinear) {
    Path open = make(Commands().move(0, 0).line(5, 5).line(10, 10));
    Path closed = make(Commands().rect(0, 0, 1, 1));
    Path point = make(Commands().move(3, 3));
    EXPECT_FALSE(renderPathIsClosed(kavoFactory(), open.get()));
    EXPECT_TRUE(renderPathIsClosed(kavoFactory(), closed.get()));
    EXPECT_TRUE(renderPathHasBounds(kavoFactory(), open.get()));
    EXPECT_FALSE(renderPathHasBounds(kavoFactory(), point.get()));

    std::array<float, 4> seg{};
    ASSERT_TRUE(renderPathColinearCheck(kavoFactory(), open.get(), seg.data()));
    EXPECT_NEAR(seg[0], 0, 1e-5);
    EXPECT_NEAR(seg[3], 10, 1e-5);
    EXPECT_FALSE(renderPathColinearCheck(kavoFactory(), closed.get(), seg.data()));
    EXPECT_FALSE(renderPathColinearCheck(kavoFactory(), point.get(), seg.data()));
}

TEST(RenderPath, CopyBuffersAsksForRoomThenCopies) {
    Path p =
        make(Commands().move(1, 2).line(3, 4).quad(5, 6, 7, 8).cubic(1, 1, 2, 2, 3, 3).close());
    std::vector<uint8_t> verbs(2);
    std::vector<float> points(2 * 2 * 3);
    EXPECT_EQ(renderPathCopyBuffers(kavoFactory(), p.get(), verbs.data(), 2, points.data(), 6), -5);
    verbs.resize(5);
    points.resize(5 * 3 * 2);
    ASSERT_EQ(renderPathCopyBuffers(kavoFactory(), p.get(), verbs.data(), 5, points.data(), 15), 5);
    EXPECT_EQ(verbs, (std::vector<uint8_t>{0, 1, 2, 4, 5}));
    EXPECT_EQ(std::vector<float>(points.begin(), points.begin() + 14),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 2, 2, 3, 3}));
}

TEST(RenderPath, AddPathTransformsAndRewindEmpties) {
    Path target(makeEmptyRenderPath(kavoFactory()));
    Path a = make(Commands().move(0, 0).line(1, 0));
    Path b = make(Commands().move(0, 0).line(0, 1));
    addPath(target.get(), a.get(), 1, 0, 0, 1, 10, 0);
    addPath(target.get(), b.get(), 2, 0, 0, 2, 0, 0);
    EXPECT_EQ(target->data.verbs, (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(target->data.points[1].x, 11);
    EXPECT_EQ(target->data.points[3].y, 2);
    addPath(target.get(), target.get(), 1, 0, 0, 1, 0, 0);  // onto itself
    EXPECT_EQ(target->data.verbs.size(), 8u);
    rewindRenderPath(target.get());
    EXPECT_TRUE(target->data.verbs.empty());
}

TEST(RenderPath, RawPathIsAddedClockwise) {
    // Counter-clockwise on screen: up the left side first.
    Path ccw = make(Commands().move(0, 0).line(0, 10).line(10, 10).line(10, 0).close());
    Path target(makeEmptyRenderPath(kavoFactory()));
    addRawPathWithTransformClockwise(target.get(), ccw.get(), 1, 0, 0, 1, 0, 0);
    EXPECT_TRUE(renderPathIsClockwise(kavoFactory(), target.get(), 1));
    EXPECT_FALSE(renderPathIsClockwise(kavoFactory(), ccw.get(), 1));
}

}  // namespace
