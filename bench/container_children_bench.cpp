// Adding n children to one node in one batch, under an expanded and under a
// collapsed parent, and n vertices to one mesh (as a file load does): the
// cost per child should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/mesh_vertex.hpp"
#include "kavo_core/shapes/image.hpp"
#include "kavo_core/shapes/mesh.hpp"

namespace {

using kavo::model::Artboard;
using kavo::model::Image;
using kavo::model::KavoFile;
using kavo::model::Mesh;
using kavo::model::MeshVertex;
using kavo::model::Node;

void BM_AddChildren(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool collapsed = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<KavoFile>();
        auto artboard = file->addObject(std::make_shared<Artboard>());
        file->setActiveArtboard(artboard.get());
        std::shared_ptr<Node> parent;
        file->batchSync([&] {
            parent = std::make_shared<Node>();
            parent->setParentId(artboard->id());
            file->addObject(parent);
        });
        if (collapsed) parent->propagateCollapse(true);
        std::vector<std::shared_ptr<Node>> children;
        children.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) children.push_back(std::make_shared<Node>());
        state.ResumeTiming();

        file->batchSync([&] {
            for (auto& child : children) {
                child->setParentId(parent->id());
                file->addObject(child);
            }
        });
        benchmark::DoNotOptimize(parent->children().length());

        state.PauseTiming();
        // Teardown of a large document is not what is measured.
        children.clear();
        parent.reset();
        artboard.reset();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddChildren)
    ->ArgNames({"children", "collapsed"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_AddMeshVertices(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<KavoFile>();
        auto artboard = file->addObject(std::make_shared<Artboard>());
        std::shared_ptr<Mesh> mesh;
        file->batchSync([&] {
            auto host = std::make_shared<Image>();
            host->setParentId(artboard->id());
            file->addObject(host);
            mesh = std::make_shared<Mesh>();
            mesh->setParentId(host->id());
            file->addObject(mesh);
        });
        std::vector<std::shared_ptr<MeshVertex>> vertices;
        vertices.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto vertex = std::make_shared<MeshVertex>();
            vertex->setX(i % 256);
            vertex->setY(i / 256);
            vertices.push_back(vertex);
        }
        state.ResumeTiming();

        file->batchSync([&] {
            for (auto& vertex : vertices) {
                vertex->setParentId(mesh->id());
                file->addObject(vertex);
            }
        });
        benchmark::DoNotOptimize(mesh->vertices().size());

        state.PauseTiming();
        vertices.clear();
        mesh.reset();
        artboard.reset();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddMeshVertices)
    ->ArgNames({"vertices"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(static_cast<int64_t>(Mesh::maxVertexCount))
    ->Unit(benchmark::kMillisecond);

}  // namespace
