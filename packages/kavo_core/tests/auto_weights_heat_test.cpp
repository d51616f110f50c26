#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "kavo_core/bones/auto_weights_heat.hpp"

namespace kavo::model {
namespace {

using native::Vec2D;

double sumOf(const VertexWeights& w) { return std::accumulate(w.weights.begin(), w.weights.end(), 0.0); }

// A U-shaped outline: two lobes (x 0..10 and x 20..30, y 0..30) joined along
// the bottom (y 0..10).
std::vector<Vec2D> uOutline() {
    return {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
}

// A grid of w × h points one unit apart, joined to their 4 neighbours.
struct Grid {
    std::vector<Vec2D> points;
    NeighbourGraph graph;
    Grid(int w, int h) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) points.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
        graph.resize(points.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int j = y * w + x;
                if (x > 0) graph[j].push_back(j - 1);
                if (x + 1 < w) graph[j].push_back(j + 1);
                if (y > 0) graph[j].push_back(j - w);
                if (y + 1 < h) graph[j].push_back(j + w);
            }
        }
    }
};

struct PruneCase {
    const char* name;
    std::vector<int> indices;
    std::vector<double> weights;
    std::vector<int> wantIndices;
    std::vector<double> wantWeights;
};

class PruneTest : public ::testing::TestWithParam<PruneCase> {};

TEST_P(PruneTest, DropsSmallShares) {
    const auto& c = GetParam();
    const auto result = pruneAndNormalize(c.indices, c.weights);
    EXPECT_EQ(result.indices, c.wantIndices);
    ASSERT_EQ(result.weights.size(), c.wantWeights.size());
    for (size_t i = 0; i < c.wantWeights.size(); ++i) EXPECT_NEAR(result.weights[i], c.wantWeights[i], 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    AutoWeights, PruneTest,
    ::testing::Values(PruneCase{"empty", {}, {}, {}, {}},
                      PruneCase{"underFivePercentDropped", {3, 1, 2}, {0.6, 0.36, 0.04}, {3, 1}, {0.625, 0.375}},
                      PruneCase{"largestAlwaysStays", {4, 5}, {0.01, 0.0}, {4}, {1.0}},
                      PruneCase{"largestNotFirstKeepsOrder", {1, 2, 3}, {0.2, 0.7, 0.1}, {1, 2, 3}, {0.2, 0.7, 0.1}},
                      PruneCase{"nothingPositive", {7, 8}, {0, 0}, {7}, {1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoWeightsProximity, OneBoneAndPointOnBone) {
    const std::vector<WeightBone> one{{5, {0, 0}, {10, 0}}};
    for (const Vec2D p : {Vec2D{3, 4}, Vec2D{-20, 8}, Vec2D{5, 0}}) {
        const auto w = computeVertexWeights(p, one, nullptr, 4, 3);
        EXPECT_EQ(w.indices, std::vector<int>{5});
        EXPECT_EQ(w.weights, std::vector<double>{1.0});
    }
    // A point on bone 1 takes 1/(0 + 1e-4) for it, which swamps bone 2.
    const std::vector<WeightBone> two{{1, {0, 0}, {10, 0}}, {2, {0, 5}, {10, 5}}};
    const auto onBone = computeVertexWeights({4, 0}, two, nullptr, 4, 3);
    EXPECT_EQ(onBone.indices, std::vector<int>{1});
    EXPECT_EQ(computeBoneHeatWeights({{}}, one, 4, {{3, 4}}, 3)[0].indices, std::vector<int>{5});
}

TEST(AutoWeightsProximity, MaxInfluencesClamped) {
    std::vector<WeightBone> bones;
    for (int b = 0; b < 6; ++b) bones.push_back({b, {b * 1.0, 0}, {b * 1.0, 1}});
    const Vec2D p{2.5, 0.5};
    EXPECT_EQ(computeVertexWeights(p, bones, nullptr, 0, 0.5).indices.size(), 1u);
    const auto many = computeVertexWeights(p, bones, nullptr, 9, 0.5);
    EXPECT_EQ(many.indices.size(), 4u);
    EXPECT_NEAR(sumOf(many), 1.0, 1e-12);
    // Equal distances keep bone order; larger first overall.
    EXPECT_EQ(many.indices[0], 2);
    EXPECT_EQ(many.indices[1], 3);
}

TEST(AutoWeightsVisibility, ConcaveOutlineHidesTheOtherLobe) {
    const auto outline = uOutline();
    // Bone A runs up the left lobe, bone B up the right one.
    const std::vector<WeightBone> bones{{0, {5, 12}, {5, 28}}, {1, {25, 12}, {25, 28}}};
    // A point high in the left lobe: B's nearest point is across the gap.
    const Vec2D left{8, 25};
    const auto w = computeVertexWeights(left, bones, &outline, 4, 0.5);
    EXPECT_EQ(w.indices, std::vector<int>{0});
    // Without the outline B would share.
    EXPECT_EQ(computeVertexWeights(left, bones, nullptr, 4, 0.5).indices.size(), 2u);
    // No bone visible: the nearest overall, and masking can keep the weights.
    const std::vector<WeightBone> hidden{{3, {25, 20}, {25, 28}}, {4, {28, 28}, {28, 29}}};
    EXPECT_EQ(computeVertexWeights(left, hidden, &outline, 4, 3).indices, std::vector<int>{3});
    const std::vector<VertexWeights> given{{{4, 3}, {0.7, 0.3}}};
    EXPECT_EQ(maskByVisibility({left}, given, hidden, &outline, true)[0].indices, (std::vector<int>{4, 3}));
    EXPECT_EQ(maskByVisibility({left}, given, hidden, &outline, false)[0].indices, std::vector<int>{3});
    // Masking drops a hidden bone and renormalises.
    const std::vector<VertexWeights> mixed{{{1, 0}, {0.6, 0.4}}};
    const auto masked = maskByVisibility({left}, mixed, bones, &outline);
    EXPECT_EQ(masked[0].indices, std::vector<int>{0});
    EXPECT_EQ(masked[0].weights, std::vector<double>{1.0});
}

TEST(AutoWeightsVisibility, TouchesNearEndsAndUnions) {
    const std::vector<ShapeBoundary> square{{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}};
    // Ends on the edge (t = 1): not a crossing.
    EXPECT_TRUE(visibleThroughUnion({5, 5}, {10, 5}, square));
    EXPECT_TRUE(visibleThroughUnion({5, 5}, {10.0049, 5}, square));
    EXPECT_FALSE(visibleThroughUnion({5, 5}, {15, 5}, square));
    // Through an overlapping second shape the segment stays in the union.
    std::vector<ShapeBoundary> two = square;
    two.push_back({{{8, 2}, {20, 2}, {20, 8}, {8, 8}}});
    EXPECT_TRUE(visibleThroughUnion({5, 5}, {15, 5}, two));
    EXPECT_FALSE(visibleThroughUnion({5, 5}, {25, 5}, two));
    EXPECT_TRUE(boneVisibleThroughUnion({5, 5}, {0, {15, 4}, {15, 6}}, two));
}

TEST(AutoWeightsBlend, FalloffRoundTrip) {
    EXPECT_DOUBLE_EQ(blendToFalloff(1), 0.5);
    EXPECT_DOUBLE_EQ(blendToFalloff(0), 6);
    EXPECT_DOUBLE_EQ(blendToFalloff(-3), 6);
    EXPECT_NEAR(falloffToBlend(3), 1 - 2.5 / 5.5, 1e-12);
    for (double b = 0; b <= 1.0; b += 0.125) EXPECT_NEAR(falloffToBlend(blendToFalloff(b)), b, 1e-12);
}

TEST(AutoWeightsHeat, DiffusesBetweenTwoBones) {
    const Grid grid(20, 4);
    const std::vector<WeightBone> bones{{7, {0, 1.5}, {4, 1.5}}, {9, {15, 1.5}, {19, 1.5}}};
    const auto weights = computeBoneHeatWeights(grid.graph, bones, 4, grid.points, 3);
    ASSERT_EQ(weights.size(), grid.points.size());
    double previous = 2;
    for (int x = 0; x < 20; ++x) {
        const auto& w = weights[static_cast<size_t>(20 + x)];
        ASSERT_FALSE(w.isEmpty());
        EXPECT_NEAR(sumOf(w), 1.0, 1e-9);
        // Bone 7's share falls along the strip.
        double share = 0;
        for (size_t i = 0; i < w.indices.size(); ++i) share += w.indices[i] == 7 ? w.weights[i] : 0;
        EXPECT_LE(share, previous + 1e-9);
        previous = share;
    }
    EXPECT_EQ(weights[20].indices[0], 7);
    EXPECT_EQ(weights[39].indices[0], 9);
    // The middle blends both.
    EXPECT_EQ(weights[30].indices.size(), 2u);
    // A stronger falloff keeps the weights closer to the nearest bone.
    const auto sharp = computeBoneHeatWeights(grid.graph, bones, 4, grid.points, 5);
    EXPECT_GT(sharp[26].weights[0], weights[26].weights[0]);
}

TEST(AutoWeightsHeat, ConcaveOutlinePicksTheVisibleBone) {
    // Points in the left lobe only, solved with the U outline.
    std::vector<Vec2D> points{{5, 20}, {5, 25}, {8, 28}};
    const NeighbourGraph graph{{1}, {0, 2}, {1}};
    const auto outline = uOutline();
    // The right lobe's bone lies nearer to (8, 28) than the left lobe's.
    const std::vector<WeightBone> bones{{0, {2, 12}, {2, 14}}, {1, {12, 28}, {12, 29}}};
    HeatOptions options;
    options.boundary = &outline;
    const auto weights = computeBoneHeatWeights(graph, bones, 4, points, 3, options);
    for (const auto& w : weights) EXPECT_EQ(w.indices, std::vector<int>{0});
    // Without it the near bone takes (8, 28).
    EXPECT_EQ(computeBoneHeatWeights(graph, bones, 4, points, 3)[2].indices[0], 1);
}

TEST(AutoWeightsSmooth, AveragesWithNeighbours) {
    const std::vector<VertexWeights> weights{{{0}, {1.0}}, {{1}, {1.0}}, {{1}, {1.0}}};
    const NeighbourGraph path{{1}, {0, 2}, {1}};
    EXPECT_EQ(smoothWeights(weights, path, 0)[0].indices, std::vector<int>{0});
    const auto once = smoothWeights(weights, path, 1);
    // Point 0: own 1 for bone 0 halfway to its neighbour's 0 → 0.5 / 0.5.
    EXPECT_EQ(once[0].indices, (std::vector<int>{0, 1}));
    EXPECT_NEAR(once[0].weights[0], 0.5, 1e-12);
    // Point 1: half of (0.5, 0.5) average for bone 0 → 0.25, bone 1 0.75.
    EXPECT_EQ(once[1].indices, (std::vector<int>{1, 0}));
    EXPECT_NEAR(once[1].weights[0], 0.75, 1e-12);
    // Nothing to average with: copied.
    EXPECT_EQ(smoothWeights(weights, NeighbourGraph(3), 2)[1].indices, std::vector<int>{1});
    // One influence kept.
    EXPECT_EQ(smoothWeights(weights, path, 1, 0)[1].indices, std::vector<int>{1});
}

TEST(AutoWeightsStitch, JoinsNearPointsOfOtherOwnersOnce) {
    const std::vector<Vec2D> points{{0, 0}, {0.5, 0}, {0.6, 0.1}, {5, 5}, {0.4, 0}};
    const std::vector<int> owners{0, 0, 1, 1, 1};
    NeighbourGraph graph(points.size());
    stitchAcrossOwners(points, owners, 1.0, graph);
    EXPECT_EQ(graph[0], (std::vector<int>{2, 4}));
    EXPECT_EQ(graph[1], (std::vector<int>{2, 4}));
    EXPECT_EQ(graph[2], (std::vector<int>{0, 1}));
    EXPECT_TRUE(graph[3].empty());
    EXPECT_EQ(graph[4], (std::vector<int>{0, 1}));
}

TEST(AutoWeightsStitch, NonFinitePointsTakeNoPart) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Vec2D> points{{0, 0}, {inf, 0}, {0.2, 0}, {-inf, inf}, {nan, 0}, {1e300, 0}, {1e300, 0}};
    const std::vector<int> owners{0, 1, 1, 0, 0, 0, 1};
    NeighbourGraph graph(points.size());
    stitchAcrossOwners(points, owners, 1.0, graph);
    EXPECT_EQ(graph[0], std::vector<int>{2});
    EXPECT_EQ(graph[2], std::vector<int>{0});
    for (size_t j : {1u, 3u, 4u, 5u, 6u}) EXPECT_TRUE(graph[j].empty()) << j;
    // A scale that is not a positive number joins nothing.
    NeighbourGraph untouched(points.size());
    stitchAcrossOwners(points, owners, inf, untouched);
    stitchAcrossOwners(points, owners, 0, untouched);
    EXPECT_EQ(untouched, NeighbourGraph(points.size()));
}

}  // namespace
}  // namespace kavo::model
