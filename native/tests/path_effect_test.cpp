#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "../src/engine.hpp"
#include "../src/objects.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

using kavo::native::testing::Commands;

float length(KavoRenderPath* p) {
    return renderPathPreciseLength(kavoFactory(), p, 1, 0, 0, 1, 0, 0);
}

int moves(KavoRenderPath* p) {
    return static_cast<int>(std::count(p->data.verbs.begin(), p->data.verbs.end(), KAVO_VERB_MOVE));
}

class PathEffects : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* p : paths_) deleteRenderPath(p);
    }
    KavoRenderPath* keep(KavoRenderPath* p) { return paths_.emplace_back(p); }
    std::vector<KavoRenderPath*> paths_;
};

TEST_F(PathEffects, DashesByLengthAndPercentage) {
    auto* line = keep(Commands().move(0, 0).line(100, 0).make());
    auto* dash = makeDashPathEffect();
    struct Case {
        float on, off;
        bool percentage;
        float offset;
        bool offsetPercentage;
        int pieces;
        float total;
    };
    const Case cases[] = {
        {10, 10, false, 0, false, 5, 50},    {0.1f, 0.1f, true, 0, false, 5, 50},
        {10, 10, false, 5, false, 6, 50},     // shifted: half dashes at both ends
        {10, 10, false, 0.05f, true, 6, 50},  // the same shift as a fraction
        {0, 0, false, 0, false, 1, 100},      // empty pattern keeps the path
    };
    for (const auto& c : cases) {
        dashPathClearDashes(dash);
        if (c.on > 0) {
            dashPathAddDash(dash, c.on, c.percentage);
            dashPathAddDash(dash, c.off, c.percentage);
        }
        dashPathEffectSetOffset(dash, c.offset);
        dashPathEffectSetOffsetIsPercentage(dash, c.offsetPercentage);
        dashPathInvalidate(dash);
        auto* out = keep(dashPathEffectPath(kavoFactory(), dash, line));
        EXPECT_EQ(moves(out), c.pieces) << c.on << " offset " << c.offset;
        EXPECT_NEAR(length(out), c.total, 0.01);
    }
    EXPECT_EQ(dashPathEffectPath(kavoFactory(), nullptr, line), nullptr);
    deleteDashPathEffect(dash);
}

TEST_F(PathEffects, UnusableDashPatternsKeepThePath) {
    auto* line = keep(Commands().move(0, 0).line(100, 0).make());
    auto* dash = makeDashPathEffect();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> lengths;
        bool percentage;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0}, false},
        {"negative dash", {-5, 10}, false},
        {"negative gap", {10, -5}, false},
        {"negative sum", {-10, 5}, false},
        {"NaN", {nan, 10}, false},
        {"infinite", {inf, 10}, false},
        {"NaN fraction", {0.1f, nan}, true},
        {"overflowing sum", {3e38f, 3e38f}, false},
    };
    for (const auto& c : cases) {
        dashPathClearDashes(dash);
        for (float v : c.lengths) dashPathAddDash(dash, v, c.percentage);
        auto* out = keep(dashPathEffectPath(kavoFactory(), dash, line));
        EXPECT_EQ(moves(out), 1) << c.name;
        EXPECT_NEAR(length(out), 100, 0.01) << c.name;
    }
    deleteDashPathEffect(dash);
}

TEST_F(PathEffects, FinePatternsStopAtTheDashCap) {
    // Two contours, each far longer than the pattern allows dashes for.
    auto* lines = keep(Commands().move(0, 0).line(1e6f, 0).move(0, 10).line(1e6f, 10).make());
    auto* dash = makeDashPathEffect();
    struct Case {
        const char* name;
        std::vector<float> lengths;
    };
    const Case cases[] = {
        {"tiny dash and gap", {1e-3f, 1e-3f}},
        {"zero dashes, tiny gaps", {0, 1e-3f}},
        {"odd list", {1e-3f}},
    };
    for (const auto& c : cases) {
        dashPathClearDashes(dash);
        for (float v : c.lengths) dashPathAddDash(dash, v, false);
        auto* out = keep(dashPathEffectPath(kavoFactory(), dash, lines));
        EXPECT_LE(moves(out), 2 * static_cast<int>(kavo::native::engine::kMaxDashesPerContour)) << c.name;
    }
    // The cap is per contour: both lines still get dashes.
    dashPathClearDashes(dash);
    dashPathAddDash(dash, 1e-3f, false);
    dashPathAddDash(dash, 1e-3f, false);
    auto* out = keep(dashPathEffectPath(kavoFactory(), dash, lines));
    EXPECT_EQ(moves(out), 2 * static_cast<int>(kavo::native::engine::kMaxDashesPerContour));
    deleteDashPathEffect(dash);
}

TEST_F(PathEffects, TrimSequentialSynchronizedAndWrapping) {
    // Two separate 100-long lines.
    auto* lines = keep(Commands().move(0, 0).line(100, 0).move(0, 10).line(100, 10).make());
    auto* trim = makeTrimPathEffect();
    struct Case {
        float start, end, offset;
        uint8_t mode;
        float total;
        int pieces;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 200, 2},       // mode none: untouched
        {0, 0.25f, 0, 1, 50, 1},    // sequential: first half of the first line
        {0, 0.25f, 0, 2, 50, 2},    // synchronized: a quarter of each line
        {0.9f, 1.1f, 0, 1, 40, 2},  // wraps past the end back to the start
        {0.25f, 0, 0, 1, 50, 1},    // start after end swaps
        {0, 1, 0.5f, 1, 200, 2},    // the full length survives an offset
    };
    for (const auto& c : cases) {
        trimPathEffectSetStart(trim, c.start);
        trimPathEffectSetEnd(trim, c.end);
        trimPathEffectSetOffset(trim, c.offset);
        trimPathEffectSetMode(trim, c.mode);
        trimPathEffectInvalidate(trim);
        auto* out = keep(trimPathEffectPath(kavoFactory(), trim, lines, 1));
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end << " mode " << int(c.mode));
        EXPECT_NEAR(length(out), c.total, 0.01);
        EXPECT_EQ(moves(out), c.pieces);
    }
    // A fill closes what the trim leaves.
    trimPathEffectSetStart(trim, 0);
    trimPathEffectSetEnd(trim, 0.5f);
    trimPathEffectSetMode(trim, 2);
    auto* square = keep(Commands().rect(0, 0, 10, 10).make());
    auto* filled = keep(trimPathEffectPath(kavoFactory(), trim, square, 0));
    EXPECT_TRUE(renderPathIsClosed(kavoFactory(), filled));
    deleteTrimPathEffect(trim);
}

TEST_F(PathEffects, MeasurePositionTangentAndDistance) {
    auto* l = keep(Commands().move(0, 0).line(100, 0).line(100, 50).make());
    auto* m = makePathMeasure(kavoFactory(), l, 0.5f);
    EXPECT_FLOAT_EQ(pathMeasureLength(m), 150);
    std::array<float, 5> out{};
    pathMeasureAtPercentage(m, 0.5f, out.data());
    EXPECT_NEAR(out[0], 75, 1e-3);
    EXPECT_NEAR(out[1], 0, 1e-3);
    EXPECT_GT(out[2], 0);
    EXPECT_NEAR(out[3], 0, 1e-6);
    EXPECT_NEAR(out[4], 75, 1e-3);
    pathMeasureAtPercentage(m, 1, out.data());
    EXPECT_NEAR(out[1], 50, 1e-3);
    EXPECT_GT(out[3], 0);
    pathMeasureAtPercentage(m, 7, out.data());  // clamped to the end
    EXPECT_NEAR(out[4], 150, 1e-3);
    deletePathMeasure(m);

    // A quarter circle of radius 100 measures about 157.
    auto* arc = keep(Commands().move(100, 0).cubic(100, 55.228f, 55.228f, 100, 0, 100).make());
    auto* am = makePathMeasure(kavoFactory(), arc, 0.1f);
    EXPECT_NEAR(pathMeasureLength(am), 157.08, 0.3);
    deletePathMeasure(am);

    auto* empty = makePathMeasure(kavoFactory(), nullptr, 0.5f);
    EXPECT_EQ(pathMeasureLength(empty), 0);
    pathMeasureAtPercentage(empty, 0.5f, out.data());
    deletePathMeasure(empty);
}

}  // namespace
