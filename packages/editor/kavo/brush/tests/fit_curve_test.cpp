#include "editor/kavo/brush/fit_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brush_test_support.hpp"

namespace kavo::editor {
namespace {

using testing::distance;

// Distance from a point to a cubic, by dense sampling.
double distanceToCubic(const FitCubic& c, const Vec2D& p) {
    double best = 1e300;
    for (int k = 0; k <= 400; ++k) best = std::min(best, distance(c.pointAt(k / 400.0), p));
    return best;
}

double distanceToCurve(const Segments& curve, const Vec2D& p) {
    double best = 1e300;
    for (const auto& c : curve) best = std::min(best, distanceToCubic(c, p));
    return best;
}

Vec2D unit(Vec2D v) { return v * (1 / std::hypot(v.x, v.y)); }

std::vector<Vec2D> polyline(Vec2D from, double heading, int count, double step, int turnAt = -1,
                            double turn = 0) {
    std::vector<Vec2D> out{from};
    for (int i = 1; i < count; ++i) {
        if (i - 1 == turnAt) heading += turn;
        out.push_back(out.back() + Vec2D{std::cos(heading), std::sin(heading)} * step);
    }
    return out;
}

TEST(FitCurveTest, FewPoints) {
    EXPECT_TRUE(fitCurve({}, 1).empty());
    EXPECT_TRUE(fitCurve({{1, 1}}, 1).empty());
    const auto two = fitCurve({{0, 0}, {9, 0}}, 1);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0], (FitCubic{{0, 0}, {3, 0}, {6, 0}, {9, 0}}));
    const auto same = fitCurve({{2, 2}, {2, 2}, {2, 2}, {2, 2}}, 1);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], (FitCubic{{2, 2}, {2, 2}, {2, 2}, {2, 2}}));
}

// The largest turn at a joint between consecutive cubics, and where it is.
std::pair<double, Vec2D> sharpestJoint(const Segments& curve) {
    std::pair<double, Vec2D> sharpest{0, {}};
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        const Vec2D a = curve[i].endTangent(), b = curve[i + 1].startTangent();
        const double turn = std::abs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
        if (turn > sharpest.first) sharpest = {turn, curve[i].p3};
    }
    return sharpest;
}

TEST(FitCurveTest, CutsAtCornersSharperThanOneRadian) {
    for (double degrees : {60.0, 55.0}) {
        const auto points = polyline({0, 0}, 0, 21, 5, 10, degrees * M_PI / 180);
        const auto curve = fitCurve(points, 0.5);
        const auto [turn, where] = sharpestJoint(curve);
        if (degrees == 60) {
            // Cut: a joint exactly at the corner, each side fitted on its own.
            EXPECT_NEAR(turn, M_PI / 3, 1e-9);
            EXPECT_EQ(where, points[10]);
        } else {
            // Fitted through: joints from splitting share their tangent.
            EXPECT_LT(turn, 1e-9);
        }
        for (const auto& p : points) EXPECT_LT(distanceToCurve(curve, p), 0.5 + 1e-9) << degrees;
    }
}

TEST(FitCurveTest, DuplicatePointsNeverCut) {
    std::vector<Vec2D> points;
    for (int i = 0; i < 10; ++i) {
        const Vec2D p{i * 5.0, i * i * 0.3};
        points.push_back(p);
        points.push_back(p);
    }
    const auto curve = fitCurve(points, 0.5);
    EXPECT_LT(sharpestJoint(curve).first, 1e-9);
    for (const auto& p : points) EXPECT_LT(distanceToCurve(curve, p), 0.5 + 1e-9);
}

TEST(FitCurveTest, ClosedSeamTangent) {
    // A square drawn back to its start: the seam is a corner.
    std::vector<Vec2D> square;
    for (auto [from, to] : {std::pair<Vec2D, Vec2D>{{0, 0}, {40, 0}}, {{40, 0}, {40, 40}},
                            {{40, 40}, {0, 40}}, {{0, 40}, {0, 0}}}) {
        for (int k = 0; k < 4; ++k) square.push_back(from + (to - from) * (k / 4.0));
    }
    square.push_back({0, 0});
    FitCurveOptions closed;
    closed.closed = true;
    const auto corner = fitCurve(square, 0.5, closed);
    EXPECT_NEAR(unit(corner.front().c1 - corner.front().p0).y, 0, 1e-9);
    closed.seamIsSmooth = true;
    const auto smooth = fitCurve(square, 0.5, closed);
    // Along the bisector of arriving (0, -1) and leaving (1, 0).
    const Vec2D bisector = unit({1, -1});
    EXPECT_NEAR(unit(smooth.front().c1 - smooth.front().p0).x, bisector.x, 1e-9);
    EXPECT_NEAR(unit(smooth.front().c1 - smooth.front().p0).y, bisector.y, 1e-9);
    EXPECT_NEAR(unit(smooth.back().p3 - smooth.back().c2).x, bisector.x, 1e-9);
    // Three points are too few for a seam tangent.
    FitCurveOptions three;
    three.closed = three.seamIsSmooth = true;
    const auto tri = fitCurve({{0, 0}, {10, 0}, {0, 0}}, 0.5, three);
    EXPECT_NEAR(unit(tri.front().c1 - tri.front().p0).y, 0, 1e-9);
}

TEST(FitCurveTest, ImposedEndTangents) {
    const auto points = polyline({0, 0}, 0.3, 30, 4);
    FitCurveOptions options;
    options.startTangent = unit({1, 1});
    options.endTangent = unit({1, -0.2});
    const auto curve = fitCurve(points, 0.5, options);
    const Vec2D first = unit(curve.front().c1 - curve.front().p0);
    const Vec2D last = unit(curve.back().c2 - curve.back().p3);
    EXPECT_NEAR(first.x, options.startTangent->x, 1e-9);
    EXPECT_NEAR(first.y, options.startTangent->y, 1e-9);
    EXPECT_NEAR(last.x, -options.endTangent->x, 1e-9);
    EXPECT_NEAR(last.y, -options.endTangent->y, 1e-9);
}

TEST(FitCurveTest, HandlesStayWithinTwiceTheChord) {
    // A tight hairpin fitted with a loose tolerance would want long handles.
    std::vector<Vec2D> points;
    for (int i = 0; i <= 40; ++i) {
        const double a = i / 40.0 * M_PI * 0.9;
        points.push_back({std::sin(a) * 10, (1 - std::cos(a)) * 10});
    }
    for (const auto& c : fitCurve(points, 3)) {
        const double chord = distance(c.p3, c.p0);
        EXPECT_LE(distance(c.c1, c.p0), 2 * chord + 1e-9);
        EXPECT_LE(distance(c.c2, c.p3), 2 * chord + 1e-9);
    }
}

TEST(FitCurveTest, RandomStrokesStayWithinTolerance) {
    std::mt19937 rng(11);
    for (int run = 0; run < 60; ++run) {
        const auto points = testing::randomStroke(rng, 40 + run * 5, 3);
        const double tolerance = 0.25 + run % 5;
        const auto curve = fitCurve(points, tolerance);
        ASSERT_FALSE(curve.empty());
        EXPECT_EQ(curve.front().p0, points.front());
        EXPECT_EQ(curve.back().p3, points.back());
        for (std::size_t i = 0; i + 1 < curve.size(); ++i) EXPECT_EQ(curve[i].p3, curve[i + 1].p0);
        for (const auto& p : points) {
            // Points are checked at their fitted parameters; between those the
            // curve may pass a point slightly nearer, never farther.
            ASSERT_LT(distanceToCurve(curve, p), tolerance + 1e-9) << "run " << run;
        }
    }
}

TEST(StraightenIfIntendedTest, Cases) {
    std::vector<Vec2D> wobbly;
    for (int i = 0; i <= 20; ++i) wobbly.push_back({i * 5.0, (i % 2 ? 1.5 : -1.5)});
    wobbly.back().y = 0;
    wobbly.front().y = 0;
    auto offChord = wobbly;
    offChord[7].y = 2.5;
    auto overshoot = wobbly;
    overshoot.insert(overshoot.end() - 1, Vec2D{103, 0});
    auto runsBack = wobbly;
    runsBack[8].x = runsBack[7].x - 3;
    struct Case {
        const char* name;
        std::vector<Vec2D> points;
        double band;
        bool straightened;
    } cases[] = {
        {"wobbly within the band", wobbly, 2, true},
        {"one point 2.5 off", offChord, 2, false},
        {"runs 3 past the end", overshoot, 2, false},
        {"runs back 3", runsBack, 2, false},
        {"no band", wobbly, 0, false},
        {"too few points", {{0, 0}, {10, 0}}, 2, false},
    };
    for (const auto& c : cases) {
        const auto out = straightenIfIntended(c.points, c.band);
        EXPECT_EQ(out.size() == 2 && c.points.size() > 2, c.straightened) << c.name;
        if (!c.straightened) {
            EXPECT_EQ(out, c.points) << c.name;
        }
    }
}

}  // namespace
}  // namespace kavo::editor
