// A 50k-object document (an artboard, a backboard, 5000 chains of nodes ten
// deep, a few guides) written as snapshot bytes: importing those bytes into a
// fresh document of a user who may write (decode, arrival, validation with
// its repairs, and scrub) next to the plain
// snapshot decode of the same bytes. The ratio is the figure: what a document
// costs on top of reading the file (its teardown included).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "core/snapshot/coop_file.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/guides/guide.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::model::KavoFile;

constexpr int kChains = 5000;
constexpr int kDepth = 10;
constexpr int kGuides = 8;

const std::vector<uint8_t>& snapshotBytes() {
    static const std::vector<uint8_t> bytes = [] {
        KavoFile file;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-50, 50);
        file.batchSync([&] {
            auto artboard = file.addObject(std::make_shared<kavo::model::Artboard>());
            auto backboard = file.addObject(std::make_shared<kavo::model::Backboard>());
            backboard->setActiveArtboardId(artboard->id());
            for (int chain = 0; chain < kChains; ++chain) {
                kavo::core::Id parent = artboard->id();
                for (int level = 0; level < kDepth; ++level) {
                    auto node = std::make_shared<kavo::model::Node>();
                    node->setParentId(parent);
                    node->setX(value(random));
                    node->setY(value(random));
                    file.addObject(node);
                    parent = node->id();
                }
            }
            for (int i = 0; i < kGuides; ++i) {
                auto guide = std::make_shared<kavo::model::Guide>();
                guide->setParentId(artboard->id());
                guide->setCount(i + 2);
                file.addObject(guide);
            }
        });
        return kavo::model::CoopExporter(file).exportBytes();
    }();
    return bytes;
}

void BM_SnapshotImport(benchmark::State& state) {
    const auto& bytes = snapshotBytes();
    std::size_t objects = 0;
    kavo::bench::sideBySide(
        state, "snapshot decode", static_cast<int64_t>(bytes.size()),
        [&] {
            KavoFile file;
            // A user who may write: validation runs its repairs too.
            file.host().checkCanWrite = [] { return true; };
            if (!kavo::model::CoopImporter(file).import(bytes, false)) {
                state.SkipWithError("import failed");
            }
            objects = file.objects().size();
        },
        [&] { benchmark::DoNotOptimize(kavo::core::CoopFile::fromBytes(bytes)); });
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_SnapshotImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
