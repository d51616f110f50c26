// The pointer move of a stage of 10k items with hover evaluation, idle and while a zoom eases,
// next to a brute-force scan of the same boxes for the item under the pointer.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/stage/design_stage_item.hpp"
#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"
#include "utilities/async/fake_timers.hpp"

namespace {

namespace editor = kavo::editor;
namespace native = kavo::native;

constexpr int kHoverSide = 100;  // 100 x 100 boxes of 15, 20 units apart
constexpr int kHoverPoints = 64;

class HoverBox : public editor::HideableStageItem {
public:
    bool hoversOutsideArtboardClip() const override { return true; }
};

class HoverStage : public editor::Stage {
public:
    HoverStage(editor::OpenFileContext& file, editor::StageTool& tool)
        : Stage(file, file.selection, tool) {
        start();
    }
};

struct HoverScene {
    HoverScene() {
        kavo::utilities::setTimerSource(&timers);
        file = std::make_unique<editor::OpenFileContext>();
        stage = std::make_unique<HoverStage>(*file, tool);
        viewport.setSize(800, 600);
        viewport.updateInverse();
        stage->setActiveViewport(&viewport);
        for (int y = 0; y < kHoverSide; ++y) {
            for (int x = 0; x < kHoverSide; ++x) {
                auto box = std::make_unique<HoverBox>();
                box->setAabb(native::AABB(x * 20.0, y * 20.0, x * 20.0 + 15, y * 20.0 + 15));
                stage->addItem(*box);
                boxes.push_back(std::move(box));
            }
        }
        stage->advance(1);
        stage->mouseEnter(0, 0);
        for (int i = 0; i < kHoverPoints; ++i) {
            points.push_back({(i * 37) % 800 + 0.5, (i * 53) % 600 + 0.5});
        }
    }
    ~HoverScene() {
        stage.reset();
        boxes.clear();
        file.reset();
        kavo::utilities::setTimerSource(nullptr);
    }
    kavo::utilities::FakeTimers timers;
    std::unique_ptr<editor::OpenFileContext> file;
    editor::StageTool tool;
    editor::StageViewport viewport;
    std::unique_ptr<HoverStage> stage;
    std::vector<std::unique_ptr<HoverBox>> boxes;
    std::vector<native::Vec2D> points;
};

void BM_MouseMoveHoverIdle(benchmark::State& state) {
    HoverScene scene;
    std::size_t i = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto& p = scene.points[i++ % scene.points.size()];
        scene.stage->mouseMove(p.x, p.y);
        hits += scene.stage->hoverItem() != nullptr ? 1 : 0;
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MouseMoveHoverIdle)->Unit(benchmark::kMicrosecond);

void BM_MouseMoveHoverDuringZoomEase(benchmark::State& state) {
    HoverScene scene;
    std::size_t i = 0;
    double goal = 2;
    for (auto _ : state) {
        state.PauseTiming();
        // Keep a zoom easing: every frame moves the view a little.
        goal = goal == 2 ? 1 : 2;
        scene.viewport.setRequestedZoom(goal);
        scene.stage->advance(1.0 / 240);
        state.ResumeTiming();
        const auto& p = scene.points[i++ % scene.points.size()];
        scene.stage->mouseMove(p.x, p.y);
        benchmark::DoNotOptimize(scene.stage->hoverItem());
    }
}
BENCHMARK(BM_MouseMoveHoverDuringZoomEase)->Unit(benchmark::kMicrosecond);

// The same answer by looking at every box: the top-most box under the hover square.
void BM_BruteForceHoverScan(benchmark::State& state) {
    HoverScene scene;
    std::size_t i = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto& p = scene.points[i++ % scene.points.size()];
        native::Vec2D w = scene.viewport.viewToWorld(p);
        double side = std::max(1.0, 3 / scene.viewport.zoom());
        HoverBox* best = nullptr;
        for (auto& box : scene.boxes) {
            const auto& b = box->aabb();
            if (b.maxX() < w.x - side || b.minX() > w.x + side || b.maxY() < w.y - side ||
                b.minY() > w.y + side) {
                continue;
            }
            if (!box->isVisible() || !box->hitHiFi(w)) continue;
            if (best == nullptr || box->compareDrawOrderTo(*best) >= 0) best = box.get();
        }
        hits += best != nullptr ? 1 : 0;
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BruteForceHoverScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
