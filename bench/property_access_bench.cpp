// Double reads, core writes and animated values by property key, one key in
// each of the nine blocks of 128 keys, next to the same properties' member
// calls on the same objects. The ratio (by key / direct) is the figure.
#include <benchmark/benchmark.h>

#include <array>
#include <utility>

#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/generated/text_follow_path_modifier.hpp"
#include "kavo_core/text/text_style.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::model::KavoCoreContext;

constexpr int kRounds = 1000;

struct Objects {
    KavoCoreContext context;
    kavo::model::LayoutComponent layout;
    kavo::model::Rectangle rectangle;
    kavo::model::TextStyle style;
    kavo::model::LayoutComponentStyle layoutStyle;
    kavo::model::TextFollowPathModifier modifier;
    kavo::model::NestedArtboard nested;
    kavo::model::ScrollConstraint scroll;
    // One animatable double in each block: 7, 161, 274, 390, 512, 640, 783, 907, 1029.
    std::array<std::pair<kavo::core::Core*, int>, 9> keyed{{{&layout, 7},
                                                            {&rectangle, 161},
                                                            {&style, 274},
                                                            {&style, 390},
                                                            {&layoutStyle, 512},
                                                            {&layoutStyle, 640},
                                                            {&modifier, 783},
                                                            {&nested, 907},
                                                            {&scroll, 1029}}};

    Objects() {
        // Animated values report to a context; nothing here records.
        for (auto& [object, key] : keyed) object->setContext(&context);
    }
    ~Objects() {
        for (auto& [object, key] : keyed) object->setContext(nullptr);
    }
};

Objects& objects() {
    static Objects shared;
    return shared;
}

double directGet(Objects& o) {
    return o.layout.width() + o.rectangle.cornerRadiusTR() + o.style.fontSize() +
           o.style.letterSpacing() + o.layoutStyle.paddingLeft() +
           o.layoutStyle.cornerRadiusTL() + o.modifier.start() + o.nested.speed() +
           o.scroll.dragMultiplier();
}

void directSet(Objects& o, double v) {
    o.layout.widthCore(v);
    o.rectangle.cornerRadiusTRCore(v);
    o.style.fontSizeCore(v);
    o.style.letterSpacingCore(v);
    o.layoutStyle.paddingLeftCore(v);
    o.layoutStyle.cornerRadiusTLCore(v);
    o.modifier.startCore(v);
    o.nested.speedCore(v);
    o.scroll.dragMultiplierCore(v);
}

void directAnimate(Objects& o, double v) {
    o.layout.widthAnimate(v, false);
    o.rectangle.cornerRadiusTRAnimate(v, false);
    o.style.fontSizeAnimate(v, false);
    o.style.letterSpacingAnimate(v, false);
    o.layoutStyle.paddingLeftAnimate(v, false);
    o.layoutStyle.cornerRadiusTLAnimate(v, false);
    o.modifier.startAnimate(v, false);
    o.nested.speedAnimate(v, false);
    o.scroll.dragMultiplierAnimate(v, false);
}

void BM_GetDouble(benchmark::State& state) {
    Objects& o = objects();
    kavo::bench::sideBySide(
        state, "member getters", 0,
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                double sum = 0;
                for (const auto& [object, key] : o.keyed) sum += KavoCoreContext::getDouble(*object, key);
                benchmark::DoNotOptimize(sum);
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) benchmark::DoNotOptimize(directGet(o));
        });
}

// Each round writes a new value, so every call stores and reports.
void BM_SetDouble(benchmark::State& state) {
    Objects& o = objects();
    double value = 0;
    kavo::bench::sideBySide(
        state, "member core setters", 0,
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                value += 1;
                for (const auto& [object, key] : o.keyed) KavoCoreContext::setDouble(*object, key, value);
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) directSet(o, value += 1);
        });
}

void BM_AnimateDouble(benchmark::State& state) {
    Objects& o = objects();
    double value = 0;
    kavo::bench::sideBySide(
        state, "member animate accessors", 0,
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                value += 1;
                for (const auto& [object, key] : o.keyed)
                    KavoCoreContext::animateDouble(*object, key, value);
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) directAnimate(o, value += 1);
        });
}

}  // namespace

BENCHMARK(BM_GetDouble)->UseManualTime();
BENCHMARK(BM_SetDouble)->UseManualTime();
BENCHMARK(BM_AnimateDouble)->UseManualTime();
BENCHMARK_MAIN();
