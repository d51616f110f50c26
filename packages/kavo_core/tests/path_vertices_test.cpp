#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kavo_core/shapes/parametric_vertices.hpp"
#include "kavo_core/shapes/path_vertices.hpp"
#include "kavo_native/hit/path_interface.hpp"

namespace kavo::model {
namespace {

using native::Vec2D;

// Writes each command as text, numbers to six significant digits, so the
// expected streams read like the outlines they describe.
class RecordingPath : public native::PathInterface {
public:
    std::string text;
    int commands = 0;

    void moveTo(double x, double y) override { add("M", {x, y}); }
    void lineTo(double x, double y) override { add("L", {x, y}); }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        add("C", {c1x, c1y, c2x, c2y, x, y});
    }
    void close() override { add("Z", {}); }

private:
    void add(const char* verb, std::initializer_list<double> values) {
        ++commands;
        if (!text.empty()) {
            text += ' ';
        }
        text += verb;
        bool first = true;
        for (double v : values) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%s%g", first ? "" : ",", v == 0 ? 0.0 : v);
            text += buffer;
            first = false;
        }
    }
};

std::string build(const std::vector<VertexPoints>& vertices, bool closed) {
    RecordingPath path;
    addVertices(path, vertices, closed);
    return path.text;
}

enum class Kind { sharp, rounded, inverted, cubic };

// A 100 square from (0, 0) clockwise; the first vertex and the third (a
// middle one) take the kind under test, so both the opening and the loop
// path of the build are covered.
std::vector<VertexPoints> squareWith(Kind kind) {
    auto vertex = [kind](Vec2D p, Vec2D in, Vec2D out) {
        switch (kind) {
            case Kind::sharp:
                return VertexPoints::straight(p.x, p.y);
            case Kind::rounded:
                return VertexPoints::straight(p.x, p.y, 10);
            case Kind::inverted:
                return VertexPoints::straight(p.x, p.y, -10);
            case Kind::cubic:
                return VertexPoints::curve(p, in, out);
        }
        return VertexPoints{};
    };
    return {vertex({0, 0}, {0, 20}, {20, 0}), VertexPoints::straight(100, 0),
            vertex({100, 100}, {100, 80}, {80, 100}), VertexPoints::straight(0, 100)};
}

struct StreamCase {
    Kind kind;
    bool closed;
    std::string expected;
};

TEST(PathBuild, GoldenStreamsOverVertexKindRadiusSignAndClosing) {
    const std::string sharp = "M0,0 L100,0 L100,100 L0,100";
    const std::string rounded =
        "M0,10 C0,4.47715,4.47715,0,10,0 L100,0 L100,90 C100,95.5228,95.5228,100,90,100 L0,100";
    const std::string inverted =
        "M0,10 C5.52285,10,10,5.52285,10,0 L100,0 L100,90 C94.4772,90,90,94.4772,90,100 L0,100";
    const std::string cubic = "M0,0 C20,0,100,0,100,0 C100,0,100,80,100,100 C80,100,0,100,0,100";
    const std::vector<StreamCase> cases = {
        {Kind::sharp, false, sharp},
        {Kind::sharp, true, sharp + " Z"},
        {Kind::rounded, false, rounded},
        // The rounded first vertex is closed by the plain close: no extra segment.
        {Kind::rounded, true, rounded + " Z"},
        {Kind::inverted, false, inverted},
        {Kind::inverted, true, inverted + " Z"},
        {Kind::cubic, false, cubic},
        // A cubic first vertex closes with the curve into its in point.
        {Kind::cubic, true, cubic + " C0,100,0,20,0,0 Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + (c.closed ? " closed" : " open"));
        EXPECT_EQ(build(squareWith(c.kind), c.closed), c.expected);
    }
}

TEST(PathBuild, FewerThanTwoVerticesWriteNothing) {
    RecordingPath path;
    EXPECT_FALSE(addVertices(path, {}, true));
    const std::vector<VertexPoints> one = {VertexPoints::straight(1, 2, 5)};
    EXPECT_FALSE(addVertices(path, one, true));
    EXPECT_EQ(path.commands, 0);

    const std::vector<VertexPoints> two = {VertexPoints::straight(0, 0), VertexPoints::straight(5, 0)};
    EXPECT_EQ(build(two, false), "M0,0 L5,0");
    EXPECT_EQ(build(two, true), "M0,0 L5,0 Z");
}

TEST(PathBuild, CornerRadiusNeverTakesMoreThanHalfAnEdge) {
    const Vec2D corner{100, 0};
    const RoundedCorner r10 = roundCorner(corner, 10, {0, 0}, {100, 100});
    EXPECT_DOUBLE_EQ(r10.start.x, 90);
    EXPECT_DOUBLE_EQ(r10.end.y, 10);
    EXPECT_NEAR(100 - r10.c1.x, 4.4771525, 1e-6);
    EXPECT_NEAR(r10.c2.y, 4.4771525, 1e-6);

    const RoundedCorner r80 = roundCorner(corner, 80, {0, 0}, {100, 100});
    EXPECT_DOUBLE_EQ(r80.start.x, 50);
    EXPECT_DOUBLE_EQ(r80.end.y, 50);

    // A neighbour on the corner collapses it to the point itself.
    const RoundedCorner collapsed = roundCorner(corner, 10, corner, {100, 100});
    for (const Vec2D& p : {collapsed.start, collapsed.c1, collapsed.c2, collapsed.end}) {
        EXPECT_EQ(p, corner);
    }
}

TEST(PathBuild, IdealControlDistanceIsCappedNearStraightAndFolded) {
    EXPECT_NEAR(idealControlPointDistance({1, 0}, {0, 1}, 1), 0.5522847498, 1e-9);
    EXPECT_DOUBLE_EQ(idealControlPointDistance({1, 0}, {1, 0}, 3), 0);
    EXPECT_LE(idealControlPointDistance({1, 0}, {-1, 1e-9}, 3), 3);
    EXPECT_TRUE(std::isnan(idealControlPointDistance({1, 0}, {0, 1}, std::nan(""))));
}

TEST(PathBuild, RoundedCornerNextToCubicUsesItsHandle) {
    // The corner at (100, 0) looks towards the cubic's in point, not its position.
    const std::vector<VertexPoints> vertices = {VertexPoints::straight(0, 0), VertexPoints::straight(100, 0, 10),
                                                VertexPoints::curve({100, 100}, {100, 50}, {100, 150})};
    const RoundedCorner expected = roundCorner({100, 0}, 10, {0, 0}, {100, 50});
    RecordingPath path;
    addVertices(path, vertices, false);
    char corner[128];
    std::snprintf(corner, sizeof corner, "C%g,%g,%g,%g,%g,%g", expected.c1.x, expected.c1.y, expected.c2.x,
                  expected.c2.y, expected.end.x, expected.end.y);
    EXPECT_NE(path.text.find(corner), std::string::npos) << path.text;
    EXPECT_EQ(path.text.substr(path.text.rfind(' ') + 1), "C100,10,100,50,100,100");
}

// ---- Parametric shapes ----

TEST(ParametricVertices, RectangleCornersFollowOriginAndLinkedRadii) {
    std::vector<VertexPoints> out;
    rectangleVertices(out, {100, 50, 0.5, 0.5}, {});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].position, Vec2D(-50, -25));
    EXPECT_EQ(out[2].position, Vec2D(50, 25));
    rectangleVertices(out, {100, 50, 0, 0}, {});
    EXPECT_EQ(out[1].position, Vec2D(100, 0));
    EXPECT_EQ(out[3].position, Vec2D(0, 50));

    RectangleRadii radii{10, 0, 30, 0, true};
    rectangleVertices(out, {100, 50}, radii);
    for (const auto& v : out) {
        EXPECT_EQ(v.radius, 10);
    }
    radii.linked = false;
    rectangleVertices(out, {100, 50}, radii);
    EXPECT_EQ(out[2].radius, 30);
    EXPECT_EQ(out[1].radius, 0);
}

TEST(ParametricVertices, EllipseHandlesAndPolygonStarPoints) {
    std::vector<VertexPoints> out;
    ellipseVertices(out, {100, 50});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].position, Vec2D(0, -25));
    EXPECT_NEAR(out[0].in.x, -27.61423749155, 1e-9);
    EXPECT_NEAR(out[0].out.x, 27.61423749155, 1e-9);

    polygonVertices(out, {100, 100}, 4, 0);
    ASSERT_EQ(out.size(), 4u);
    const Vec2D diamond[] = {{0, -50}, {50, 0}, {0, 50}, {-50, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].position.x, diamond[i].x, 1e-9);
        EXPECT_NEAR(out[i].position.y, diamond[i].y, 1e-9);
    }

    starVertices(out, {100, 100}, 4, 0, 0.5);
    ASSERT_EQ(out.size(), 8u);
    const double inner = 25 * std::sqrt(0.5);
    EXPECT_NEAR(out[1].position.x, inner, 1e-9);
    EXPECT_NEAR(out[1].position.y, -inner, 1e-9);
}

TEST(ParametricVertices, PointCountsAreClampedWhenGenerated) {
    struct Case {
        int64_t points;
        size_t polygon;
        size_t star;
    };
    const Case cases[] = {{0, 0, 0},
                          {1, 1, 2},
                          {7, 7, 14},
                          {maxGeneratedPoints, 1000, 2000},
                          {maxGeneratedPoints + 1, 1000, 2000},
                          {4294967295LL, 1000, 2000},
                          {-5, 0, 0}};
    std::vector<VertexPoints> out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        polygonVertices(out, {10, 10}, c.points, 0);
        EXPECT_EQ(out.size(), c.polygon);
        starVertices(out, {10, 10}, c.points, 0, 0.5);
        EXPECT_EQ(out.size(), c.star);
    }
    // One point or none builds an empty outline.
    polygonVertices(out, {10, 10}, 1, 0);
    RecordingPath path;
    EXPECT_FALSE(addVertices(path, out, true));
}

TEST(ParametricVertices, EveryOutlineWindsClockwiseOnScreen) {
    const ParametricBox boxes[] = {{100, 50, 0.5, 0.5}, {10, 300, 0, 1}, {1, 1, -2, 3}};
    std::vector<VertexPoints> out;
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.width);
        rectangleVertices(out, box, {});
        EXPECT_GT(signedArea(out), 0);
        ellipseVertices(out, box);
        EXPECT_GT(signedArea(out), 0);
        triangleVertices(out, box);
        EXPECT_GT(signedArea(out), 0);
        for (int64_t n : {3, 5, 12}) {
            polygonVertices(out, box, n, 0);
            EXPECT_GT(signedArea(out), 0);
            starVertices(out, box, n, 0, 0.3);
            EXPECT_GT(signedArea(out), 0);
        }
    }
}

TEST(ParametricVertices, RefillReusesTheCallersStorage) {
    std::vector<VertexPoints> out;
    starVertices(out, {10, 10}, 50, 0, 0.5);
    const auto* storage = out.data();
    for (int round = 0; round < 3; ++round) {
        polygonVertices(out, {10, 10}, 20, 1);
        rectangleVertices(out, {10, 10}, {});
        EXPECT_EQ(out.data(), storage);
    }
}

}  // namespace
}  // namespace kavo::model
