// A document of 10k nodes (1000 chains of depth 10 under one artboard):
// `advance` with 1% of the x values changed, next to a flat loop doing the
// same matrix products, and the artboard's dependency sort next to a plain
// depth-first pass over the same adjacency vectors. The ratios are the figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace {

using kavo::model::Artboard;
using kavo::model::KavoFile;
using kavo::model::Node;
using kavo::native::Mat2D;

constexpr int kChains = 1000;
constexpr int kDepth = 10;
constexpr int kNodes = kChains * kDepth;
constexpr int kChanged = kNodes / 100;

struct Spine {
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    std::vector<std::shared_ptr<Node>> nodes;  // chain by chain, top first
    std::vector<int> changed;                  // indices whose x changes each frame

    Spine() {
        artboard = file.addObject(std::make_shared<Artboard>());
        file.setActiveArtboard(artboard.get());
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-50, 50);
        file.batchSync([&] {
            for (int chain = 0; chain < kChains; ++chain) {
                kavo::core::Id parent = artboard->id();
                for (int level = 0; level < kDepth; ++level) {
                    auto node = std::make_shared<Node>();
                    node->setParentId(parent);
                    node->setX(value(random));
                    node->setY(value(random));
                    node->setRotation(value(random) / 50);
                    file.addObject(node);
                    parent = node->id();
                    nodes.push_back(std::move(node));
                }
            }
        });
        file.advance(0);
        std::uniform_int_distribution<int> pick(0, kNodes - 1);
        for (int i = 0; i < kChanged; ++i) changed.push_back(pick(random));
    }
};

Spine& spine() {
    static Spine instance;
    return instance;
}

void BM_Advance(benchmark::State& state) {
    Spine& s = spine();
    double x = 0;
    for (auto _ : state) {
        state.PauseTiming();
        x += 1;
        s.file.withoutRecording([&] {
            for (int index : s.changed) s.nodes[index]->setX(x);
        });
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.file.advance(0));
    }
    state.SetItemsProcessed(state.iterations() * kChanged);
}
BENCHMARK(BM_Advance)->Unit(benchmark::kMicrosecond);

// The same products in flat arrays: for each changed node and everything
// below it in its chain, local = translate x rotate x scale, world = parent x local.
void BM_FlatTransformLoop(benchmark::State& state) {
    Spine& s = spine();
    struct Local {
        double x, y, rotation, scaleX, scaleY;
    };
    std::vector<Local> locals;
    for (const auto& node : s.nodes) {
        locals.push_back({node->x(), node->y(), node->rotation(), node->scaleX(), node->scaleY()});
    }
    std::vector<char> dirty(kNodes, 0);
    for (int index : s.changed) {
        for (int i = index; i < (index / kDepth + 1) * kDepth; ++i) dirty[i] = 1;
    }
    std::vector<int> order;
    for (int i = 0; i < kNodes; ++i) {
        if (dirty[i]) order.push_back(i);
    }
    std::vector<Mat2D> world(kNodes);
    double x = 0;
    for (auto _ : state) {
        x += 1;
        for (int index : s.changed) locals[index].x = x;
        for (int i : order) {
            const Local& l = locals[i];
            Mat2D local;
            if (l.rotation != 0) Mat2D::fromRotation(local, l.rotation);
            local[4] = static_cast<float>(l.x);
            local[5] = static_cast<float>(l.y);
            Mat2D::scaleByValues(local, l.scaleX, l.scaleY);
            if (i % kDepth == 0) {
                world[i] = local;
            } else {
                Mat2D::multiply(world[i], world[i - 1], local);
            }
        }
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChanged);
}
BENCHMARK(BM_FlatTransformLoop)->Unit(benchmark::kMicrosecond);

void BM_SortDependencies(benchmark::State& state) {
    Spine& s = spine();
    for (auto _ : state) {
        s.artboard->sortDependencies();
        benchmark::DoNotOptimize(s.artboard->dependencyOrder().data());
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + 1));
}
BENCHMARK(BM_SortDependencies)->Unit(benchmark::kMicrosecond);

// Post-order depth-first pass over the same graph as adjacency vectors.
void BM_PlainDepthFirst(benchmark::State& state) {
    // Node 0 is the artboard; chain tops depend on it, each node on the one above.
    std::vector<std::vector<int>> dependents(kNodes + 1);
    for (int chain = 0; chain < kChains; ++chain) {
        int parent = 0;
        for (int level = 0; level < kDepth; ++level) {
            const int node = 1 + chain * kDepth + level;
            dependents[parent].push_back(node);
            parent = node;
        }
    }
    std::vector<int> order;
    std::vector<char> visited;
    std::vector<std::pair<int, std::size_t>> stack;
    for (auto _ : state) {
        order.clear();
        visited.assign(kNodes + 1, 0);
        stack.assign(1, {0, 0});
        visited[0] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < dependents[node].size()) {
                const int dependent = dependents[node][next++];
                if (!visited[dependent]) {
                    visited[dependent] = 1;
                    stack.push_back({dependent, 0});
                }
                continue;
            }
            order.push_back(node);
            stack.pop_back();
        }
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * (kNodes + 1));
}
BENCHMARK(BM_PlainDepthFirst)->Unit(benchmark::kMicrosecond);

}  // namespace
