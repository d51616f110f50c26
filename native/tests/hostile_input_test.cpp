// Values the library must survive: non-finite coordinates, degenerate
// transforms and patterns, and handles that were never given anything.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

using kavo::native::testing::Commands;
using kavo::native::testing::PaintUpdate;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = createHeadlessRenderer(createHeadlessContext(true), 32, 32);
        headlessClear(target_, true, 0xFFFFFFFF);
        renderer_ = headlessMakeRenderer(target_);
        paint_ = makeRenderPaint(kavoFactory());
        PaintUpdate().color(0xFF000000).send(paint_);
    }
    void TearDown() override {
        deleteRenderPaint(paint_);
        destroyHeadlessRenderer(target_);
    }
    bool stillDraws() {
        KavoRenderPath* p = Commands().rect(0, 0, 32, 32).make();
        save(renderer_);
        drawPath(renderer_, p, paint_);
        restore(renderer_);
        deleteRenderPath(p);
        std::vector<uint8_t> px(32 * 32 * 4);
        headlessFlush(target_, 1);
        headlessReadPixels(target_, px.data());
        return px[16 * 32 * 4 + 16 * 4] == 0;
    }
    KavoRenderTarget* target_ = nullptr;
    KavoRenderer* renderer_ = nullptr;
    KavoRenderPaint* paint_ = nullptr;
};

TEST_F(HostileInput, NonFinitePathsDrawQueryAndMeasureWithoutHarm) {
    for (float bad : {kNaN, kInf, -kInf, 1e30f}) {
        KavoRenderPath* p =
            Commands().move(0, 0).line(bad, 5).cubic(1, bad, 2, 2, bad, bad).close().make();
        save(renderer_);
        drawPath(renderer_, p, paint_);
        clipPath(renderer_, p);
        restore(renderer_);
        float bounds[4];
        renderPathBounds(kavoFactory(), p, 1, 0, 0, 1, 0, 0, bounds);
        renderPathPreciseBounds(kavoFactory(), p, 1, 0, 0, 1, 0, 0, bounds);
        renderPathPreciseLength(kavoFactory(), p, 1, 0, 0, 1, 0, 0);
        renderPathHitTest(kavoFactory(), p, 1, 1, 1, 1, 0, 0, 1, 0, 0);
        renderPathIsClockwise(kavoFactory(), p, 1);
        KavoPathMeasure* m = makePathMeasure(kavoFactory(), p, 0.5f);
        float out[5];
        pathMeasureAtPercentage(m, 0.5f, out);
        pathMeasureAtPercentage(m, kNaN, out);
        deletePathMeasure(m);
        deleteRenderPath(p);
    }
    EXPECT_TRUE(stillDraws());
}

TEST_F(HostileInput, SingularAndNonFiniteTransformsHideDrawingUntilRestore) {
    save(renderer_);
    transform(renderer_, 0, 0, 0, 0, 0, 0);
    KavoRenderPath* p = Commands().rect(0, 0, 32, 32).make();
    drawPath(renderer_, p, paint_);
    transform(renderer_, kNaN, 0, 0, 1, 0, 0);
    restore(renderer_);
    restore(renderer_);  // one too many: ignored
    deleteRenderPath(p);
    EXPECT_TRUE(stillDraws());
}

TEST_F(HostileInput, DegenerateDashAndTrimPatterns) {
    KavoRenderPath* line = Commands().move(0, 0).line(1000, 0).make();
    KavoDashPathEffect* dash = makeDashPathEffect();
    for (float length : {0.0f, -5.0f, kNaN, kInf, 1e-6f}) {
        dashPathClearDashes(dash);
        dashPathAddDash(dash, length, false);
        dashPathAddDash(dash, 1, false);
        dashPathEffectSetOffset(dash, length);
        deleteRenderPath(dashPathEffectPath(kavoFactory(), dash, line));
    }
    deleteDashPathEffect(dash);
    KavoTrimPathEffect* trim = makeTrimPathEffect();
    trimPathEffectSetMode(trim, 1);
    for (float v : {kNaN, kInf, -3.0f, 7.5f}) {
        trimPathEffectSetStart(trim, v);
        trimPathEffectSetOffset(trim, v);
        deleteRenderPath(trimPathEffectPath(kavoFactory(), trim, line, 1));
    }
    trimPathEffectSetMode(trim, 99);  // unknown mode: no trim
    KavoRenderPath* same = trimPathEffectPath(kavoFactory(), trim, line, 1);
    EXPECT_FLOAT_EQ(renderPathPreciseLength(kavoFactory(), same, 1, 0, 0, 1, 0, 0), 1000);
    deleteRenderPath(same);
    deleteTrimPathEffect(trim);
    deleteRenderPath(line);
}

TEST_F(HostileInput, UnknownVerbsInABatchAreSkipped) {
    std::vector<uint8_t> buffer(KAVO_SCRATCH_BUFFER_SIZE, 0);
    buffer[0] = 3;   // not a verb: no points
    buffer[1] = 77;  // nor this
    buffer[2] = KAVO_VERB_CLOSE;
    appendCommands(buffer.data(), 3);
    KavoRenderPath* p = makeRenderPath(kavoFactory());
    uint8_t verbs[4];
    float points[12];
    // The close survives, behind the move every stored path starts with.
    ASSERT_EQ(renderPathCopyBuffers(kavoFactory(), p, verbs, 4, points, 12), 2);
    EXPECT_EQ(verbs[0], KAVO_VERB_MOVE);
    EXPECT_EQ(verbs[1], KAVO_VERB_CLOSE);
    deleteRenderPath(p);
}

TEST_F(HostileInput, MaskCallsOnUnknownModesAndNullRenderers) {
    EXPECT_EQ(rendererBeginMask(renderer_, kavoFactory(), 1, 9, 0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(rendererBeginMask(nullptr, kavoFactory(), 1, 0, 0, 0, 1, 1, 1), nullptr);
    EXPECT_EQ(rendererBeginMaskSource(nullptr), nullptr);
    rendererEndMask(nullptr);
    drawImage(renderer_, nullptr, 0, 3, 1, 0);
    drawImageMesh(renderer_, nullptr, nullptr, nullptr, nullptr, 3, 3, 0, 3, 1, 0);
    EXPECT_TRUE(stillDraws());
}

}  // namespace
