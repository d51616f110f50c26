#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

// A bone reduced to a segment from its origin to its tip; `index` is the
// caller's number for it and is what the weights carry.
struct WeightBone {
    int index = 0;
    native::Vec2D start;
    native::Vec2D end;
};

// Bone influences of one point, largest first, summing to 1 as produced here.
struct VertexWeights {
    std::vector<int> indices;
    std::vector<double> weights;
    static VertexWeights empty() { return {}; }
    bool isEmpty() const { return indices.empty(); }
};

// A closed outline polygon (the last point joins the first).
struct ShapeBoundary {
    std::vector<native::Vec2D> boundary;
};

// One list of neighbour point indices per point.
using NeighbourGraph = std::vector<std::vector<int>>;

VertexWeights computeVertexWeights(const native::Vec2D& point, const std::vector<WeightBone>& bones,
                                   const std::vector<native::Vec2D>* boundary, int maxInfluences, double falloff);

struct HeatOptions {
    const std::vector<native::Vec2D>* boundary = nullptr;
    std::optional<double> scaleOverride;
    const std::vector<ShapeBoundary>* unionBoundaries = nullptr;
};
std::vector<VertexWeights> computeBoneHeatWeights(const NeighbourGraph& graph, const std::vector<WeightBone>& bones,
                                                  int maxInfluences, const std::vector<native::Vec2D>& points,
                                                  double falloff, const HeatOptions& options = {});

std::vector<VertexWeights> smoothWeights(const std::vector<VertexWeights>& weights, const NeighbourGraph& adjacency,
                                         int iterations, int maxInfluences = 4);

std::vector<VertexWeights> maskByVisibility(const std::vector<native::Vec2D>& points,
                                            const std::vector<VertexWeights>& weights,
                                            const std::vector<WeightBone>& bones,
                                            const std::vector<native::Vec2D>* boundary,
                                            bool keepWhenNoneVisible = false,
                                            const std::vector<ShapeBoundary>* unionBoundaries = nullptr);

// Whether the segment a-b stays inside the union of the outlines.
bool visibleThroughUnion(const native::Vec2D& a, const native::Vec2D& b, const std::vector<ShapeBoundary>& boundaries);
bool boneVisibleThroughUnion(const native::Vec2D& point, const WeightBone& bone,
                             const std::vector<ShapeBoundary>& boundaries);
// Drops influences under 5% of the total (never the largest) and renormalises.
VertexWeights pruneAndNormalize(const std::vector<int>& indices, const std::vector<double>& weights);

double blendToFalloff(double blend);
double falloffToBlend(double falloff);

// Joins points of different owners lying within `scale` of each other as
// neighbours (both ways, once a pair), so weights blend across seams of
// shapes solved together. Non-finite points take no part.
void stitchAcrossOwners(const std::vector<native::Vec2D>& points, const std::vector<int>& owners, double scale,
                        NeighbourGraph& graph);

}  // namespace kavo::model
