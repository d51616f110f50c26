// One update pass of the editor's runtime mirror after a one-property edit
// of a component that 10 nested hosts show, in a 40-artboard document of
// about 200k objects: as a full regeneration and as a splice of the changed
// artboard, next to the exporter alone and the native decode alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/kavo/file/editor_kavo_file.hpp"
#include "headless_native.hpp"
#include "editor/kavo/file/native_runtime_mirror.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace {

namespace model = kavo::model;
namespace native = kavo::native;
namespace editor = kavo::editor;
using namespace std::chrono_literals;

constexpr int kArtboards = 40;
constexpr int kSquaresPerArtboard = 1250;  // four objects each
constexpr int kHosts = 10;

struct RegenNative : kavo::bench::HeadlessNative {
    RegenNative() { api = std::make_unique<native::RuntimeBindings>(*library); }
    static RegenNative& get() {
        static RegenNative made;
        return made;
    }
    std::unique_ptr<native::RuntimeBindings> api;
};

// The document: artboard 0 is the component; artboards 1 to 10 each show it
// through a nested artboard.
struct RegenDocument {
    explicit RegenDocument(bool splice) {
        kavo::utilities::setTimerSource(&timers);
        auto& n = RegenNative::get();
        editor::EditorKavoFileOptions options;
        options.flags.incrementalRuntimeRegen = splice;
        file = std::make_unique<editor::EditorKavoFile>(
            1, std::make_shared<editor::NativeRuntimeMirror>(*n.api, *n.runtime, n.factory),
            nullptr, options);
        file->batchSync([&] {
            file->addObject(std::make_shared<model::Backboard>());
            for (int a = 0; a < kArtboards; ++a) {
                auto artboard = std::make_shared<model::Artboard>();
                artboard->setName("A" + std::to_string(a));
                artboard->setWidth(500);
                artboard->setHeight(500);
                artboard->setIsComponent(a == 0);
                file->addObject(artboard);
                artboards.push_back(artboard);
                for (int i = 0; i < kSquaresPerArtboard; ++i) addSquare(*artboard, i);
            }
            for (int h = 1; h <= kHosts; ++h) {
                auto nested = std::make_shared<model::NestedArtboard>();
                nested->setParentId(artboards[h]->id());
                nested->setArtboardId(artboards[0]->id());
                file->addObject(nested);
            }
        });
        file->cleanDirt();
        for (auto& artboard : artboards) artboard->clearChanged();
        file->reloadRuntime();
        timers.advance(13ms);
        if (!file->runtimeFile()) throw std::runtime_error("no runtime file");
    }
    ~RegenDocument() {
        file.reset();
        kavo::utilities::setTimerSource(nullptr);
    }
    void addSquare(model::Artboard& artboard, int i) {
        auto shape = std::make_shared<model::Shape>();
        shape->setParentId(artboard.id());
        shape->setX(5 + 5 * (i % 100));
        shape->setY(5 + 10 * (i / 100));
        file->addObject(shape);
        if (&artboard == artboards.front().get() && i == 0) edited = shape;
        auto rectangle = std::make_shared<model::Rectangle>();
        rectangle->setParentId(shape->id());
        rectangle->setWidth(4);
        rectangle->setHeight(4);
        file->addObject(rectangle);
        auto fill = std::make_shared<model::Fill>();
        fill->setParentId(shape->id());
        file->addObject(fill);
        auto solid = std::make_shared<model::SolidColor>();
        solid->setParentId(fill->id());
        solid->setColorValue(0xFFFF0000);
        file->addObject(solid);
    }
    // One edit of the component and the update pass it asks for.
    void editAndUpdate(double x) {
        edited->setX(x);
        artboards.front()->markChanged();
        file->completeChanges();
        timers.advance(200ms);
    }

    kavo::utilities::FakeTimers timers;
    std::unique_ptr<editor::EditorKavoFile> file;
    std::vector<std::shared_ptr<model::Artboard>> artboards;
    std::shared_ptr<model::Shape> edited;
};

void runUpdatePass(benchmark::State& state, bool splice) {
    RegenDocument document(splice);
    int passes = 0;
    auto counted = document.file->runtimeReloaded().listen([&] { ++passes; });
    double x = 0;
    for (auto _ : state) document.editAndUpdate(x += 1);
    if (passes != static_cast<int>(state.iterations())) state.SkipWithError("a pass was missed");
    state.counters["spliced"] = static_cast<double>(document.file->spliceEligibleCount());
    state.counters["objects"] = static_cast<double>(document.file->objects().size());
}

void BM_UpdatePassFullRegeneration(benchmark::State& state) {
    runUpdatePass(state, false);
}
void BM_UpdatePassSplice(benchmark::State& state) {
    runUpdatePass(state, true);
}

void BM_ExporterAlone(benchmark::State& state) {
    RegenDocument document(false);
    for (auto _ : state) {
        model::RuntimeExporter exporter(*document.file, 1);
        benchmark::DoNotOptimize(exporter.exportBytes());
    }
}

void BM_DecodeAlone(benchmark::State& state) {
    RegenDocument document(false);
    auto bytes = model::RuntimeExporter(*document.file, 1).exportBytes().value();
    auto& n = RegenNative::get();
    for (auto _ : state) {
        auto decoded = native::FFIKavoFile::decode(*n.api, *n.runtime, bytes, n.factory);
        if (!decoded) state.SkipWithError("decode gave none");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_UpdatePassFullRegeneration)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdatePassSplice)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExporterAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
