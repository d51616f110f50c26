// One frame of a stage of 10k items of which 1% move: the tree query of the visible
// rectangle next to a brute-force scan of the same boxes; the collection and sort of the
// draw passes; and the whole frame into a headless native texture next to a plain loop
// issuing the same draw calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage/design_stage_item.hpp"
#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/render/kavo_factories.hpp"
#include "kavo_native/render/render_texture.hpp"
#include "utilities/async/fake_timers.hpp"

namespace {

namespace editor = kavo::editor;
namespace native = kavo::native;

constexpr int kSide = 100;  // 100 x 100 items, 20 units apart
constexpr int kMoving = 100;
constexpr double kViewWidth = 800;
constexpr double kViewHeight = 600;

void fillBox(native::Renderer& renderer, const native::AABB& box) {
    auto path = renderer.factory().makePath();
    auto paint = renderer.factory().makePaint();
    path->addRect({box.minX(), box.minY(), box.maxX(), box.maxY()});
    paint->setColor(0xFF3366CC);
    renderer.drawPath(*path, *paint);
}

// Off while only the collection and sort are measured.
bool benchBoxesDraw = true;

class BenchBox : public editor::HideableStageItem {
public:
    editor::StageDrawPass::Render render() override {
        return [this](native::Renderer& renderer, const editor::StageDrawPass&) {
            if (benchBoxesDraw) fillBox(renderer, aabb());
        };
    }
};

class BenchStage : public editor::Stage {
public:
    BenchStage(editor::OpenFileContext& file, editor::StageTool& tool)
        : Stage(file, file.selection, tool) {
        start();
    }
};

// A renderer that draws nothing, for the cost of collecting and sorting alone.
class NullRenderer : public native::Renderer {
public:
    native::Factory& factory() override { std::abort(); }
    void save() override {}
    void restore() override {}
    void transform(const native::Mat2D&) override {}
    void clipPath(native::RenderPath&) override {}
    void drawPath(native::RenderPath&, native::RenderPaint&) override {}
    void drawImage(native::RenderImage&, native::BlendMode, double,
                   std::optional<native::ImageSampler>, std::optional<double>) override {}
    void drawImageMesh(native::RenderImage&, native::RenderBuffer&, native::RenderBuffer&,
                       native::RenderBuffer&, native::BlendMode, double,
                       std::optional<native::ImageSampler>, std::optional<double>) override {}
    void modulateOpacity(double) override {}
    bool beginMask(native::MaskMode, const native::AABB&, uint64_t, double) override {
        return false;
    }
    void beginMaskSource() override {}
    void endMask() override {}
};

struct Scene {
    kavo::utilities::FakeTimers timers;
    std::unique_ptr<editor::OpenFileContext> file;
    editor::StageTool tool;
    std::unique_ptr<BenchStage> stage;
    editor::StageViewport viewport;
    std::vector<std::unique_ptr<BenchBox>> items;
    std::vector<native::AABB> boxes;  // the same boxes, for the brute-force side
    std::vector<native::AABB> home;
    std::mt19937 rng{7};
    int frame = 0;

    Scene() {
        kavo::utilities::setTimerSource(&timers);
        file = std::make_unique<editor::OpenFileContext>();
        stage = std::make_unique<BenchStage>(*file, tool);
        viewport.setSize(kViewWidth, kViewHeight);
        viewport.setXPos(-300);
        viewport.setYPos(-200);
        viewport.updateInverse();
        stage->setActiveViewport(&viewport);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                native::AABB box(x * 20.0, y * 20.0, x * 20.0 + 12, y * 20.0 + 12);
                auto item = std::make_unique<BenchBox>();
                item->setAabb(box);
                stage->addItem(*item);
                items.push_back(std::move(item));
                boxes.push_back(box);
                home.push_back(box);
            }
        }
        stage->advance(0);
    }
    ~Scene() {
        stage->dispose();
        stage.reset();
        items.clear();
        file.reset();
        kavo::utilities::setTimerSource(nullptr);
    }

    // 1% of the items step along a small circle around their home box.
    void moveSome() {
        ++frame;
        for (int i = 0; i < kMoving; ++i) {
            std::size_t index = (static_cast<std::size_t>(i) * 97 + static_cast<std::size_t>(frame) * 13) %
                                items.size();
            double dx = 4 * std::cos(frame * 0.1 + i);
            double dy = 4 * std::sin(frame * 0.1 + i);
            boxes[index] = home[index].offset(dx, dy);
            items[index]->setAabb(boxes[index]);
        }
    }

    native::AABB visible() const {
        return editor::obbToAABB(native::AABB(0, 0, kViewWidth, kViewHeight),
                                 viewport.inverseViewTransform());
    }
};

bool benchOverlaps(const native::AABB& a, const native::AABB& b) {
    return !(a.minX() - b.maxX() > 0 || a.minY() - b.maxY() > 0 || b.minX() - a.maxX() > 0 ||
             b.minY() - a.maxY() > 0);
}

// Frames that move 1% of the items and count the boxes meeting the visible rectangle.
void countVisible(benchmark::State& state,
                  const std::function<std::size_t(Scene&, const native::AABB&)>& count) {
    Scene scene;
    std::size_t found = 0;
    for (auto _ : state) {
        scene.moveSome();
        found = count(scene, scene.visible());
        benchmark::DoNotOptimize(found);
    }
    state.counters["visible"] = static_cast<double>(found);
}

// The moves alone (each re-places its item's leaf), the part the other frames share.
void BM_MovesOnly(benchmark::State& state) {
    countVisible(state, [](Scene&, const native::AABB&) { return std::size_t{0}; });
}
BENCHMARK(BM_MovesOnly)->Unit(benchmark::kMicrosecond);

void BM_TreeQueryVisible(benchmark::State& state) {
    countVisible(state, [](Scene& scene, const native::AABB& view) {
        std::size_t found = 0;
        scene.stage->tree().query(view, [&](int, editor::StageItem*) { return ++found, true; });
        return found;
    });
}
BENCHMARK(BM_TreeQueryVisible)->Unit(benchmark::kMicrosecond);

void BM_BruteForceScan(benchmark::State& state) {
    countVisible(state, [](Scene& scene, const native::AABB& view) {
        std::size_t found = 0;
        for (const auto& box : scene.boxes) found += benchOverlaps(view, box) ? 1 : 0;
        return found;
    });
}
BENCHMARK(BM_BruteForceScan)->Unit(benchmark::kMicrosecond);

void BM_CollectAndSortPasses(benchmark::State& state) {
    Scene scene;
    NullRenderer renderer;
    benchBoxesDraw = false;
    for (auto _ : state) {
        scene.moveSome();
        scene.stage->drawPasses(renderer, scene.viewport);
        benchmark::DoNotOptimize(scene.stage->drawPassList().data());
    }
    benchBoxesDraw = true;
    state.counters["passes"] = static_cast<double>(scene.stage->drawPassList().size());
}
BENCHMARK(BM_CollectAndSortPasses)->Unit(benchmark::kMicrosecond);

struct Headless {
    std::unique_ptr<native::NativeLibrary> library;
    std::unique_ptr<native::RenderBindings> bindings;
    std::unique_ptr<native::NativeRuntime> runtime;
    std::unique_ptr<native::RenderTexture> texture;
    std::string error;

    Headless() {
        library = native::NativeLibrary::open(KAVO_NATIVE_LIBRARY_PATH, &error);
        if (!library) return;
        bindings = std::make_unique<native::RenderBindings>(*library);
        runtime = std::make_unique<native::NativeRuntime>(*bindings, true);
        texture = std::make_unique<native::HeadlessRenderTexture>(
            *runtime, bindings->createHeadlessContext(true));
        texture->makeRenderTexture(static_cast<int64_t>(kViewWidth),
                                   static_cast<int64_t>(kViewHeight));
    }
};

// Frames into a headless texture of the view's size, drawn by `drawFrame`.
void framesIntoHeadless(benchmark::State& state,
                        const std::function<void(Scene&, native::RenderTexture&)>& drawFrame) {
    Headless headless;
    if (!headless.library) {
        state.SkipWithError(headless.error.c_str());
        return;
    }
    auto scene = std::make_unique<Scene>();
    for (auto _ : state) {
        scene->moveSome();
        headless.texture->clear(0xFFFFFFFF);
        drawFrame(*scene, *headless.texture);
        headless.texture->flush(1);
    }
    scene.reset();
}

void BM_StageFrameIntoHeadlessTexture(benchmark::State& state) {
    framesIntoHeadless(state, [](Scene& scene, native::RenderTexture& texture) {
        scene.stage->drawKavoRenderer(texture, {0, 0}, {kViewWidth, kViewHeight}, scene.viewport,
                                      {kViewWidth, kViewHeight}, 1, true);
    });
}
BENCHMARK(BM_StageFrameIntoHeadlessTexture)->Unit(benchmark::kMillisecond);

// The same draw calls without the stage: a scan for the visible boxes, then each drawn.
void BM_PlainLoopIntoHeadlessTexture(benchmark::State& state) {
    framesIntoHeadless(state, [](Scene& scene, native::RenderTexture& texture) {
        auto renderer = texture.makeRenderer();
        renderer->save();
        fillBox(*renderer, native::AABB(0, 0, kViewWidth, kViewHeight));
        renderer->save();
        renderer->transform(scene.viewport.viewTransform());
        native::AABB view = scene.visible();
        for (const auto& box : scene.boxes) {
            if (benchOverlaps(view, box)) fillBox(*renderer, box);
        }
        renderer->restore();
        renderer->restore();
    });
}
BENCHMARK(BM_PlainLoopIntoHeadlessTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
