// One frame of a skinned path: the skin's bone transforms and the deformation
// of a 20k-vertex cubic points path (four influences per point, 64 bones),
// next to a plain loop blending the same floats into an array. And heat
// weights of a 5k-vertex triangle mesh with 24 bones, next to a plain
// Gauss-Seidel solve over the same arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/bones/auto_weights_heat.hpp"
#include "kavo_core/bones/cubic_weight.hpp"
#include "kavo_core/bones/root_bone.hpp"
#include "kavo_core/bones/skin.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "side_by_side.hpp"

namespace {

using namespace kavo::model;

constexpr int vertexCount = 20000;
constexpr int boneCount = 64;

struct SkinFixture {
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    std::shared_ptr<PointsPath> path;
    std::vector<std::shared_ptr<RootBone>> bones;
    Skin* skin = nullptr;
    // The plain side: the same lanes and points as flat arrays.
    std::vector<uint32_t> indices, values;
    std::vector<double> points;
    std::vector<double> out;

    SkinFixture() {
        artboard = file.addObject(std::make_shared<Artboard>());
        file.setActiveArtboard(artboard.get());
        std::vector<std::shared_ptr<CubicMirroredVertex>> vertices;
        file.batchSync([&] {
            auto shape = std::make_shared<Shape>();
            shape->setParentId(artboard->id());
            file.addObject(shape);
            path = std::make_shared<PointsPath>();
            path->setParentId(shape->id());
            file.addObject(path);
            for (int i = 0; i < vertexCount; ++i) {
                auto v = std::make_shared<CubicMirroredVertex>();
                v->setX(i % 200);
                v->setY(i / 200);
                v->setDistance(3);
                v->setRotation(i * 0.01);
                v->setParentId(path->id());
                vertices.push_back(file.addObject(v));
            }
            for (int b = 0; b < boneCount; ++b) {
                auto bone = std::make_shared<RootBone>();
                bone->setX(b * 3);
                bone->setLength(10);
                bone->setParentId(artboard->id());
                bones.push_back(file.addObject(bone));
            }
        });
        artboard->updateComponents();
        file.batchSync([&] {
            for (auto& bone : bones) Skin::bind(*bone, *path);
        });
        file.cleanDirt();
        skin = path->skin();
        // Four influences per point, summing to 255.
        for (int i = 0; i < vertexCount; ++i) {
            const uint32_t a = 1 + i % boneCount;
            const uint32_t lanes = a | ((1 + (a + 7) % boneCount) << 8) | ((1 + (a + 19) % boneCount) << 16) |
                                   ((1 + (a + 33) % boneCount) << 24);
            auto* weight = static_cast<CubicWeight*>(vertices[i]->weight());
            weight->setIndices(lanes);
            weight->setValues(0x3F404040);
            weight->setInIndices(lanes);
            weight->setInValues(0x3F404040);
            weight->setOutIndices(lanes);
            weight->setOutValues(0x3F404040);
            for (int k = 0; k < 3; ++k) {
                indices.push_back(lanes);
                values.push_back(0x3F404040);
            }
            const auto in = vertices[i]->inPoint();
            const auto outPoint = vertices[i]->outPoint();
            points.insert(points.end(), {vertices[i]->x(), vertices[i]->y(), outPoint.x, outPoint.y, in.x, in.y});
        }
        out.resize(points.size());
        for (auto& bone : bones) bone->setRotation(0.1);
        artboard->updateComponents();
    }
};

void blendPlain(const SkinFixture& f, const std::vector<float>& bones, std::vector<double>& out) {
    const size_t n = f.indices.size();
    for (size_t p = 0; p < n; ++p) {
        double m[6] = {0, 0, 0, 0, 0, 0};
        for (int lane = 0; lane < 4; ++lane) {
            const uint32_t w = (f.values[p] >> (8 * lane)) & 0xFF;
            if (w == 0) continue;
            const float* bone = bones.data() + 6 * ((f.indices[p] >> (8 * lane)) & 0xFF);
            const double s = w / 255.0;
            for (int e = 0; e < 6; ++e) m[e] += bone[e] * s;
        }
        const double x = f.points[2 * p];
        const double y = f.points[2 * p + 1];
        out[2 * p] = m[0] * x + m[2] * y + m[4];
        out[2 * p + 1] = m[1] * x + m[3] * y + m[5];
    }
}

void BM_SkinDeformVsPlainBlend(benchmark::State& state) {
    static SkinFixture f;
    std::vector<float> bones = f.skin->boneTransforms();
    kavo::bench::sideBySide(
        state, "plain blend", 0,
        [&] {
            f.skin->update(0);
            f.skin->deform(*f.path);
            benchmark::ClobberMemory();
        },
        [&] {
            blendPlain(f, bones, f.out);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_SkinDeformVsPlainBlend)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

// A 71 × 71 grid mesh (5,041 points, two triangles a cell) and 24 bones
// lying across it.
struct HeatFixture {
    static constexpr int side = 71;
    std::vector<kavo::native::Vec2D> points;
    NeighbourGraph graph;
    std::vector<WeightBone> bones;
    // The plain side: the same graph as compact arrays, each point's nearest
    // bone and the diagonal and denominator the solve uses.
    std::vector<size_t> offsets;
    std::vector<uint32_t> neighbours;
    std::vector<double> edgeWeights, diagonal, denominator, x;
    std::vector<size_t> near;

    HeatFixture() {
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) points.push_back({c * 2.0, r * 2.0});
        }
        graph.resize(points.size());
        const auto link = [&](int a, int b) {
            graph[a].push_back(b);
            graph[b].push_back(a);
        };
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const int j = r * side + c;
                if (c + 1 < side) link(j, j + 1);
                if (r + 1 < side) link(j, j + side);
                if (c + 1 < side && r + 1 < side) link(j, j + side + 1);
            }
        }
        for (int b = 0; b < 24; ++b) {
            const double y = 4 + (b / 6) * 34.0;
            const double x0 = 4 + (b % 6) * 22.0;
            bones.push_back({b, {x0, y}, {x0 + 18, y + 6}});
        }
        const size_t n = points.size();
        offsets.assign(n + 1, 0);
        std::vector<double> lengths;
        for (size_t j = 0; j < n; ++j) {
            for (int l : graph[j]) {
                neighbours.push_back(static_cast<uint32_t>(l));
                lengths.push_back(kavo::native::Vec2D::distance(points[static_cast<size_t>(l)], points[j]));
            }
            offsets[j + 1] = neighbours.size();
        }
        double scale = 0;
        for (double length : lengths) scale += length;
        scale /= static_cast<double>(lengths.size());
        for (double length : lengths) edgeWeights.push_back(1 / std::max(length / scale, 1e-4));
        near.resize(n);
        diagonal.resize(n);
        denominator.resize(n);
        x.resize(n);
        for (size_t j = 0; j < n; ++j) {
            double best = 0;
            for (size_t b = 0; b < bones.size(); ++b) {
                const double d = std::sqrt(kavo::native::Vec2D::segmentSquaredDistance(bones[b].start, bones[b].end,
                                                                                        points[j]));
                if (b == 0 || d < best) {
                    best = d;
                    near[j] = b;
                }
            }
            const double relative = std::max(best / scale, 1e-4);
            diagonal[j] = 1 / (relative * relative);
            double sum = diagonal[j];
            for (size_t e = offsets[j]; e < offsets[j + 1]; ++e) sum += edgeWeights[e];
            denominator[j] = sum;
        }
    }

    // One solve per bone with the same sweep limit and stop rule.
    double plainSolve() {
        double total = 0;
        const size_t n = points.size();
        for (size_t b = 0; b < bones.size(); ++b) {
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
            total += x[n / 2];
        }
        return total;
    }
};

void BM_BoneHeatWeightsVsPlainGaussSeidel(benchmark::State& state) {
    static HeatFixture f;
    kavo::bench::sideBySide(
        state, "plain Gauss-Seidel", 0,
        [&] {
            auto weights = computeBoneHeatWeights(f.graph, f.bones, 4, f.points, 3);
            benchmark::DoNotOptimize(weights.data());
        },
        [&] { benchmark::DoNotOptimize(f.plainSolve()); });
}
BENCHMARK(BM_BoneHeatWeightsVsPlainGaussSeidel)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);

}  // namespace
