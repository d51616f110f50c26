// Draw order of 10k drawables under 200 rule targets (the natural build with
// its target sort, and the re-sort alone) next to std::stable_sort of the same
// pointers; and a 1k-drawable artboard painted with 20 layer masks into a
// headless native texture next to the same painting without masks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/drawing/draw_rules.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace {

namespace model = kavo::model;
namespace native = kavo::native;

class BenchRect : public model::Drawable {
public:
    native::AABB box;
    void render(native::Renderer& renderer) override {
        auto path = renderer.factory().makePath();
        auto paint = renderer.factory().makePaint();
        path->addRect({box.minX(), box.minY(), box.maxX(), box.maxY()});
        paint->setColor(0xFF3366CC);
        renderer.drawPath(*path, *paint);
    }
    std::optional<native::AABB> paintedWorldBounds() const override { return box; }
};

// 200 groups of 50 drawables; each group's rules place it before a drawable
// of the next group.
struct RuledBoard {
    static constexpr int kGroups = 200;
    static constexpr int kPerGroup = 50;
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::vector<std::shared_ptr<BenchRect>> drawables;

    RuledBoard() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        std::vector<std::shared_ptr<model::Node>> groups;
        file.batchSync([&] {
            for (int g = 0; g < kGroups; ++g) {
                auto group = std::make_shared<model::Node>();
                group->setParentId(artboard->id());
                groups.push_back(file.addObject(group));
                for (int i = 0; i < kPerGroup; ++i) {
                    auto d = std::make_shared<BenchRect>();
                    d->setParentId(group->id());
                    drawables.push_back(file.addObject(d));
                }
            }
            for (int g = 0; g + 1 < kGroups; ++g) {
                auto rules = std::make_shared<model::DrawRules>();
                rules->setParentId(groups[g]->id());
                file.addObject(rules);
                auto target = std::make_shared<model::DrawTarget>();
                target->setParentId(rules->id());
                target->setDrawableId(drawables[(g + 1) * kPerGroup]->id());
                file.addObject(target);
                rules->setDrawTargetId(target->id());
            }
        });
        file.advance(0);
    }
};

void BM_ComputeDrawOrder(benchmark::State& state) {
    RuledBoard board;
    for (auto _ : state) {
        board.artboard->computeDrawOrder();
        benchmark::DoNotOptimize(board.artboard->firstDrawable());
    }
    state.SetItemsProcessed(state.iterations() * board.drawables.size());
}
BENCHMARK(BM_ComputeDrawOrder)->Unit(benchmark::kMicrosecond);

void BM_SortDrawOrder(benchmark::State& state) {
    RuledBoard board;
    for (auto _ : state) {
        board.artboard->sortDrawOrder();
        benchmark::DoNotOptimize(board.artboard->firstDrawable());
    }
    state.SetItemsProcessed(state.iterations() * board.drawables.size());
}
BENCHMARK(BM_SortDrawOrder)->Unit(benchmark::kMicrosecond);

void BM_StableSortOfTheSamePointers(benchmark::State& state) {
    RuledBoard board;
    std::vector<model::Drawable*> source(board.artboard->drawables().begin(),
                                         board.artboard->drawables().end());
    for (auto _ : state) {
        auto copy = source;
        std::stable_sort(copy.begin(), copy.end(), [](const model::Drawable* a,
                                                      const model::Drawable* b) {
            return a->drawOrder() < b->drawOrder();
        });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_StableSortOfTheSamePointers)->Unit(benchmark::kMicrosecond);

// 1k drawables in 20 groups, each group masked by a one-rect source.
struct MaskedBoard {
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::vector<std::shared_ptr<model::LayerMask>> masks;

    MaskedBoard() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        artboard->setWidth(512);
        artboard->setHeight(512);
        file.batchSync([&] {
            for (int g = 0; g < 20; ++g) {
                auto group = std::make_shared<model::Node>();
                group->setParentId(artboard->id());
                file.addObject(group);
                const double x = (g % 5) * 100, y = (g / 5) * 120;
                for (int i = 0; i < 50; ++i) {
                    auto d = std::make_shared<BenchRect>();
                    d->setParentId(group->id());
                    d->box = native::AABB(x + i % 10 * 8, y + i / 10 * 20, x + i % 10 * 8 + 30,
                                          y + i / 10 * 20 + 30);
                    file.addObject(d);
                }
                auto source = std::make_shared<model::Node>();
                source->setParentId(artboard->id());
                file.addObject(source);
                auto cover = std::make_shared<BenchRect>();
                cover->setParentId(source->id());
                cover->box = native::AABB(x, y, x + 60, y + 100);
                file.addObject(cover);
                auto mask = std::make_shared<model::LayerMask>();
                mask->setParentId(group->id());
                mask->setSourceId(source->id());
                masks.push_back(file.addObject(mask));
            }
        });
        file.advance(0);
    }
};

void paintMasked(benchmark::State& state, bool masked) {
    std::string error;
    auto library = native::NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
    if (!library) {
        state.SkipWithError(error.c_str());
        return;
    }
    native::RenderBindings bindings(*library);
    native::NativeRuntime runtime(bindings, true);
    model::LayerMaskHandles::process().acquire = [&] { return bindings.acquireMaskHandle(); };
    model::LayerMaskHandles::process().release = [](uint64_t) {};
    native::HeadlessRenderTexture texture(runtime, bindings.createHeadlessContext(true));
    texture.makeRenderTexture(512, 512);
    MaskedBoard board;
    if (!masked) {
        board.file.batchSync([&] {
            for (auto& mask : board.masks) mask->setIsVisible(false);
        });
        board.file.advance(0);
    }
    for (auto _ : state) {
        texture.clear(0xFFFFFFFF);
        auto renderer = texture.makeRenderer();
        board.artboard->render(*renderer);
        renderer.reset();
        texture.flush(1);
    }
    model::LayerMaskHandles::process() = {};
}

void BM_Paint1kWith20Masks(benchmark::State& state) { paintMasked(state, true); }
BENCHMARK(BM_Paint1kWith20Masks)->Unit(benchmark::kMillisecond);

void BM_Paint1kWithoutMasks(benchmark::State& state) { paintMasked(state, false); }
BENCHMARK(BM_Paint1kWithoutMasks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
