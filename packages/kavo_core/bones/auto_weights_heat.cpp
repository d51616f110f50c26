#include "kavo_core/bones/auto_weights_heat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kavo::model {

namespace {

using native::Vec2D;
using HeatInfluences = std::vector<std::pair<int, double>>;

int clampInfluences(int maxInfluences) { return std::clamp(maxInfluences, 1, 4); }

double heatBoneDistance(const Vec2D& point, const WeightBone& bone) {
    return std::sqrt(Vec2D::segmentSquaredDistance(bone.start, bone.end, point));
}

Vec2D heatClosestPointOnSegment(const Vec2D& p, const Vec2D& a, const Vec2D& b) {
    const Vec2D d = b - a;
    const double lengthSquared = d.x * d.x + d.y * d.y;
    if (lengthSquared == 0) return a;
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared, 0.0, 1.0);
    return a + d * t;
}

// Crossing parameter on p-q; contacts within a thousandth of any end don't count.
std::optional<double> heatSegmentCrossT(const Vec2D& p, const Vec2D& q, const Vec2D& r, const Vec2D& s) {
    const double den = (q.x - p.x) * (s.y - r.y) - (q.y - p.y) * (s.x - r.x);
    if (den == 0 || std::abs(den) < 1e-12) return std::nullopt;
    const double t = ((s.y - r.y) * (r.x - p.x) - (s.x - r.x) * (r.y - p.y)) / den;
    const double u = ((r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x)) / den;
    if (t > 0.001 && t < 0.999 && u > 0.001 && u < 0.999) return t;
    return std::nullopt;
}

bool heatIsVisible(const Vec2D& a, const Vec2D& b, const std::vector<Vec2D>& polygon) {
    const size_t n = polygon.size();
    if (n < 2) return true;
    for (size_t i = 0; i < n; ++i) {
        if (heatSegmentCrossT(a, b, polygon[i], polygon[(i + 1) % n])) return false;
    }
    return true;
}

bool heatPointInPolygon(const Vec2D& p, const std::vector<Vec2D>& polygon) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2D& pi = polygon[i];
        const Vec2D& pj = polygon[j];
        if ((pi.y > p.y) != (pj.y > p.y)) {
            const double x = (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x;
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

bool heatNearPolygonEdge(const Vec2D& p, const std::vector<Vec2D>& polygon, double tolerance) {
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2D& previous = polygon[i == 0 ? n - 1 : i - 1];
        if (Vec2D::segmentSquaredDistance(previous, polygon[i], p) <= tolerance * tolerance) return true;
    }
    return false;
}

// Largest first, ties in their order.
void heatSortDescending(HeatInfluences& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
}

VertexWeights heatSingle(int index) { return {{index}, {1.0}}; }

// Keeps `maxInfluences` of the sorted entries, normalised and pruned.
VertexWeights heatKeepNormalized(HeatInfluences entries, int maxInfluences) {
    if (entries.size() > static_cast<size_t>(maxInfluences)) entries.resize(static_cast<size_t>(maxInfluences));
    double sum = 0;
    for (const auto& e : entries) sum += e.second;
    std::vector<int> indices;
    std::vector<double> weights;
    for (const auto& e : entries) {
        indices.push_back(e.first);
        weights.push_back(e.second / sum);
    }
    return pruneAndNormalize(indices, weights);
}

std::vector<ShapeBoundary> heatBoundaries(const std::vector<Vec2D>* boundary,
                                          const std::vector<ShapeBoundary>* unionBoundaries) {
    if (unionBoundaries) return *unionBoundaries;
    if (boundary) return {ShapeBoundary{*boundary}};
    return {};
}

}  // namespace

VertexWeights pruneAndNormalize(const std::vector<int>& indices, const std::vector<double>& weights) {
    if (indices.empty() || weights.empty()) return {indices, weights};
    double total = 0;
    size_t largest = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        total += weights[i];
        if (weights[i] > weights[largest]) largest = i;
    }
    if (!(total > 0)) return heatSingle(indices.front());
    VertexWeights result;
    double kept = 0;
    for (size_t i = 0; i < weights.size() && i < indices.size(); ++i) {
        if (i != largest && weights[i] / total < 0.05) continue;
        result.indices.push_back(indices[i]);
        result.weights.push_back(weights[i]);
        kept += weights[i];
    }
    for (double& w : result.weights) w /= kept;
    return result;
}

double blendToFalloff(double blend) { return (1 - std::clamp(blend, 0.0, 1.0)) * 5.5 + 0.5; }
double falloffToBlend(double falloff) { return std::clamp(1 - (falloff - 0.5) / 5.5, 0.0, 1.0); }

bool visibleThroughUnion(const Vec2D& a, const Vec2D& b, const std::vector<ShapeBoundary>& boundaries) {
    const Vec2D d = b - a;
    const double tolerance = std::max(std::sqrt(d.x * d.x + d.y * d.y) * 0.001, 1e-4);
    for (size_t i = 0; i < boundaries.size(); ++i) {
        const auto& polygon = boundaries[i].boundary;
        const size_t n = polygon.size();
        if (n < 2) continue;
        for (size_t e = 0; e < n; ++e) {
            const auto t = heatSegmentCrossT(a, b, polygon[e], polygon[(e + 1) % n]);
            if (!t) continue;
            const Vec2D crossing = a + d * *t;
            bool covered = false;
            for (size_t k = 0; k < boundaries.size() && !covered; ++k) {
                if (k == i) continue;
                covered = heatPointInPolygon(crossing, boundaries[k].boundary) ||
                          heatNearPolygonEdge(crossing, boundaries[k].boundary, tolerance);
            }
            if (!covered) return false;
        }
    }
    return true;
}

bool boneVisibleThroughUnion(const Vec2D& point, const WeightBone& bone, const std::vector<ShapeBoundary>& boundaries) {
    return visibleThroughUnion(point, heatClosestPointOnSegment(point, bone.start, bone.end), boundaries);
}

VertexWeights computeVertexWeights(const Vec2D& point, const std::vector<WeightBone>& bones,
                                   const std::vector<Vec2D>* boundary, int maxInfluences, double falloff) {
    if (bones.empty()) return VertexWeights::empty();
    maxInfluences = clampInfluences(maxInfluences);
    int nearest = -1, nearestVisible = -1;
    double nearestDistance = 0, nearestVisibleDistance = 0;
    HeatInfluences influences;
    for (const auto& bone : bones) {
        const double d = heatBoneDistance(point, bone);
        if (nearest < 0 || d < nearestDistance) {
            nearest = bone.index;
            nearestDistance = d;
        }
        const bool occluded =
            boundary && !heatIsVisible(point, heatClosestPointOnSegment(point, bone.start, bone.end), *boundary);
        if (!occluded && (nearestVisible < 0 || d < nearestVisibleDistance)) {
            nearestVisible = bone.index;
            nearestVisibleDistance = d;
        }
        influences.emplace_back(bone.index, occluded ? 0.0 : 1 / (std::pow(d, falloff) + 1e-4));
    }
    heatSortDescending(influences);
    if (influences.size() > static_cast<size_t>(maxInfluences)) influences.resize(static_cast<size_t>(maxInfluences));
    double total = 0;
    for (const auto& e : influences) total += e.second;
    if (std::isfinite(total) && total > 0) {
        std::vector<int> indices;
        std::vector<double> weights;
        for (const auto& e : influences) {
            if (e.second <= 0) continue;
            indices.push_back(e.first);
            weights.push_back(e.second / total);
        }
        return pruneAndNormalize(indices, weights);
    }
    return heatSingle(nearestVisible >= 0 ? nearestVisible : nearest);
}

std::vector<VertexWeights> computeBoneHeatWeights(const NeighbourGraph& graph, const std::vector<WeightBone>& bones,
                                                  int maxInfluences, const std::vector<Vec2D>& points,
                                                  double falloff, const HeatOptions& options) {
    const size_t n = points.size();
    if (n == 0 || bones.empty()) return std::vector<VertexWeights>(n);
    maxInfluences = clampInfluences(maxInfluences);
    const auto boundaries = heatBoundaries(options.boundary, options.unionBoundaries);

    // Nearest visible bone per point (by position in `bones`); visibility is
    // only tested when it could change the answer.
    std::vector<size_t> near(n);
    std::vector<double> nearDistance(n);
    for (size_t j = 0; j < n; ++j) {
        size_t best = bones.size(), overall = 0;
        double bestDistance = 0, overallDistance = 0;
        for (size_t b = 0; b < bones.size(); ++b) {
            const double d = heatBoneDistance(points[j], bones[b]);
            if (b == 0 || d < overallDistance) {
                overall = b;
                overallDistance = d;
            }
            if (best < bones.size() && d >= bestDistance) continue;
            if (boundaries.empty() || boneVisibleThroughUnion(points[j], bones[b], boundaries)) {
                best = b;
                bestDistance = d;
            }
        }
        near[j] = best < bones.size() ? best : overall;
        nearDistance[j] = best < bones.size() ? bestDistance : overallDistance;
    }

    // The graph as compact arrays, so the sweeps allocate nothing.
    std::vector<size_t> offsets(n + 1, 0);
    std::vector<uint32_t> neighbours;
    std::vector<double> lengths;
    for (size_t j = 0; j < n; ++j) {
        if (j < graph.size()) {
            for (int l : graph[j]) {
                if (l < 0 || static_cast<size_t>(l) >= n) continue;
                neighbours.push_back(static_cast<uint32_t>(l));
                lengths.push_back(Vec2D::distance(points[static_cast<size_t>(l)], points[j]));
            }
        }
        offsets[j + 1] = neighbours.size();
    }
    double scale = 1;
    if (options.scaleOverride) {
        scale = *options.scaleOverride;
    } else if (!lengths.empty()) {
        double sum = 0;
        for (double length : lengths) sum += length;
        scale = sum / static_cast<double>(lengths.size());
    }
    const double strength = std::pow(10.0, falloff - 3);
    std::vector<double> edgeWeights(lengths.size());
    for (size_t e = 0; e < lengths.size(); ++e) edgeWeights[e] = 1 / std::max(lengths[e] / scale, 1e-4);
    std::vector<double> diagonal(n), denominator(n);
    for (size_t j = 0; j < n; ++j) {
        const double relative = std::max(nearDistance[j] / scale, 1e-4);
        diagonal[j] = strength / (relative * relative);
        double sum = diagonal[j];
        for (size_t e = offsets[j]; e < offsets[j + 1]; ++e) sum += edgeWeights[e];
        denominator[j] = sum;
    }

    std::vector<bool> solved(bones.size(), false);
    for (size_t j = 0; j < n; ++j) solved[near[j]] = true;
    std::vector<HeatInfluences> influences(n);
    std::vector<double> x(n);
    for (size_t b = 0; b < bones.size(); ++b) {
        if (!solved[b]) continue;
        for (size_t j = 0; j < n; ++j) x[j] = near[j] == b ? 1.0 : 0.0;
        for (int sweep = 0; sweep < 400; ++sweep) {
            double largestChange = 0;
            for (size_t j = 0; j < n; ++j) {
                double sum = near[j] == b ? diagonal[j] : 0.0;
                for (size_t e = offsets[j]; e < offsets[j + 1]; ++e) sum += edgeWeights[e] * x[neighbours[e]];
                const double value = sum / denominator[j];
                largestChange = std::max(largestChange, std::abs(value - x[j]));
                x[j] = value;
            }
            if (largestChange < 1e-5) break;
        }
        for (size_t j = 0; j < n; ++j) {
            if (x[j] > 0) influences[j].emplace_back(bones[b].index, x[j]);
        }
    }

    std::vector<VertexWeights> result(n);
    for (size_t j = 0; j < n; ++j) {
        if (influences[j].empty()) {
            result[j] = heatSingle(bones[near[j]].index);
            continue;
        }
        heatSortDescending(influences[j]);
        result[j] = heatKeepNormalized(std::move(influences[j]), maxInfluences);
    }
    return result;
}

std::vector<VertexWeights> smoothWeights(const std::vector<VertexWeights>& weights, const NeighbourGraph& adjacency,
                                         int iterations, int maxInfluences) {
    if (iterations < 1 || weights.empty()) return weights;
    maxInfluences = clampInfluences(maxInfluences);
    const size_t n = weights.size();
    std::vector<HeatInfluences> dense(n);
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < weights[j].indices.size() && i < weights[j].weights.size(); ++i) {
            dense[j].emplace_back(weights[j].indices[i], weights[j].weights[i]);
        }
    }
    const auto valueOf = [](const HeatInfluences& map, int bone) {
        for (const auto& e : map) {
            if (e.first == bone) return e.second;
        }
        return 0.0;
    };
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<HeatInfluences> next(n);
        for (size_t j = 0; j < n; ++j) {
            const auto* around = j < adjacency.size() ? &adjacency[j] : nullptr;
            if (!around || around->empty()) {
                next[j] = dense[j];
                continue;
            }
            HeatInfluences average;
            for (int l : *around) {
                if (l < 0 || static_cast<size_t>(l) >= n) continue;
                for (const auto& [bone, w] : dense[static_cast<size_t>(l)]) {
                    auto it = std::find_if(average.begin(), average.end(), [b = bone](const auto& e) { return e.first == b; });
                    if (it == average.end()) {
                        average.emplace_back(bone, w);
                    } else {
                        it->second += w;
                    }
                }
            }
            for (auto& e : average) e.second /= static_cast<double>(around->size());
            auto& out = next[j];
            for (const auto& [bone, own] : dense[j]) out.emplace_back(bone, own + (valueOf(average, bone) - own) * 0.5);
            for (const auto& [bone, avg] : average) {
                if (std::none_of(dense[j].begin(), dense[j].end(), [b = bone](const auto& e) { return e.first == b; })) {
                    out.emplace_back(bone, avg * 0.5);
                }
            }
        }
        dense = std::move(next);
    }
    std::vector<VertexWeights> result(n);
    for (size_t j = 0; j < n; ++j) {
        HeatInfluences positive;
        for (const auto& e : dense[j]) {
            if (e.second > 0) positive.push_back(e);
        }
        if (positive.empty()) continue;
        heatSortDescending(positive);
        result[j] = heatKeepNormalized(std::move(positive), maxInfluences);
    }
    return result;
}

std::vector<VertexWeights> maskByVisibility(const std::vector<Vec2D>& points, const std::vector<VertexWeights>& weights,
                                            const std::vector<WeightBone>& bones, const std::vector<Vec2D>* boundary,
                                            bool keepWhenNoneVisible,
                                            const std::vector<ShapeBoundary>* unionBoundaries) {
    const auto boundaries = heatBoundaries(boundary, unionBoundaries);
    std::vector<VertexWeights> result(weights.size());
    for (size_t j = 0; j < weights.size(); ++j) {
        if (j >= points.size()) {
            result[j] = weights[j];
            continue;
        }
        const Vec2D& point = points[j];
        std::vector<int> indices;
        std::vector<double> kept;
        for (size_t i = 0; i < weights[j].indices.size() && i < weights[j].weights.size(); ++i) {
            const auto bone = std::find_if(bones.begin(), bones.end(),
                                           [index = weights[j].indices[i]](const auto& b) { return b.index == index; });
            if (bone == bones.end() || !boneVisibleThroughUnion(point, *bone, boundaries)) continue;
            indices.push_back(weights[j].indices[i]);
            kept.push_back(weights[j].weights[i]);
        }
        if (!indices.empty()) {
            result[j] = pruneAndNormalize(indices, kept);
            continue;
        }
        const WeightBone* nearest = nullptr;
        const WeightBone* nearestVisible = nullptr;
        double nearestDistance = 0, nearestVisibleDistance = 0;
        for (const auto& bone : bones) {
            const double d = heatBoneDistance(point, bone);
            if (!nearest || d < nearestDistance) {
                nearest = &bone;
                nearestDistance = d;
            }
            if ((!nearestVisible || d < nearestVisibleDistance) && boneVisibleThroughUnion(point, bone, boundaries)) {
                nearestVisible = &bone;
                nearestVisibleDistance = d;
            }
        }
        if (keepWhenNoneVisible && !nearestVisible) {
            result[j] = weights[j];
        } else if (nearestVisible || nearest) {
            result[j] = heatSingle((nearestVisible ? nearestVisible : nearest)->index);
        }
    }
    return result;
}

void stitchAcrossOwners(const std::vector<Vec2D>& points, const std::vector<int>& owners, double scale,
                        NeighbourGraph& graph) {
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const size_t n = std::min(points.size(), owners.size());
    if (graph.size() < n) graph.resize(n);
    // Cells beyond this can't be held as integers; such points (and
    // infinities or NaNs from the vertex setters) join nothing.
    constexpr double cellLimit = 4.0e18;
    std::vector<int64_t> cellX(n), cellY(n);
    std::vector<bool> placed(n, false);
    std::unordered_map<uint64_t, std::vector<size_t>> cells;
    const auto key = [](int64_t cx, int64_t cy) {
        return (static_cast<uint64_t>(cx) * 73856093u) ^ (static_cast<uint64_t>(cy) * 19349663u);
    };
    for (size_t j = 0; j < n; ++j) {
        const double fx = std::floor(points[j].x / scale);
        const double fy = std::floor(points[j].y / scale);
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::abs(fx) > cellLimit || std::abs(fy) > cellLimit) continue;
        placed[j] = true;
        cellX[j] = static_cast<int64_t>(fx);
        cellY[j] = static_cast<int64_t>(fy);
        cells[key(cellX[j], cellY[j])].push_back(j);
    }
    const double reach = scale * scale;
    std::unordered_set<uint64_t> joined;
    for (size_t j = 0; j < n; ++j) {
        if (!placed[j]) continue;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto found = cells.find(key(cellX[j] + dx, cellY[j] + dy));
                if (found == cells.end()) continue;
                for (size_t g : found->second) {
                    if (g <= j || owners[g] == owners[j]) continue;
                    const Vec2D d = points[g] - points[j];
                    if (d.x * d.x + d.y * d.y > reach) continue;
                    if (!joined.insert(static_cast<uint64_t>(g) + static_cast<uint64_t>(j) * n).second) continue;
                    graph[j].push_back(static_cast<int>(g));
                    graph[g].push_back(static_cast<int>(j));
                }
            }
        }
    }
}

}  // namespace kavo::model
