// A 10k-object document (an artboard of node chains and a timeline keying
// a tenth of them) written as a runtime file and read back into a fresh
// document, next to the snapshot write and read of the same document.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "side_by_side.hpp"
#include "utilities/async/fake_timers.hpp"

namespace {

using namespace kavo::model;  // NOLINT: benchmark translation unit only

// Nodes in chains of ten; every tenth node is keyed with three keyframes
// (keyed object, keyed property and keyframes make up the rest).
constexpr int kNodes = 6700;
constexpr int kDepth = 10;

struct Timers {
    Timers() { kavo::utilities::setTimerSource(&timers); }
    kavo::utilities::FakeTimers timers;
};

KavoFile& document() {
    static Timers timers;
    static KavoFile file;
    static const bool built = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-50, 50);
        file.batchSync([&] {
            file.addObject(std::make_shared<Backboard>());
            auto artboard = file.addObject(std::make_shared<Artboard>());
            auto ease = file.addObject(std::make_shared<CubicEaseInterpolator>());
            auto animation = std::make_shared<LinearAnimation>();
            animation->setArtboardId(artboard->id());
            file.addObject(animation);
            kavo::core::Id parent = artboard->id();
            for (int i = 0; i < kNodes; ++i) {
                if (i % kDepth == 0) parent = artboard->id();
                auto node = std::make_shared<Node>();
                node->setParentId(parent);
                node->setX(value(random));
                node->setY(value(random));
                file.addObject(node);
                parent = node->id();
                if (i % 10 != 0) continue;
                auto keyed = std::make_shared<KeyedObject>();
                keyed->setObjectId(node->id());
                keyed->setAnimationId(animation->id());
                file.addObject(keyed);
                auto property = std::make_shared<KeyedProperty>();
                property->setKeyedObjectId(keyed->id());
                property->setPropertyKey(13);
                file.addObject(property);
                for (int f = 0; f < 3; ++f) {
                    auto frame = std::make_shared<KeyFrameDouble>();
                    frame->setKeyedPropertyId(property->id());
                    frame->setFrame(f * 20);
                    frame->setValue(value(random));
                    frame->setInterpolation(KeyFrameInterpolation::cubic);
                    frame->setInterpolatorId(ease->id());
                    file.addObject(frame);
                }
            }
        });
        file.cleanDirt();
        return true;
    }();
    (void)built;
    return file;
}

void BM_RuntimeExport(benchmark::State& state) {
    KavoFile& file = document();
    const auto size = static_cast<int64_t>(RuntimeExporter(file).exportBytes()->size());
    kavo::bench::sideBySide(
        state, "snapshot write", size,
        [&] { benchmark::DoNotOptimize(RuntimeExporter(file).exportBytes()); },
        [&] { benchmark::DoNotOptimize(CoopExporter(file).exportBytes()); });
    state.counters["objects"] = static_cast<double>(file.objects().size());
}
BENCHMARK(BM_RuntimeExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RuntimeImport(benchmark::State& state) {
    KavoFile& source = document();
    const auto runtimeBytes = *RuntimeExporter(source).exportBytes();
    const auto snapshotBytes = CoopExporter(source).exportBytes();
    std::size_t objects = 0;
    kavo::bench::sideBySide(
        state, "snapshot read", static_cast<int64_t>(runtimeBytes.size()),
        [&] {
            KavoFile file;
            if (!RuntimeImporterV7(file).import(runtimeBytes)) state.SkipWithError("import failed");
            file.cleanDirt();
            objects = file.objects().size();
        },
        [&] {
            KavoFile file;
            if (!CoopImporter(file).import(snapshotBytes, false)) {
                state.SkipWithError("snapshot import failed");
            }
        });
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_RuntimeImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
