#include "kavo_core/bones/auto_weights.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <utility>

#include "kavo_core/bones/bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/bones/skinnable.hpp"
#include "kavo_core/bones/weight.hpp"
#include "kavo_core/generated/contour_mesh_vertex.hpp"
#include "kavo_core/generated/mesh_vertex.hpp"
#include "kavo_core/shapes/cubic_vertex.hpp"
#include "kavo_core/shapes/mesh.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "triangulation/constrain_delaunay.hpp"

namespace kavo::model {

namespace {

using native::Mat2D;
using native::Vec2D;

double autoBoneLength(const Component* bone) {
    const auto* asBone = dynamic_cast<const Bone*>(bone);
    return asBone ? asBone->length() : 0.0;
}

std::vector<Vec2D> autoVertexPoints(Skinnable& skinnable) {
    std::vector<Vec2D> points;
    for (size_t i = 0; i < skinnable.skinVertexCount(); ++i) {
        const Vertex* v = skinnable.skinVertex(i);
        points.push_back(v ? Vec2D{v->x(), v->y()} : Vec2D{});
    }
    return points;
}

// Triangles as mutual neighbours, in order of first appearance.
NeighbourGraph autoGraphOfTriangles(std::span<const uint16_t> triangles, size_t n) {
    NeighbourGraph graph(n);
    const auto link = [&](size_t a, size_t b) {
        auto& list = graph[a];
        if (std::find(list.begin(), list.end(), static_cast<int>(b)) == list.end()) list.push_back(static_cast<int>(b));
    };
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const size_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= n || b >= n || c >= n) continue;
        link(a, b);
        link(a, c);
        link(b, a);
        link(b, c);
        link(c, a);
        link(c, b);
    }
    return graph;
}

// No map: every vertex; a shape the map doesn't name: none.
const WeightScope* autoScopeFor(const std::map<Skinnable*, WeightScope>* writeVertices, Skinnable* s) {
    static const WeightScope noVertices;
    if (!writeVertices) return nullptr;
    const auto found = writeVertices->find(s);
    return found == writeVertices->end() ? &noVertices : &found->second;
}

bool autoInScope(const WeightScope* scope, const Vertex* vertex) { return !scope || scope->count(vertex) != 0; }

Vertex* autoWeightedVertex(Skinnable& skinnable, size_t i) {
    Vertex* vertex = skinnable.skinVertex(i);
    if (vertex && !vertex->weight()) vertex->initWeight();
    return vertex;
}

// The bones of the skin's tendons in order; empty when some tendon has none.
std::vector<Component*> autoTendonBones(const Skin& skin) {
    std::vector<Component*> bones;
    for (Tendon* tendon : skin.tendons()) {
        Component* bone = tendon->bone();
        if (!bone) return {};
        bones.push_back(bone);
    }
    return bones;
}

}  // namespace

struct AutoWeights::JointMember {
    Skinnable* skinnable = nullptr;
    Skin* skin = nullptr;
    std::vector<Component*> bones;
    NeighbourGraph graph;
};

std::vector<WeightBone> AutoWeights::bonesForSkin(const Skin& skin) {
    Mat2D inverse;
    if (!Mat2D::invert(inverse, skin.bindTransform())) inverse = Mat2D();
    std::vector<WeightBone> bones;
    const auto& tendons = skin.tendons();
    for (size_t i = 0; i < tendons.size(); ++i) {
        const Component* bone = tendons[i]->bone();
        if (!bone) continue;
        const Mat2D& t = tendons[i]->bindTransform();
        bones.push_back({static_cast<int>(i), inverse * Vec2D{t[4], t[5]},
                         inverse * t.mapXY(autoBoneLength(bone), 0)});
    }
    return bones;
}

std::optional<std::vector<Vec2D>> AutoWeights::boundaryFor(Skinnable& skinnable) {
    if (auto* mesh = dynamic_cast<Mesh*>(&skinnable)) {
        std::vector<Vec2D> outline;
        for (MeshVertex* vertex : mesh->vertices()) {
            if (!dynamic_cast<ContourMeshVertex*>(vertex)) break;
            outline.push_back({vertex->x(), vertex->y()});
        }
        if (outline.size() > 2) return outline;
        return std::nullopt;
    }
    if (auto* path = dynamic_cast<PointsPath*>(&skinnable); path && path->isClosed() && skinnable.skinVertexCount() >= 3) {
        return autoVertexPoints(skinnable);
    }
    return std::nullopt;
}

NeighbourGraph AutoWeights::adjacencyFor(Skinnable& skinnable) {
    const size_t n = skinnable.skinVertexCount();
    if (auto* mesh = dynamic_cast<Mesh*>(&skinnable)) return autoGraphOfTriangles(mesh->triangleIndices(), n);
    NeighbourGraph graph(n);
    auto* path = dynamic_cast<PointsPath*>(&skinnable);
    if (!path) return graph;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) graph[i].push_back(static_cast<int>(i - 1));
        if (i + 1 < n) graph[i].push_back(static_cast<int>(i + 1));
    }
    if (path->isClosed() && n >= 2) {
        graph[0].insert(graph[0].begin(), static_cast<int>(n - 1));
        graph[n - 1].push_back(0);
    }
    return graph;
}

std::optional<NeighbourGraph> AutoWeights::geodesicGraphFor(Skinnable& skinnable) {
    const size_t n = skinnable.skinVertexCount();
    if (n < 3) return std::nullopt;
    std::vector<uint16_t> triangles;
    if (auto* mesh = dynamic_cast<Mesh*>(&skinnable)) {
        triangles = mesh->triangleIndices();
    } else if (auto* path = dynamic_cast<PointsPath*>(&skinnable); path && path->isClosed()) {
        std::vector<double> coords;
        for (const Vec2D& p : autoVertexPoints(skinnable)) coords.insert(coords.end(), {p.x, p.y});
        triangles = triangulation::triangulate(coords, n, {});
    } else {
        return std::nullopt;
    }
    if (triangles.size() < 3) return std::nullopt;
    auto graph = autoGraphOfTriangles(triangles, n);
    if (std::all_of(graph.begin(), graph.end(), [](const auto& list) { return list.empty(); })) return std::nullopt;
    return graph;
}

void AutoWeights::writeWeights(WeightedVertex& helper, const VertexWeights& weights, int tendonCount) {
    // Only shares that can take a lane are rounded, so the lanes written sum
    // to 255: a share naming a tendon past the skin's, or one past the four
    // lanes, would otherwise leave the vertex shrunk towards the origin.
    constexpr size_t laneCount = 4;
    std::vector<std::pair<int, double>> shares;
    double total = 0;
    const size_t count = std::min(weights.indices.size(), weights.weights.size());
    for (size_t i = 0; i < count && shares.size() < laneCount; ++i) {
        const int index = weights.indices[i];
        const double weight = weights.weights[i];
        if (index < 0 || index >= tendonCount || !(weight > 0) || !std::isfinite(weight)) continue;
        shares.emplace_back(index, weight);
        total += weight;
    }
    std::vector<int> bytes(shares.size());
    int sum = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        bytes[i] = static_cast<int>(std::clamp(std::round(shares[i].second / total * 255), 0.0, 255.0));
        sum += bytes[i];
    }
    // The first (largest) share absorbs the rounding.
    if (!bytes.empty() && sum != 255) bytes[0] = std::clamp(bytes[0] + 255 - sum, 0, 255);
    uint32_t indices = 0, values = 0;
    int lane = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (bytes[i] == 0) continue;
        indices |= static_cast<uint32_t>(shares[i].first + 1) << (8 * lane);
        values |= static_cast<uint32_t>(bytes[i]) << (8 * lane);
        ++lane;
    }
    helper.setWeightIndices(indices);
    helper.setWeights(values);
}

VertexWeights AutoWeights::readWeights(const WeightedVertex& helper) {
    VertexWeights result;
    for (int lane = 0; lane < 4; ++lane) {
        const int tendon = helper.getTendon(lane);
        const double weight = helper.getWeightAtIndex(lane);
        if (tendon == 0 || weight <= 0) continue;
        result.indices.push_back(tendon - 1);
        result.weights.push_back(weight);
    }
    return result;
}

bool AutoWeights::apply(Skinnable& skinnable, Skin* skin, const AutoWeightOptions& options,
                        const WeightScope* writeVertices) {
    if (!skin) skin = skinnable.skin();
    if (!skin || (writeVertices && writeVertices->empty())) return false;
    const auto bones = bonesForSkin(*skin);
    const size_t n = skinnable.skinVertexCount();
    if (bones.empty() || n == 0) return false;
    const int tendonCount = static_cast<int>(skin->tendons().size());
    const auto points = autoVertexPoints(skinnable);
    const auto graph = geodesicGraphFor(skinnable);
    const auto boundary = boundaryFor(skinnable);
    const auto* outline = boundary ? &*boundary : nullptr;

    std::vector<VertexWeights> weights;
    if (!graph) {
        for (const Vec2D& p : points) {
            weights.push_back(computeVertexWeights(p, bones, outline, options.maxInfluences, options.falloff));
        }
        if (options.smooth) {
            weights = smoothWeights(weights, adjacencyFor(skinnable), 2, options.maxInfluences);
            if (outline) weights = maskByVisibility(points, weights, bones, outline);
        }
    } else {
        HeatOptions heat;
        heat.boundary = outline;
        weights = computeBoneHeatWeights(*graph, bones, options.maxInfluences, points, options.falloff, heat);
        if (outline) weights = maskByVisibility(points, weights, bones, outline, true);
    }

    for (size_t j = 0; j < n; ++j) {
        if (!autoInScope(writeVertices, skinnable.skinVertex(j))) continue;
        Vertex* vertex = autoWeightedVertex(skinnable, j);
        if (!vertex) continue;
        auto helpers = vertex->makeWeightHelpers();
        if (helpers.empty()) continue;
        writeWeights(*helpers[0], weights[j], tendonCount);
        if (helpers.size() < 3) continue;
        if (graph) {
            writeWeights(*helpers[1], weights[j], tendonCount);
            writeWeights(*helpers[2], weights[j], tendonCount);
        } else if (const auto* cubic = dynamic_cast<const CubicVertex*>(vertex)) {
            const auto handle = [&](const Vec2D& p) {
                return computeVertexWeights(p, bones, outline, options.maxInfluences, options.falloff);
            };
            writeWeights(*helpers[1], handle(cubic->inPoint()), tendonCount);
            writeWeights(*helpers[2], handle(cubic->outPoint()), tendonCount);
        }
    }
    skinnable.markSkinDirty();
    return true;
}

bool AutoWeights::smoothExisting(Skinnable& skinnable, const WeightScope* scope) {
    Skin* skin = skinnable.skin();
    const size_t n = skinnable.skinVertexCount();
    if (!skin || (scope && scope->empty()) || skin->tendons().empty() || n == 0) return false;
    std::vector<VertexWeights> weights(n);
    for (size_t j = 0; j < n; ++j) {
        Vertex* vertex = skinnable.skinVertex(j);
        if (!vertex || !vertex->weight()) continue;
        auto helpers = vertex->makeWeightHelpers();
        if (!helpers.empty()) weights[j] = readWeights(*helpers[0]);
    }
    weights = smoothWeights(weights, adjacencyFor(skinnable), 1, 4);
    const int tendonCount = static_cast<int>(skin->tendons().size());
    for (size_t j = 0; j < n; ++j) {
        if (!autoInScope(scope, skinnable.skinVertex(j))) continue;
        Vertex* vertex = autoWeightedVertex(skinnable, j);
        if (!vertex) continue;
        auto helpers = vertex->makeWeightHelpers();
        if (!helpers.empty()) writeWeights(*helpers[0], weights[j], tendonCount);
    }
    skinnable.markSkinDirty();
    return true;
}

std::optional<std::vector<TendonWeightSummary>> AutoWeights::weightSummaries(Skinnable& skinnable) {
    Skin* skin = skinnable.skin();
    if (!skin) return std::nullopt;
    std::vector<TendonWeightSummary> summaries;
    for (size_t i = 0; i < skin->tendons().size(); ++i) {
        summaries.push_back({static_cast<int>(i), skin->tendons()[i], 0, 0, 0});
    }
    for (size_t j = 0; j < skinnable.skinVertexCount(); ++j) {
        Vertex* vertex = skinnable.skinVertex(j);
        if (!vertex || !vertex->weight()) continue;
        const auto helpers = vertex->makeWeightHelpers();
        for (auto& summary : summaries) {
            double c = 0;
            for (const auto& helper : helpers) c = std::max(c, helper->getWeight(summary.index));
            if (c <= 0) continue;
            ++summary.weightedVertexCount;
            summary.totalWeight += c;
            summary.maxWeight = std::max(summary.maxWeight, c);
        }
    }
    return summaries;
}

std::vector<Skinnable*> AutoWeights::applyJoint(const std::vector<Skinnable*>& skinnables,
                                                const AutoWeightOptions& options,
                                                const std::map<Skinnable*, Skin*>* skins,
                                                const std::map<Skinnable*, WeightScope>* writeVertices) {
    std::vector<Skinnable*> result;
    const auto scopeFor = [&](Skinnable* s) { return autoScopeFor(writeVertices, s); };
    const auto givenSkin = [&](Skinnable* s) -> Skin* {
        if (!skins) return nullptr;
        const auto found = skins->find(s);
        return found == skins->end() ? nullptr : found->second;
    };
    const auto soloApply = [&](Skinnable* s) {
        if (apply(*s, givenSkin(s), options, scopeFor(s))) result.push_back(s);
    };

    std::vector<JointMember> candidates;
    for (Skinnable* s : skinnables) {
        Skin* skin = givenSkin(s);
        if (!skin) skin = s->skin();
        std::optional<NeighbourGraph> graph;
        if (skin && s->skinVertexCount() > 0) graph = geodesicGraphFor(*s);
        if (!graph) {
            soloApply(s);
            continue;
        }
        auto bones = autoTendonBones(*skin);
        if (bones.empty()) {
            soloApply(s);
            continue;
        }
        candidates.push_back({s, skin, std::move(bones), std::move(*graph)});
    }

    // Candidates sharing a bone, transitively.
    std::vector<size_t> parent(candidates.size());
    std::iota(parent.begin(), parent.end(), size_t{0});
    const auto find = [&](size_t i) {
        size_t root = i;
        while (parent[root] != root) root = parent[root];
        while (parent[i] != root) i = std::exchange(parent[i], root);
        return root;
    };
    std::map<const Component*, size_t> owner;
    for (size_t c = 0; c < candidates.size(); ++c) {
        for (const Component* bone : candidates[c].bones) {
            const auto [it, first] = owner.emplace(bone, c);
            if (!first) parent[find(c)] = find(it->second);
        }
    }
    std::vector<size_t> roots;
    std::map<size_t, std::vector<size_t>> groups;
    for (size_t c = 0; c < candidates.size(); ++c) {
        const size_t root = find(c);
        if (groups[root].empty()) roots.push_back(root);
        groups[root].push_back(c);
    }
    for (size_t root : roots) {
        const auto& members = groups[root];
        if (members.size() == 1) {
            soloApply(candidates[members[0]].skinnable);
            continue;
        }
        std::vector<JointMember> group;
        for (size_t c : members) group.push_back(std::move(candidates[c]));
        applyJointGroup(group, options, writeVertices, result);
    }
    return result;
}

void AutoWeights::applyJointGroup(std::vector<JointMember>& group, const AutoWeightOptions& options,
                                  const std::map<Skinnable*, WeightScope>* writeVertices,
                                  std::vector<Skinnable*>& result) {
    const auto scopeFor = [&](Skinnable* s) { return autoScopeFor(writeVertices, s); };
    if (writeVertices && std::all_of(group.begin(), group.end(), [&](const auto& m) {
            return scopeFor(m.skinnable)->empty();
        })) {
        return;
    }

    // One model in world space.
    std::vector<Vec2D> points;
    std::vector<int> owners;
    std::vector<size_t> offsets;
    NeighbourGraph graph;
    std::vector<ShapeBoundary> boundaries;
    for (size_t m = 0; m < group.size(); ++m) {
        const Mat2D& s = group[m].skin->bindTransform();
        const size_t offset = points.size();
        offsets.push_back(offset);
        for (const Vec2D& p : autoVertexPoints(*group[m].skinnable)) {
            points.push_back(s * p);
            owners.push_back(static_cast<int>(m));
        }
        for (const auto& list : group[m].graph) {
            auto& shifted = graph.emplace_back();
            for (int l : list) shifted.push_back(l + static_cast<int>(offset));
        }
        if (const auto outline = boundaryFor(*group[m].skinnable)) {
            ShapeBoundary boundary;
            for (const Vec2D& p : *outline) boundary.boundary.push_back(s * p);
            boundaries.push_back(std::move(boundary));
        }
    }
    graph.resize(points.size());
    const bool allOutlined = boundaries.size() == group.size();

    double total = 0;
    size_t entries = 0;
    for (size_t j = 0; j < graph.size(); ++j) {
        for (int l : graph[j]) {
            if (l < 0 || static_cast<size_t>(l) >= points.size()) continue;
            total += Vec2D::distance(points[static_cast<size_t>(l)], points[j]);
            ++entries;
        }
    }
    const double scale = entries > 0 ? total / static_cast<double>(entries) : 0;
    if (scale > 0) stitchAcrossOwners(points, owners, scale, graph);

    // Distinct bones in order of first appearance, posed by the first tendon naming them.
    std::vector<WeightBone> jointBones;
    std::map<const Component*, int> jointNumber;
    for (const auto& member : group) {
        const auto& tendons = member.skin->tendons();
        for (size_t j = 0; j < member.bones.size() && j < tendons.size(); ++j) {
            const Component* bone = member.bones[j];
            if (jointNumber.count(bone)) continue;
            const int k = static_cast<int>(jointBones.size());
            jointNumber[bone] = k;
            const Mat2D& t = tendons[j]->bindTransform();
            jointBones.push_back({k, Vec2D{t[4], t[5]}, t.mapXY(autoBoneLength(bone), 0)});
        }
    }

    HeatOptions heat;
    if (allOutlined) heat.unionBoundaries = &boundaries;
    if (scale > 0) heat.scaleOverride = scale;
    auto weights = computeBoneHeatWeights(graph, jointBones, options.maxInfluences, points, options.falloff, heat);
    if (allOutlined) weights = maskByVisibility(points, weights, jointBones, nullptr, true, &boundaries);

    for (size_t m = 0; m < group.size(); ++m) {
        auto& member = group[m];
        const WeightScope* scope = scopeFor(member.skinnable);
        if (scope && scope->empty()) continue;
        std::map<int, int> jointToTendon;
        std::vector<WeightBone> memberBones;
        for (size_t j = 0; j < member.bones.size(); ++j) {
            const int k = jointNumber[member.bones[j]];
            if (jointToTendon.emplace(k, static_cast<int>(j)).second) memberBones.push_back(jointBones[k]);
        }
        const int tendonCount = static_cast<int>(member.skin->tendons().size());
        bool wrote = false;
        for (size_t j = 0; j < member.skinnable->skinVertexCount(); ++j) {
            if (!autoInScope(scope, member.skinnable->skinVertex(j))) continue;
            Vertex* vertex = autoWeightedVertex(*member.skinnable, j);
            if (!vertex) continue;
            const auto w = translateToSkin(weights[offsets[m] + j], jointToTendon, points[offsets[m] + j], memberBones);
            auto helpers = vertex->makeWeightHelpers();
            for (size_t h = 0; h < helpers.size() && h < 3; ++h) writeWeights(*helpers[h], w, tendonCount);
            wrote = true;
        }
        if (wrote) {
            member.skinnable->markSkinDirty();
            result.push_back(member.skinnable);
        }
    }
}

VertexWeights AutoWeights::translateToSkin(const VertexWeights& weights, const std::map<int, int>& jointToTendon,
                                           const Vec2D& point, const std::vector<WeightBone>& memberBones) {
    std::vector<std::pair<int, double>> kept;
    double sum = 0;
    for (size_t i = 0; i < weights.indices.size() && i < weights.weights.size(); ++i) {
        const auto found = jointToTendon.find(weights.indices[i]);
        if (found == jointToTendon.end()) continue;
        kept.emplace_back(found->second, weights.weights[i]);
        sum += weights.weights[i];
    }
    if (!kept.empty() && sum > 0) {
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::vector<int> indices;
        std::vector<double> values;
        for (const auto& [index, w] : kept) {
            indices.push_back(index);
            values.push_back(w / sum);
        }
        return pruneAndNormalize(indices, values);
    }
    const WeightBone* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto& bone : memberBones) {
        const double d = Vec2D::segmentSquaredDistance(bone.start, bone.end, point);
        if (!nearest || d < nearestDistance) {
            nearest = &bone;
            nearestDistance = d;
        }
    }
    if (!nearest) return VertexWeights::empty();
    return {{jointToTendon.at(nearest->index)}, {1.0}};
}

}  // namespace kavo::model
