#include "triangulation/delaunay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace kavo::triangulation {
namespace {

// The invariants every result must hold, whatever the input.
void expectValidTriangulation(const Delaunay& d) {
    const auto tris = d.triangles();
    const auto half = d.halfEdges();
    ASSERT_EQ(tris.size(), half.size());
    ASSERT_EQ(tris.size() % 3, 0u);
    std::size_t open = 0;
    for (std::size_t e = 0; e < half.size(); ++e) {
        ASSERT_LT(tris[e], d.pointCount());
        if (half[e] == -1) {
            ++open;
            continue;
        }
        const auto o = static_cast<std::size_t>(half[e]);
        ASSERT_LT(o, half.size());
        EXPECT_EQ(half[o], static_cast<int32_t>(e)) << "asymmetric at " << e;
        // Opposite half-edges run the same edge the other way.
        EXPECT_EQ(tris[e], tris[nextHalfEdge(static_cast<uint32_t>(o))]);
    }
    // Without triangles the hull lists a line (or a point), not open edges.
    if (!tris.empty()) {
        EXPECT_EQ(open, d.hull().size());
    }
    const auto c = d.coords();
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const uint32_t a = tris[t], b = tris[t + 1], k = tris[t + 2];
        EXPECT_GE(orient2d(c[2 * a], c[2 * a + 1], c[2 * b], c[2 * b + 1], c[2 * k], c[2 * k + 1]), 0)
            << "triangle " << t / 3;
    }
}

std::vector<double> randomPoints(std::size_t n, uint32_t seed, double scale = 1000) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-scale, scale);
    std::vector<double> coords(2 * n);
    for (double& v : coords) v = dist(rng);
    return coords;
}

TEST(Delaunay, TooFewPointsGiveNothing) {
    for (const std::vector<double>& coords :
         {std::vector<double>{}, std::vector<double>{1, 2}, std::vector<double>{1, 2, 3, 4},
          std::vector<double>{1, 2, 3, 4, 5}}) {
        Delaunay d(coords);
        d.triangulate();
        EXPECT_TRUE(d.triangles().empty());
        EXPECT_TRUE(d.halfEdges().empty());
        EXPECT_TRUE(d.hull().empty());
    }
}

TEST(Delaunay, CollinearPointsGiveTheLineAsHull) {
    struct Case {
        std::vector<double> coords;
        std::vector<uint32_t> hull;
    };
    for (const Case& c : {Case{{0, 0, 1, 0, 2, 0}, {0, 1, 2}},
                          Case{{2, 0, 0, 0, 1, 0}, {1, 2, 0}},
                          Case{{0, 0, 1, 0, 1, 0, 2, 0}, {0, 1, 3}},
                          Case{{0, 0, 0, 2, 0, 1}, {0, 2, 1}}}) {
        Delaunay d(c.coords);
        d.triangulate();
        EXPECT_TRUE(d.triangles().empty());
        EXPECT_EQ(d.hull(), c.hull);
    }
}

TEST(Delaunay, CoincidentPointsGiveNoTriangles) {
    Delaunay d(std::vector<double>{3, 3, 3, 3, 3, 3, 3, 3});
    d.triangulate();
    EXPECT_TRUE(d.triangles().empty());
}

TEST(Delaunay, DuplicatePointIsCornerOnce) {
    Delaunay d(std::vector<double>{0, 0, 4, 0, 4, 4, 0, 4, 2, 1, 2, 1});
    d.triangulate();
    expectValidTriangulation(d);
    const auto tris = d.triangles();
    const bool has4 = std::find(tris.begin(), tris.end(), 4u) != tris.end();
    const bool has5 = std::find(tris.begin(), tris.end(), 5u) != tris.end();
    EXPECT_NE(has4, has5);
    EXPECT_EQ(tris.size(), 3u * 4);
}

TEST(Delaunay, SquareGivesTwoTriangles) {
    Delaunay d(std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1});
    d.triangulate();
    expectValidTriangulation(d);
    EXPECT_EQ(d.triangles().size(), 6u);
    EXPECT_EQ(d.hull().size(), 4u);
}

TEST(Delaunay, RandomSetsAreValidAndDelaunay) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const std::size_t n = 3 + seed * 37;
        const auto coords = randomPoints(n, seed);
        Delaunay d(coords);
        d.triangulate();
        expectValidTriangulation(d);
        // General position: Euler's count.
        EXPECT_EQ(d.triangles().size() / 3, 2 * n - d.hull().size() - 2) << "seed " << seed;
        // Locally Delaunay: no neighbour's far corner strictly inside a circumcircle.
        const auto tris = d.triangles();
        const auto half = d.halfEdges();
        auto px = [&](uint32_t i) { return coords[2 * i]; };
        auto py = [&](uint32_t i) { return coords[2 * i + 1]; };
        for (uint32_t e = 0; e < half.size(); ++e) {
            if (half[e] == -1) continue;
            const uint32_t a = tris[e], b = tris[nextHalfEdge(e)], c = tris[prevHalfEdge(e)];
            const uint32_t p = tris[prevHalfEdge(static_cast<uint32_t>(half[e]))];
            const Point2 cc = circumcenter(px(a), py(a), px(b), py(b), px(c), py(c));
            const double r = std::hypot(px(a) - cc.x, py(a) - cc.y);
            EXPECT_GE(std::hypot(px(p) - cc.x, py(p) - cc.y), r * (1 - 1e-9));
        }
    }
}

TEST(Delaunay, DegenerateSetsStayValid) {
    std::vector<std::vector<double>> sets;
    // A grid: every cell is cocircular.
    std::vector<double> grid;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) grid.insert(grid.end(), {double(i), double(j)});
    sets.push_back(grid);
    // Points on a circle and its centre.
    std::vector<double> circle{0, 0};
    for (int i = 0; i < 64; ++i) circle.insert(circle.end(), {std::cos(i * 0.0981747704), std::sin(i * 0.0981747704)});
    sets.push_back(circle);
    // Tiny and huge magnitudes, and many repeats.
    sets.push_back(randomPoints(200, 7, 1e-12));
    sets.push_back(randomPoints(200, 8, 1e150));
    sets.push_back(randomPoints(200, 9, 1e300));
    std::vector<double> repeats;
    for (int i = 0; i < 50; ++i) repeats.insert(repeats.end(), {double(i % 3), double(i % 5 == 0)});
    sets.push_back(repeats);
    for (const auto& coords : sets) {
        Delaunay d(coords);
        d.triangulate();
        expectValidTriangulation(d);
    }
}

TEST(Delaunay, NonFiniteCoordinatesGiveNothing) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Delaunay d(std::vector<double>{0, 0, 1, 0, 0, 1, bad, 2, 3, 3});
        d.triangulate();
        EXPECT_TRUE(d.triangles().empty());
        EXPECT_TRUE(d.hull().empty());
    }
}

TEST(Delaunay, QuicksortOrdersWithTies) {
    std::mt19937 rng(3);
    for (std::size_t n : {1u, 2u, 21u, 22u, 500u}) {
        std::vector<double> dists(n);
        for (double& v : dists) v = double(rng() % 7);
        std::vector<uint32_t> ids(n);
        for (uint32_t i = 0; i < n; ++i) ids[i] = i;
        quicksort(ids, dists, 0, static_cast<int64_t>(n) - 1);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return dists[a] < dists[b]; }));
        EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), n);
    }
}

TEST(Delaunay, PseudoAngleGrowsWithAngle) {
    double last = -1;
    for (int i = 0; i < 360; ++i) {
        const double a = -M_PI + (i + 0.5) * M_PI / 180;
        const double p = pseudoAngle(std::cos(a), std::sin(a));
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 1);
        if (i != 180) {  // wraps once, at angle zero
            EXPECT_GT(p, last) << i;
        }
        last = p;
    }
}

}  // namespace
}  // namespace kavo::triangulation
