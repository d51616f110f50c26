#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

using kavo::native::testing::Commands;
using kavo::native::testing::PaintUpdate;

struct Rgba {
    int r, g, b, a;
};

class HeadlessRender : public ::testing::Test {
protected:
    static constexpr int kSize = 100;

    void SetUp() override {
        context_ = createHeadlessContext(true);
        target_ = createHeadlessRenderer(context_, kSize, kSize);
        ASSERT_NE(target_, nullptr);
        ASSERT_TRUE(headlessClear(target_, true, 0xFFFFFFFF));
        renderer_ = headlessMakeRenderer(target_);
        ASSERT_NE(renderer_, nullptr);
    }

    void TearDown() override {
        for (auto* p : paths_) deleteRenderPath(p);
        for (auto* p : paints_) deleteRenderPaint(p);
        destroyHeadlessRenderer(target_);
    }

    // Starts over on a fresh target, for table cases.
    void reset() {
        TearDown();
        paths_.clear();
        paints_.clear();
        pixels_.clear();
        SetUp();
    }

    KavoRenderPath* path(const Commands& c) { return paths_.emplace_back(c.make()); }
    KavoRenderPaint* paint(const PaintUpdate& u) {
        auto* p = paints_.emplace_back(makeRenderPaint(kavoFactory()));
        u.send(p);
        return p;
    }

    Rgba pixel(int x, int y) {
        if (pixels_.empty()) {
            EXPECT_TRUE(headlessFlush(target_, 1));
            pixels_.resize(kSize * kSize * 4);
            EXPECT_TRUE(headlessReadPixels(target_, pixels_.data()));
        }
        const uint8_t* p = &pixels_[static_cast<std::size_t>((y * kSize + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }

    static void expectNear(Rgba got, Rgba want, int tolerance = 3) {
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
        EXPECT_NEAR(got.a, want.a, tolerance);
    }

    KavoHeadlessContext* context_ = nullptr;
    KavoRenderTarget* target_ = nullptr;
    KavoRenderer* renderer_ = nullptr;
    std::vector<KavoRenderPath*> paths_;
    std::vector<KavoRenderPaint*> paints_;
    std::vector<uint8_t> pixels_;
};

TEST_F(HeadlessRender, FillsWithNonZeroAndEvenOddRules) {
    // Two nested squares in the same direction: non-zero fills the hole,
    // even-odd leaves it.
    Commands nested;
    nested.rect(10, 10, 40, 40).rect(20, 20, 30, 30);
    auto* nonZero = path(nested);
    auto* evenOdd = path(Commands(nested));
    renderPathSetFillRule(evenOdd, 1);
    auto* red = paint(PaintUpdate().color(0xFFFF0000));
    drawPath(renderer_, nonZero, red);
    transform(renderer_, 1, 0, 0, 1, 50, 50);
    drawPath(renderer_, evenOdd, red);

    expectNear(pixel(15, 15), {255, 0, 0, 255});
    expectNear(pixel(25, 25), {255, 0, 0, 255});
    expectNear(pixel(65, 65), {255, 0, 0, 255});
    expectNear(pixel(75, 75), {255, 255, 255, 255});
    expectNear(pixel(5, 5), {255, 255, 255, 255});
}

TEST_F(HeadlessRender, ClockwiseRuleFillsOnlyClockwiseWinding) {
    // Left: clockwise on screen; right: counter-clockwise. Both in one path.
    Commands both;
    both.move(10, 10).line(40, 10).line(40, 40).line(10, 40).close();
    both.move(60, 10).line(60, 40).line(90, 40).line(90, 10).close();
    auto* p = path(both);
    renderPathSetFillRule(p, 2);
    drawPath(renderer_, p, paint(PaintUpdate().color(0xFF000000)));
    expectNear(pixel(25, 25), {0, 0, 0, 255});
    expectNear(pixel(75, 25), {255, 255, 255, 255});
    // Edges are anti-aliased: a pixel half covered is half dark.
    auto* half = path(Commands().move(10.5f, 60).line(40, 60).line(40, 90).line(10.5f, 90).close());
    renderPathSetFillRule(half, 2);
    drawPath(renderer_, half, paint(PaintUpdate().color(0xFF000000)));
    pixels_.clear();  // read again
    EXPECT_NEAR(pixel(10, 75).r, 128, 10);
    EXPECT_TRUE(renderPathHitTest(kavoFactory(), p, 25, 25, 0, 1, 0, 0, 1, 0, 0));
    EXPECT_FALSE(renderPathHitTest(kavoFactory(), p, 75, 25, 0, 1, 0, 0, 1, 0, 0));
}

TEST_F(HeadlessRender, StrokesAtCentreInsideAndOutside) {
    struct Case {
        uint8_t position;
        int x;  // probe column on the row y = 50
        bool painted;
    };
    // Square edge at x = 30; stroke 10 wide.
    const Case cases[] = {{1, 27, true}, {1, 33, true}, {1, 37, false}, {0, 27, false},
                          {0, 35, true}, {2, 25, true}, {2, 33, false}};
    for (const auto& c : cases) {
        reset();
        auto* square = path(Commands().rect(30, 30, 70, 70));
        auto* blue = paint(
            PaintUpdate().style(0).color(0xFF0000FF).thickness(10).strokePosition(c.position));
        drawPath(renderer_, square, blue);
        Rgba got = pixel(c.x, 50);
        SCOPED_TRACE(::testing::Message() << "position " << int(c.position) << " x " << c.x);
        if (c.painted) {
            expectNear(got, {0, 0, 255, 255});
        } else {
            expectNear(got, {255, 255, 255, 255});
        }
    }
}

TEST_F(HeadlessRender, LinearAndRadialGradients) {
    auto* left = path(Commands().rect(0, 0, 100, 50));
    auto* right = path(Commands().rect(0, 50, 100, 100));
    auto* linear =
        paint(PaintUpdate().stop(0, 0xFF000000).stop(1, 0xFFFFFFFF).count(2).linear(0, 0, 100, 0));
    auto* radial =
        paint(PaintUpdate().stop(0, 0xFFFF0000).stop(1, 0xFF0000FF).count(2).radial(50, 75, 25));
    drawPath(renderer_, left, linear);
    drawPath(renderer_, right, radial);
    EXPECT_LT(pixel(2, 25).r, 15);
    EXPECT_NEAR(pixel(50, 25).r, 128, 6);
    EXPECT_GT(pixel(97, 25).r, 240);
    expectNear(pixel(50, 75), {255, 0, 0, 255}, 12);
    expectNear(pixel(95, 75), {0, 0, 255, 255}, 3);
}

TEST_F(HeadlessRender, GradientSentInChunksKeepsEveryStop) {
    auto* p = makeRenderPaint(kavoFactory());
    paints_.push_back(p);
    // First chunk: gradient changed, radial, no tail.
    PaintUpdate()
        .flags(KAVO_PAINT_GRADIENT_CHANGED | KAVO_PAINT_RADIAL)
        .stop(0, 0xFFFF0000)
        .count(1)
        .send(p);
    PaintUpdate().stop(1, 0xFF0000FF).count(1).radial(50, 50, 50).send(p);
    auto* all = path(Commands().rect(0, 0, 100, 100));
    drawPath(renderer_, all, p);
    expectNear(pixel(50, 50), {255, 0, 0, 255}, 8);
    EXPECT_GT(pixel(50, 98).b, 230);
}

TEST_F(HeadlessRender, OpacityAndSaveRestore) {
    auto* all = path(Commands().rect(0, 0, 50, 100));
    auto* black = paint(PaintUpdate().color(0xFF000000));
    save(renderer_);
    modulateOpacity(renderer_, 0.5f);
    drawPath(renderer_, all, black);
    restore(renderer_);
    transform(renderer_, 1, 0, 0, 1, 50, 0);
    drawPath(renderer_, all, black);
    expectNear(pixel(25, 50), {127, 127, 127, 255}, 3);
    expectNear(pixel(75, 50), {0, 0, 0, 255});
}

TEST_F(HeadlessRender, ClipLimitsDrawingAndNullPathClipsAll) {
    auto* clip = path(Commands().rect(0, 0, 50, 50));
    auto* all = path(Commands().rect(0, 0, 100, 100));
    auto* green = paint(PaintUpdate().color(0xFF00FF00));
    save(renderer_);
    clipPath(renderer_, clip);
    drawPath(renderer_, all, green);
    restore(renderer_);
    save(renderer_);
    clipPath(renderer_, nullptr);
    drawPath(renderer_, all, paint(PaintUpdate().color(0xFFFF0000)));
    restore(renderer_);
    drawPath(renderer_, nullptr, green);  // a path that never had commands
    expectNear(pixel(25, 25), {0, 255, 0, 255});
    expectNear(pixel(75, 75), {255, 255, 255, 255});
}

TEST_F(HeadlessRender, DashedStrokeLeavesGaps) {
    auto* line = path(Commands().move(0, 50).line(100, 50));
    auto* dash = makeDashPathEffect();
    dashPathAddDash(dash, 10, false);
    dashPathAddDash(dash, 10, false);
    auto* dashed = dashPathEffectPath(kavoFactory(), dash, line);
    paths_.push_back(dashed);
    EXPECT_FLOAT_EQ(dashPathEffectGetPathLength(dash), 100);
    drawPath(renderer_, dashed, paint(PaintUpdate().style(0).color(0xFF000000).thickness(6)));
    expectNear(pixel(5, 50), {0, 0, 0, 255});
    expectNear(pixel(15, 50), {255, 255, 255, 255});
    expectNear(pixel(25, 50), {0, 0, 0, 255});
    expectNear(pixel(95, 50), {255, 255, 255, 255});
    deleteDashPathEffect(dash);
}

TEST_F(HeadlessRender, DashAndTrimAcrossTheStartOfAClosedContourJoin) {
    // A square of side 60 (perimeter 240) starting at its top-left corner. The
    // piece over the corner must be one: a mitred corner, no butt-ended notch.
    struct Case {
        const char* name;
        bool dash;
        float a, b, offset;  // dash on/off/offset, or trim start/end/offset
        uint8_t trimMode;
    };
    const Case cases[] = {
        {"dash", true, 60, 20, 30, 0},
        {"trim sequential", false, 0.9f, 1.1f, 0, 1},
        {"trim synchronized", false, 0.9f, 1.1f, 0, 2},
        {"trim by offset", false, 0, 0.2f, -0.1f, 1},
    };
    for (const auto& c : cases) {
        reset();
        SCOPED_TRACE(c.name);
        auto* square = path(Commands().rect(20, 20, 80, 80));
        KavoRenderPath* piece = nullptr;
        if (c.dash) {
            auto* dash = makeDashPathEffect();
            dashPathAddDash(dash, c.a, false);
            dashPathAddDash(dash, c.b, false);
            dashPathEffectSetOffset(dash, c.offset);
            piece = dashPathEffectPath(kavoFactory(), dash, square);
            deleteDashPathEffect(dash);
        } else {
            auto* trim = makeTrimPathEffect();
            trimPathEffectSetStart(trim, c.a);
            trimPathEffectSetEnd(trim, c.b);
            trimPathEffectSetOffset(trim, c.offset);
            trimPathEffectSetMode(trim, c.trimMode);
            piece = trimPathEffectPath(kavoFactory(), trim, square, 1);
            deleteTrimPathEffect(trim);
        }
        paths_.push_back(piece);
        drawPath(renderer_, piece, paint(PaintUpdate().style(0).color(0xFF000000).thickness(10)));
        expectNear(pixel(17, 17), {0, 0, 0, 255});        // the outer corner
        expectNear(pixel(20, 40), {0, 0, 0, 255});        // along the left side
        expectNear(pixel(60, 20), {255, 255, 255, 255});  // a gap on the top side
    }
}

TEST_F(HeadlessRender, LayerMaskShowsContentOnlyUnderTheSource) {
    struct Case {
        uint8_t mode;
        bool insideShown;
    };
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}}) {
        reset();
        SCOPED_TRACE(int(c.mode));
        auto* all = path(Commands().rect(0, 0, 100, 100));
        auto* circleish = path(Commands().rect(25, 25, 75, 75));
        uint64_t handle = rendererAcquireMaskHandle();
        EXPECT_NE(handle, 0u);
        KavoRenderer* content =
            rendererBeginMask(renderer_, kavoFactory(), handle, c.mode, 0, 0, 100, 100, 1);
        ASSERT_NE(content, nullptr);
        drawPath(content, all, paint(PaintUpdate().color(0xFFFF0000)));
        KavoRenderer* source = rendererBeginMaskSource(renderer_);
        ASSERT_NE(source, nullptr);
        drawPath(source, circleish, paint(PaintUpdate().color(0xFFFFFFFF)));
        rendererEndMask(renderer_);
        rendererReleaseMask(handle);
        Rgba red{255, 0, 0, 255}, white{255, 255, 255, 255};
        expectNear(pixel(50, 50), c.insideShown ? red : white);
        expectNear(pixel(5, 5), c.insideShown ? white : red);
    }
}

TEST_F(HeadlessRender, NestedMasksReturnToTheirRenderers) {
    auto* all = path(Commands().rect(0, 0, 100, 100));
    auto* leftHalf = path(Commands().rect(0, 0, 50, 100));
    auto* topHalf = path(Commands().rect(0, 0, 100, 50));
    auto* white = paint(PaintUpdate().color(0xFFFFFFFF));
    KavoRenderer* a = rendererBeginMask(renderer_, kavoFactory(), 1, 0, 0, 0, 100, 100, 1);
    KavoRenderer* b = rendererBeginMask(a, kavoFactory(), 2, 0, 0, 0, 100, 100, 1);
    drawPath(b, all, paint(PaintUpdate().color(0xFF000000)));
    drawPath(rendererBeginMaskSource(a), topHalf, white);
    rendererEndMask(a);
    drawPath(rendererBeginMaskSource(renderer_), leftHalf, white);
    rendererEndMask(renderer_);
    expectNear(pixel(25, 25), {0, 0, 0, 255});
    expectNear(pixel(75, 25), {255, 255, 255, 255});
    expectNear(pixel(25, 75), {255, 255, 255, 255});
    // Mask calls on a renderer with no open mask do nothing.
    EXPECT_EQ(rendererBeginMaskSource(renderer_), nullptr);
    rendererEndMask(renderer_);
}

TEST_F(HeadlessRender, MasksOutliveASecondRendererOfTheSameFrame) {
    auto* all = path(Commands().rect(0, 0, 100, 100));
    auto* leftHalf = path(Commands().rect(0, 0, 50, 100));
    KavoRenderer* content = rendererBeginMask(renderer_, kavoFactory(), 1, 0, 0, 0, 100, 100, 1);
    ASSERT_NE(content, nullptr);
    // Another part of the application takes the target's renderer mid-frame.
    EXPECT_EQ(headlessMakeRenderer(target_), renderer_);
    drawPath(content, all, paint(PaintUpdate().color(0xFF000000)));
    drawPath(rendererBeginMaskSource(renderer_), leftHalf, paint(PaintUpdate().color(0xFFFFFFFF)));
    rendererEndMask(renderer_);
    expectNear(pixel(25, 50), {0, 0, 0, 255});
    expectNear(pixel(75, 50), {255, 255, 255, 255});
    // The frame's end drops a mask left open.
    renderer_ = headlessMakeRenderer(target_);
    ASSERT_NE(rendererBeginMask(renderer_, kavoFactory(), 2, 0, 0, 0, 100, 100, 1), nullptr);
    EXPECT_TRUE(headlessFlush(target_, 1));
    EXPECT_EQ(rendererBeginMaskSource(renderer_), nullptr);
}

TEST_F(HeadlessRender, DrawingAfterACloseStartsAtTheContourStart) {
    // After the close, a straight quad runs down x = 10 from the contour's
    // start; drawing and hit testing must both see it there.
    auto* p = path(Commands().move(10, 10).line(90, 10).line(90, 20).close().quad(10, 50, 10, 90));
    drawPath(renderer_, p, paint(PaintUpdate().style(0).color(0xFF000000).thickness(4)));
    expectNear(pixel(10, 50), {0, 0, 0, 255});
    expectNear(pixel(20, 50), {255, 255, 255, 255});
    EXPECT_TRUE(renderPathHitTest(kavoFactory(), p, 10, 50, 1, 1, 0, 0, 1, 0, 0));
    EXPECT_FALSE(renderPathHitTest(kavoFactory(), p, 20, 50, 1, 1, 0, 0, 1, 0, 0));
}

TEST_F(HeadlessRender, FeatherSoftensTheEdge) {
    auto* square = path(Commands().rect(30, 30, 70, 70));
    drawPath(renderer_, square, paint(PaintUpdate().color(0xFF000000).feather(10)));
    int edge = pixel(30, 50).r;
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    EXPECT_LT(pixel(50, 50).r, 10);
    EXPECT_GT(pixel(5, 50).r, 245);
}

TEST_F(HeadlessRender, FeatherSeesPastTheTargetAndIsBounded) {
    // A shape running past the target's edge stays solid at the edge.
    auto* wide = path(Commands().rect(-100, 20, 200, 80));
    drawPath(renderer_, wide, paint(PaintUpdate().color(0xFF000000).feather(10)));
    expectNear(pixel(0, 50), {0, 0, 0, 255}, 2);
    expectNear(pixel(99, 50), {0, 0, 0, 255}, 2);
    EXPECT_GT(pixel(50, 1).r, 200);
    // An absurd feather spreads the shape to almost nothing rather than hanging.
    for (float feather : {1e9f, INFINITY}) {
        reset();
        auto* small = path(Commands().rect(40, 40, 60, 60));
        drawPath(renderer_, small, paint(PaintUpdate().color(0xFF000000).feather(feather)));
        EXPECT_GT(pixel(50, 50).r, 245);
    }
}

TEST_F(HeadlessRender, MaskLayersCoverTheirBoundsUnderTheTransform) {
    auto* all = path(Commands().rect(-1000, -1000, 1000, 1000));
    transform(renderer_, 2, 0, 0, 2, 10, 10);
    KavoRenderer* content = rendererBeginMask(renderer_, kavoFactory(), 1, 0, 0, 10, 20, 30, 1);
    ASSERT_NE(content, nullptr);
    drawPath(content, all, paint(PaintUpdate().color(0xFFFF0000)));
    // Modulate draws through its own layer inside the mask's.
    drawPath(content, all, paint(PaintUpdate().color(0xFF808080).blend(13)));
    drawPath(rendererBeginMaskSource(renderer_), all, paint(PaintUpdate().color(0xFFFFFFFF)));
    rendererEndMask(renderer_);
    // Device bounds: x 10..50, y 30..70.
    expectNear(pixel(12, 32), {128, 0, 0, 255});
    expectNear(pixel(48, 68), {128, 0, 0, 255});
    expectNear(pixel(8, 50), {255, 255, 255, 255});
    expectNear(pixel(52, 50), {255, 255, 255, 255});
    expectNear(pixel(30, 28), {255, 255, 255, 255});
    expectNear(pixel(30, 72), {255, 255, 255, 255});
}

TEST_F(HeadlessRender, BlendModesIncludingModulate) {
    struct Case {
        uint8_t blend;
        uint32_t over;
        Rgba want;
    };
    // Background is a (200, 100, 50) fill; the second fill blends over it.
    const Case cases[] = {
        {3, 0xFF0000FF, {0, 0, 255, 255}},      // srcOver
        {13, 0xFF808080, {100, 50, 25, 255}},   // modulate
        {24, 0xFF808080, {100, 50, 25, 255}},   // multiply (opaque source: same)
        {14, 0xFF000000, {200, 100, 50, 255}},  // screen with black
        {22, 0xFFFFFFFF, {55, 155, 205, 255}},  // difference
        {5, 0xFF0000FF, {0, 0, 255, 255}},      // srcIn: source where the destination is
        {6, 0x80000000, {200, 100, 50, 128}},   // dstIn: destination faded by source alpha
        {7, 0xFF0000FF, {0, 0, 0, 0}},          // srcOut over an opaque destination
    };
    for (const auto& c : cases) {
        reset();
        SCOPED_TRACE(int(c.blend));
        auto* all = path(Commands().rect(0, 0, 100, 100));
        auto* inner = path(Commands().rect(20, 20, 80, 80));
        drawPath(renderer_, all, paint(PaintUpdate().color(0xFFC86432)));
        drawPath(renderer_, inner, paint(PaintUpdate().color(c.over).blend(c.blend)));
        expectNear(pixel(50, 50), c.want, 3);
        // Outside the shape nothing changes, whatever the mode.
        expectNear(pixel(5, 5), {200, 100, 50, 255}, 2);
    }
}

TEST_F(HeadlessRender, EachFrameStartsFreshOnTheSameRenderer) {
    auto* all = path(Commands().rect(0, 0, 100, 100));
    auto* black = paint(PaintUpdate().color(0xFF000000));
    save(renderer_);
    modulateOpacity(renderer_, 0);
    transform(renderer_, 1, 0, 0, 1, 500, 500);
    // The next frame's renderer is the same object, without the old state.
    EXPECT_EQ(headlessMakeRenderer(target_), renderer_);
    drawPath(renderer_, all, black);
    expectNear(pixel(50, 50), {0, 0, 0, 255});
}

TEST_F(HeadlessRender, ClearAndReadBackCheckTheirTarget) {
    EXPECT_FALSE(headlessClear(nullptr, true, 0));
    EXPECT_FALSE(headlessFlush(nullptr, 1));
    EXPECT_FALSE(headlessReadPixels(nullptr, nullptr));
    EXPECT_EQ(createHeadlessRenderer(context_, 0, 10), nullptr);
    ASSERT_TRUE(headlessClear(target_, true, 0x80FF0000));
    expectNear(pixel(0, 0), {255, 0, 0, 128}, 2);
}

}  // namespace

TEST_F(HeadlessRender, MaskLayersAboveThePixelBudgetAreRefused) {
    // 1100 x 1100 device pixels: within the budget at resolution 1, above it
    // at resolution 4, so a huge or broken resolution cannot ask for more.
    KavoRenderTarget* big = createHeadlessRenderer(context_, 1100, 1100);
    ASSERT_NE(big, nullptr);
    KavoRenderer* bigRenderer = headlessMakeRenderer(big);
    ASSERT_NE(bigRenderer, nullptr);
    struct Case {
        float resolution;
        bool opens;
    };
    for (const Case& c : {Case{1, true}, Case{NAN, true}, Case{-2, true}, Case{0, true},
                          Case{3.8f, false}, Case{4, false}, Case{1e9f, false},
                          Case{INFINITY, true}}) {
        KavoRenderer* layer =
            rendererBeginMask(bigRenderer, kavoFactory(), 1, 0, 0, 0, 1100, 1100, c.resolution);
        EXPECT_EQ(layer != nullptr, c.opens) << "resolution " << c.resolution;
        if (layer != nullptr) rendererEndMask(bigRenderer);
    }
    // Huge bounds are cut to the target first: a small target always opens.
    EXPECT_NE(rendererBeginMask(renderer_, kavoFactory(), 1, 0, -1e30f, -1e30f, 1e30f, 1e30f, 4),
              nullptr);
    rendererEndMask(renderer_);
    destroyHeadlessRenderer(big);
}
