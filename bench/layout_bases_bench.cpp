// One animation frame over 10,000 valid layout styles: each receives an
// animated horizontal gap and minimum width, whose hooks reach a counting
// stub, next to a plain loop storing the same doubles into an array. The
// ratio (styles / array) is the figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "side_by_side.hpp"

namespace {

constexpr int kStyles = 10000;

int64_t layoutHookCalls = 0;

class CountingLayoutStyle : public kavo::model::LayoutComponentStyle {
protected:
    void gapHorizontalChanged(double, double) override { ++layoutHookCalls; }
    void minWidthChanged(double, double) override { ++layoutHookCalls; }
};

void BM_AnimatedLayoutStyleFrame(benchmark::State& state) {
    layoutHookCalls = 0;
    kavo::model::KavoCoreContext context;
    std::vector<std::unique_ptr<CountingLayoutStyle>> styles;
    styles.reserve(kStyles);
    for (int i = 0; i < kStyles; ++i) {
        auto style = std::make_unique<CountingLayoutStyle>();
        style->setContext(&context);
        style->setValidated(true);
        styles.push_back(std::move(style));
    }
    std::vector<double> array(2 * kStyles);
    double frame = 0;
    kavo::bench::sideBySide(
        state, "array of doubles", 0,
        [&] {
            frame += 1;
            for (int i = 0; i < kStyles; ++i) {
                styles[static_cast<size_t>(i)]->setGapHorizontalAnimated(frame + i);
                styles[static_cast<size_t>(i)]->setMinWidthAnimated(frame * 0.5 + i);
            }
        },
        [&] {
            for (int i = 0; i < kStyles; ++i) {
                array[2 * static_cast<size_t>(i)] = frame + i;
                array[2 * static_cast<size_t>(i) + 1] = frame * 0.5 + i;
            }
            benchmark::DoNotOptimize(array.data());
            benchmark::ClobberMemory();
        });
    state.counters["hooks_per_frame"] = benchmark::Counter(
        static_cast<double>(layoutHookCalls), benchmark::Counter::kAvgIterations);
    for (auto& style : styles) style->setContext(nullptr);
}
BENCHMARK(BM_AnimatedLayoutStyleFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
