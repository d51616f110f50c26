#include "triangulation/constrain_delaunay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "triangulation/delaunay.hpp"

namespace kavo::triangulation {
namespace {

using Edge = std::pair<uint16_t, uint16_t>;

std::set<Edge> edgesOf(const std::vector<uint16_t>& tris) {
    std::set<Edge> edges;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint16_t a = tris[t + k];
            const uint16_t b = tris[t + (k + 1) % 3];
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    }
    return edges;
}

bool hasEdge(const std::vector<uint16_t>& tris, uint16_t a, uint16_t b) {
    return edgesOf(tris).contains({std::min(a, b), std::max(a, b)});
}

double area(const std::vector<double>& c, const std::vector<uint16_t>& tris) {
    double sum = 0;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const uint16_t a = tris[t], b = tris[t + 1], k = tris[t + 2];
        sum += orient2d(c[2 * a], c[2 * a + 1], c[2 * b], c[2 * b + 1], c[2 * k], c[2 * k + 1]) / 2;
    }
    return sum;
}

double polygonArea(const std::vector<double>& c, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        sum += c[2 * i] * c[2 * j + 1] - c[2 * j] * c[2 * i + 1];
    }
    return std::abs(sum) / 2;
}

void expectFillsOutline(const std::vector<double>& coords, std::size_t count, const std::vector<uint16_t>& tris) {
    ASSERT_FALSE(tris.empty());
    for (uint16_t i : tris) ASSERT_LT(i, coords.size() / 2);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(hasEdge(tris, uint16_t(i), uint16_t((i + 1) % count))) << "outline edge " << i;
    }
    EXPECT_NEAR(std::abs(area(coords, tris)), polygonArea(coords, count), 1e-9 * polygonArea(coords, count));
}

TEST(Triangulate, SquareGivesTwoTriangles) {
    const std::vector<double> square{0, 0, 1, 0, 1, 1, 0, 1};
    const auto tris = triangulate(square, 4, {});
    EXPECT_EQ(tris.size(), 6u);
    expectFillsOutline(square, 4, tris);
}

TEST(Triangulate, ConcaveOutlinesLoseTheirNotches) {
    struct Case {
        const char* name;
        std::vector<double> coords;
    };
    // A comb: long thin teeth, whose Delaunay edges cross the gaps between them.
    std::vector<double> comb;
    for (int i = 0; i <= 8; ++i) comb.insert(comb.end(), {double(i), i % 2 ? 0.1 : 10.0});
    comb.insert(comb.end(), {8, -1, 0, -1});
    // A star whose inner corners sit close to the centre.
    std::vector<double> star;
    for (int i = 0; i < 24; ++i) {
        const double r = i % 2 ? 0.2 : 10;
        star.insert(star.end(), {r * std::cos(i * M_PI / 12), r * std::sin(i * M_PI / 12)});
    }
    for (const Case& c : {Case{"L", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}},
                          Case{"clockwise L", {0, 2, 1, 2, 1, 1, 2, 1, 2, 0, 0, 0}},
                          Case{"comb", comb}, Case{"star", star}}) {
        SCOPED_TRACE(c.name);
        const std::size_t count = c.coords.size() / 2;
        expectFillsOutline(c.coords, count, triangulate(c.coords, count, {}));
    }
}

TEST(Triangulate, InnerPointsAreCorners) {
    const std::vector<double> coords{0, 0, 4, 0, 4, 4, 0, 4, 1, 1, 3, 2, 2, 3};
    const auto tris = triangulate(coords, 4, {});
    expectFillsOutline(coords, 4, tris);
    for (uint16_t p : {4, 5, 6}) EXPECT_NE(std::find(tris.begin(), tris.end(), p), tris.end()) << p;
}

TEST(Triangulate, ExtraEdges) {
    // A square with two inner points; the long diagonal 4-6 is not Delaunay.
    const std::vector<double> coords{0, 0, 10, 0, 10, 10, 0, 10, 1, 5, 5, 4.5, 9, 5, 5, 5.5};
    const auto plain = triangulate(coords, 4, {});
    ASSERT_FALSE(hasEdge(plain, 4, 6));
    struct Case {
        const char* name;
        std::vector<uint16_t> extra;
        bool same;
    };
    const std::set<Edge> plainEdges = edgesOf(plain);
    const auto [a, b] = *std::find_if(plainEdges.begin(), plainEdges.end(), [](const Edge& e) { return e.first >= 4; });
    for (const Case& c : {Case{"existing edge only marked", {a, b}, true},
                          Case{"odd list ignored", {4, 6, 5}, true},
                          Case{"missing point skipped", {4, 60, 600, 5}, true},
                          Case{"one point twice skipped", {5, 5}, true},
                          Case{"crossing edge forced", {4, 6}, false}}) {
        SCOPED_TRACE(c.name);
        const auto tris = triangulate(coords, 4, c.extra);
        expectFillsOutline(coords, 4, tris);
        if (c.same) {
            EXPECT_EQ(tris, plain);
        } else {
            EXPECT_TRUE(hasEdge(tris, 4, 6));
        }
    }
}

TEST(Triangulate, RefusedInput) {
    const std::vector<double> square{0, 0, 1, 0, 1, 1, 0, 1};
    EXPECT_TRUE(triangulate(square, 2, {}).empty());
    EXPECT_TRUE(triangulate(square, 5, {}).empty());
    EXPECT_TRUE(triangulate(std::vector<double>{0, 0}, 3, {}).empty());
    EXPECT_TRUE(triangulate(std::vector<double>{0, 0, 1, 1, 2, 2}, 3, {}).empty());

    std::vector<double> many(2 * (kMaxTriangulationPoints + 1));
    for (std::size_t i = 0; i < many.size() / 2; ++i) {
        many[2 * i] = double(i % 256);
        many[2 * i + 1] = double(i / 256);
    }
    EXPECT_THROW(triangulate(many, 4, {}), std::length_error);
}

TEST(Triangulate, ExteriorTestRay) {
    // A triangle whose centroid has the y of an outline vertex: the ray meets
    // both edges at that vertex and counts both, so the triangle is dropped.
    const std::vector<double> diamond{0, -3, 3, 0, 0, 3, -3, 0, 1, 1, 1, -1};
    Delaunay d(diamond);
    d.triangulate();
    ConstrainDelaunay c(d);
    std::vector<uint16_t> expected;
    const auto tris = d.triangles();
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const double cy = (diamond[2 * tris[t] + 1] + diamond[2 * tris[t + 1] + 1] + diamond[2 * tris[t + 2] + 1]) / 3;
        if (cy != 0) expected.insert(expected.end(), {uint16_t(tris[t]), uint16_t(tris[t + 1]), uint16_t(tris[t + 2])});
    }
    ASSERT_LT(expected.size(), tris.size());
    EXPECT_EQ(c.removeExteriorTriangles(4), expected);

    // The ray stops 1e6 units to the right of the centroid: of a 3e6-wide
    // rectangle only the triangle nearer its right side is kept.
    const std::vector<double> wide{0, 0, 3e6, 0, 3e6, 3, 0, 3};
    EXPECT_EQ(triangulate(wide, 4, {}).size(), 3u);
}

TEST(IntersectSegments, Cases) {
    struct Case {
        const char* name;
        double p[8];
        bool hit;
    };
    for (const Case& c : {Case{"crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true},
                          Case{"apart", {0, 0, 1, 0, 0, 1, 1, 1}, false},
                          Case{"touching end", {0, 0, 1, 1, 1, 1, 2, 0}, true},
                          Case{"end on segment", {0, 0, 2, 0, 1, 0, 1, 5}, true},
                          Case{"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, true},
                          Case{"collinear apart", {0, 0, 1, 0, 2, 0, 3, 0}, false},
                          Case{"collinear vertical apart", {0, 0, 0, 1, 0, 2, 0, 3}, false},
                          Case{"short of the line", {0, 0, 1, 1, 3, 0, 0, 3}, false}}) {
        EXPECT_EQ(intersectSegments(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7]), c.hit)
            << c.name;
    }
}

TEST(ConstrainDelaunay, ConstrainOneReportsAndRefuses) {
    const std::vector<double> coords{0, 0, 10, 0, 10, 10, 0, 10, 1, 5, 5, 4.5, 9, 5, 5, 5.5};
    Delaunay d(coords);
    d.triangulate();
    ConstrainDelaunay c(d);
    EXPECT_FALSE(c.constrainOne(4, 99).has_value());
    EXPECT_FALSE(c.constrainOne(99, 4).has_value());
    EXPECT_FALSE(c.constrainOne(4, 4).has_value());
    EXPECT_TRUE(c.constrainOne(4, 6).has_value());
    // Crossing a constrained edge is given up, leaving it in place.
    EXPECT_FALSE(c.constrainOne(5, 7).has_value());
    EXPECT_TRUE(c.constrainOne(4, 6).has_value());
}

// Random outlines (star-shaped around the origin) with inner points and
// random extra edges: a valid result or a state error, never anything else.
TEST(Triangulate, RandomOutlinesStayInside) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 40; ++round) {
        const std::size_t count = 3 + rng() % 40;
        std::vector<double> coords;
        for (std::size_t i = 0; i < count; ++i) {
            const double a = 2 * M_PI * (i + 0.5 * unit(rng)) / count;
            const double r = 1 + 9 * unit(rng);
            coords.insert(coords.end(), {r * std::cos(a), r * std::sin(a)});
        }
        const std::size_t inner = rng() % 20;
        for (std::size_t i = 0; i < inner; ++i) {
            coords.insert(coords.end(), {0.5 * unit(rng) - 0.25, 0.5 * unit(rng) - 0.25});
        }
        std::vector<uint16_t> extra;
        for (std::size_t i = 0; i < inner; ++i) extra.push_back(uint16_t(count + rng() % inner));
        if (extra.size() % 2) extra.pop_back();
        SCOPED_TRACE(round);
        std::vector<uint16_t> tris;
        try {
            tris = triangulate(coords, count, extra);
        } catch (const TriangulationStateError&) {
            continue;
        }
        expectFillsOutline(coords, count, tris);
    }
}

}  // namespace
}  // namespace kavo::triangulation
