#include "editor/kavo/brush/brush_envelope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/fit_curve.hpp"
#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {
namespace {

using testing::straightCubic;

double dotOf(Vec2D a, Vec2D b) { return a.x * b.x + a.y * b.y; }

std::vector<Vec2D> outlinePoints(const BrushEnvelope& e) {
    std::vector<Vec2D> out;
    for (const auto& contour : e.contours()) {
        for (const auto& c : contour) {
            for (int k = 0; k < 40; ++k) out.push_back(c.pointAt(k / 40.0));
        }
    }
    return out;
}

double signedArea(const Polygon& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2D a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

RadiusProfile constant(double radius, double length) { return {{0, length}, {radius, radius}}; }

// Tight outlines so geometric checks can use small margins.
constexpr double kTightError = 0.2;

std::optional<BrushEnvelope> straightStroke(int nib, Vec2D direction = {1, 0}, double length = 100) {
    return BrushEnvelope::buildFromCenterline({straightCubic({0, 0}, direction * length)},
                                              constant(12, length), BrushNib::byValue(nib), 24, kTightError);
}

TEST(BrushEnvelopeFormulasTest, Table) {
    const double errors[][2] = {{0, 0.1995}, {25, 0.631}, {50, 1.995}, {75, 6.310}, {100, 19.95}};
    for (const auto& [smoothing, error] : errors) EXPECT_NEAR(smoothingToMaxError(smoothing), error, error * 1e-3);
    EXPECT_NEAR(fitTolerance(24, 300, 75), 6.31, 1e-2);
    EXPECT_NEAR(fitTolerance(24, 20, 75), 2, 1e-12);
    EXPECT_DOUBLE_EQ(sizeScale(100), 1);
    EXPECT_DOUBLE_EQ(sizeScale(1), 0.1);
    EXPECT_EQ(extentOf({}), 0);
    EXPECT_DOUBLE_EQ(extentOf({{0, 0}, {3, 4}, {1, 1}}), 5);
    EXPECT_DOUBLE_EQ(straightBand(24, 1000, 5), 5);
    EXPECT_DOUBLE_EQ(straightBand(12, 10, 5), 0.5);
    EXPECT_NEAR(spineArc({straightCubic({0, 0}, {30, 40})}), 50, 1e-9);
}

TEST(DeTremorTest, ShortLinesUnchangedAndMovesBounded) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-3, 3);
    std::vector<Vec2D> points;
    for (int i = 0; i < 200; ++i) points.push_back({i * 2.0, jitter(rng)});
    const std::vector<Vec2D> short59(points.begin(), points.begin() + 59);
    EXPECT_EQ(deTremor(short59, 1), short59);
    const auto out = deTremor(points, 0.75);
    EXPECT_EQ(out.front(), points.front());
    EXPECT_EQ(out.back(), points.back());
    bool moved = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_LE(std::hypot(out[i].x - points[i].x, out[i].y - points[i].y), 0.75 + 1e-12);
        moved |= out[i] != points[i];
    }
    EXPECT_TRUE(moved);
}

TEST(BuildFromCenterlineTest, DegenerateInputGivesNone) {
    EXPECT_FALSE(BrushEnvelope::buildFromCenterline({}, constant(5, 10), BrushNib::byValue(0), 24, 1));
    // Every tangent vanishes: no side points.
    const FitCubic dot{{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    EXPECT_FALSE(BrushEnvelope::buildFromCenterline({dot}, constant(5, 10), BrushNib::byValue(0), 24, 1));
}

TEST(BuildFromCenterlineTest, StraightRoundStrokeIsOneContourWithRoundCaps) {
    const auto e = straightStroke(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->contours().size(), 1u);
    EXPECT_DOUBLE_EQ(e->maxRadius(), 12);
    double minX = 1e9, maxX = -1e9, maxY = 0;
    for (const auto& p : outlinePoints(*e)) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, std::abs(p.y));
        // Everything within a radius of the centre line.
        const double along = std::clamp(p.x, 0.0, 100.0);
        EXPECT_LT(std::hypot(p.x - along, p.y), 12.5);
    }
    EXPECT_NEAR(minX, -12, 0.5);
    EXPECT_NEAR(maxX, 112, 0.5);
    EXPECT_NEAR(maxY, 12, 0.5);
    EXPECT_TRUE(e->coversSpine());
}

TEST(BuildFromCenterlineTest, SquareNibHasSquareCorneredCaps) {
    const auto e = straightStroke(3);
    ASSERT_TRUE(e);
    double nearestToCorner = 1e9;
    for (const auto& p : outlinePoints(*e)) nearestToCorner = std::min(nearestToCorner, std::hypot(p.x - 112, p.y - 12));
    EXPECT_LT(nearestToCorner, 1);
}

TEST(BuildFromCenterlineTest, AngledBarIsNarrowAlongItsLongAxis) {
    // Width across the middle third, measured perpendicular to the stroke.
    const auto halfWidth = [](Vec2D direction) {
        const Vec2D d = direction * (1 / std::hypot(direction.x, direction.y));
        const auto e = straightStroke(7, d, 150);
        EXPECT_TRUE(e);
        double widest = 0;
        for (const auto& p : outlinePoints(*e)) {
            const double along = dotOf(p, d);
            if (along > 50 && along < 100) widest = std::max(widest, std::abs(dotOf(p, {-d.y, d.x})));
        }
        return widest;
    };
    EXPECT_NEAR(halfWidth({1, -1}) / halfWidth({1, 1}), 0.22, 0.02);
}

TEST(BuildFromCenterlineTest, RightAngleCornerIsRoundOutsideAndSharpInside) {
    const Segments spine{straightCubic({0, 0}, {100, 0}), straightCubic({100, 0}, {100, 100})};
    const auto e = BrushEnvelope::buildFromCenterline(spine, constant(10, 200), BrushNib::byValue(0), 24, kTightError);
    ASSERT_TRUE(e);
    const Vec2D corner{100, 0};
    const Vec2D outward = Vec2D{1, -1} * (1 / std::sqrt(2.0));
    double farthest = 0;
    for (const auto& p : outlinePoints(*e)) farthest = std::max(farthest, dotOf(p - corner, outward));
    // Round: the radius; a mitre would reach 10 * sqrt(2).
    EXPECT_NEAR(farthest, 10, 0.5);
    // Inside, the two sides meet near (90, 10).
    double nearestInner = 1e9;
    for (const auto& p : outlinePoints(*e)) nearestInner = std::min(nearestInner, std::hypot(p.x - 90, p.y - 10));
    EXPECT_LT(nearestInner, 1);
    EXPECT_TRUE(e->coversSpine());
}

TEST(BuildFromCenterlineTest, ClosedLoopHasTwoOppositeContours) {
    const auto loopSpine = [](double gap) {
        std::vector<Vec2D> points;
        for (int i = 0; i <= 64; ++i) {
            const double a = 2 * M_PI * i / 64;
            points.push_back({80 * std::cos(a), 80 * std::sin(a)});
        }
        FitCurveOptions options;
        options.closed = true;
        Segments s = fitCurve(points, 0.1, options);
        s.back().p3.x += gap;
        return s;
    };
    const auto closed = BrushEnvelope::buildFromCenterline(loopSpine(0), constant(6, 503), BrushNib::byValue(0), 24, kTightError);
    ASSERT_TRUE(closed);
    const auto contours = closed->contours();
    ASSERT_EQ(contours.size(), 2u);
    const double a0 = signedArea(BrushEnvelope::flattenSegments(contours[0]));
    const double a1 = signedArea(BrushEnvelope::flattenSegments(contours[1]));
    EXPECT_LT(a0 * a1, 0);
    // With non-zero filling the middle of the loop stays empty.
    int winding = 0;
    for (const auto& c : contours) winding += BrushEnvelope::windingAt(BrushEnvelope::flattenSegments(c), {0, 0});
    EXPECT_EQ(winding, 0);
    // Ends 0.002 apart, as marked open: built open, with caps.
    const auto open = BrushEnvelope::buildFromCenterline(loopSpine(0.002), constant(6, 503), BrushNib::byValue(0), 24, kTightError);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->contours().size(), 1u);
}

TEST(BuildFromCenterlineTest, ZeroRadiusEndGetsNoCap) {
    const RadiusProfile taper{{0, 100}, {0, 10}};
    const auto e = BrushEnvelope::buildFromCenterline({straightCubic({0, 0}, {100, 0})}, taper,
                                                      BrushNib::byValue(0), 24, kTightError);
    ASSERT_TRUE(e);
    for (const auto& p : outlinePoints(*e)) EXPECT_GT(p.x, -0.3);
}

TEST(BuildTest, FromPenSamples) {
    EXPECT_FALSE(BrushEnvelope::build({{{0, 0}, 1}}, false, BrushNib::byValue(0), 24, 0.06, 2, 75));
    std::mt19937 rng(2);
    const auto samples = testing::samplesOf(testing::randomStroke(rng, 150, 2), 0.8);
    const auto e = BrushEnvelope::build(samples, false, BrushNib::byValue(0), 24, 0.06, 2, 75);
    ASSERT_TRUE(e);
    EXPECT_FALSE(isClosedSpine(e->spine()));
    EXPECT_NEAR(e->profile().totalArc(), spineArc(e->spine()), 1e-9);
    EXPECT_DOUBLE_EQ(e->maxRadius(), 0.8 * 12);
}

TEST(BuildTest, StraightIntentIsOneSegment) {
    std::vector<BrushSample> samples;
    for (int i = 0; i <= 100; ++i) samples.push_back({{i * 3.0, std::sin(i * 0.7) * 0.4}, 1});
    const auto e = BrushEnvelope::build(samples, false, BrushNib::byValue(0), 24, 0.06, 1, 75);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->spine().size(), 1u);
}

TEST(BuildTest, ClosedStrokeClosesItsSpine) {
    std::vector<BrushSample> samples;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * 0.97 * i / 199;
        samples.push_back({{150 * std::cos(a), 150 * std::sin(a)}, 1});
    }
    const auto e = BrushEnvelope::build(samples, false, BrushNib::byValue(0), 24, 0.06, 2, 50, true);
    ASSERT_TRUE(e);
    EXPECT_TRUE(isClosedSpine(e->spine()));
    EXPECT_EQ(e->contours().size(), 2u);
}

TEST(BuildTest, SmoothRandomStrokesCoverTheirSpines) {
    std::mt19937 rng(21);
    for (int run = 0; run < 40; ++run) {
        const auto points = testing::randomStroke(rng, 120, 2.5);
        const Segments spine = markOpenSpine(fitCurve(points, 1));
        const double size = 6 + run % 5 * 8;
        const auto profile = RadiusProfile::fromSamples(testing::samplesOf(points), size, 0.06).rescaled(spineArc(spine));
        const auto e = BrushEnvelope::buildFromCenterline(spine, profile, BrushNib::byValue(run % 3), size,
                                                          smoothingToMaxError(75));
        ASSERT_TRUE(e) << run;
        EXPECT_TRUE(e->coversSpine()) << run;
    }
}

}  // namespace
}  // namespace kavo::editor
