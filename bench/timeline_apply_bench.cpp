// LinearAnimation::apply over 1k keyed properties of 64 keyframes each, at
// random times, next to the same number of animateDouble calls with values
// worked out beforehand (what applying cannot do faster than). Two curves:
// every keyframe with a cubic ease, and every keyframe sharing one
// cubic-value interpolator. The ratio (apply / animateDouble) is the figure.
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
#include "kavo_core/document/kavo_file.hpp"
#include "side_by_side.hpp"
#include "utilities/async/fake_timers.hpp"

namespace {

using kavo::model::KavoCoreContext;

constexpr int kProperties = 1000;
constexpr int kKeyFrames = 64;
constexpr int kFrameStep = 6;
constexpr int kTimesPerIteration = 16;
constexpr kavo::core::PropertyKey kNodeX = 13;

struct Timeline {
    kavo::model::KavoFile file;
    std::shared_ptr<kavo::model::LinearAnimation> animation;
    std::vector<std::shared_ptr<kavo::model::Node>> nodes;
    std::vector<double> times;
    // The value each node shows at each time, for the peer.
    std::vector<std::vector<double>> values;

    explicit Timeline(bool sharedValueCurve) {
        std::mt19937 random(29);
        std::uniform_real_distribution<double> value(-100.0, 100.0);
        file.batchSync([&] {
            auto artboard = file.addObject(std::make_shared<kavo::model::Artboard>());
            std::shared_ptr<kavo::core::Core> curve;
            if (sharedValueCurve) {
                curve = file.addObject(std::make_shared<kavo::model::CubicValueInterpolator>());
            } else {
                curve = file.addObject(std::make_shared<kavo::model::CubicEaseInterpolator>());
            }
            animation = std::make_shared<kavo::model::LinearAnimation>();
            animation->setArtboardId(artboard->id());
            animation->setDuration(kKeyFrames * kFrameStep);
            file.addObject(animation);
            for (int i = 0; i < kProperties; i++) {
                auto node = std::make_shared<kavo::model::Node>();
                node->setParentId(artboard->id());
                file.addObject(node);
                nodes.push_back(node);
                auto keyed = std::make_shared<kavo::model::KeyedObject>();
                keyed->setObjectId(node->id());
                keyed->setAnimationId(animation->id());
                file.addObject(keyed);
                auto property = std::make_shared<kavo::model::KeyedProperty>();
                property->setKeyedObjectId(keyed->id());
                property->setPropertyKey(kNodeX);
                file.addObject(property);
                for (int k = 0; k < kKeyFrames; k++) {
                    auto keyframe = std::make_shared<kavo::model::KeyFrameDouble>();
                    keyframe->setKeyedPropertyId(property->id());
                    keyframe->setFrame(k * kFrameStep);
                    keyframe->setValue(value(random));
                    keyframe->setInterpolation(sharedValueCurve
                                                   ? kavo::model::KeyFrameInterpolation::cubicValue
                                                   : kavo::model::KeyFrameInterpolation::cubic);
                    keyframe->setInterpolatorId(curve->id());
                    file.addObject(keyframe);
                }
            }
        });
        file.cleanDirt();
        std::uniform_real_distribution<double> time(0.0, animation->endSeconds());
        for (int i = 0; i < 256; i++) times.push_back(time(random));
        for (const double t : times) {
            animation->apply(file, t);
            std::vector<double> shown;
            for (const auto& node : nodes) shown.push_back(node->x());
            values.push_back(std::move(shown));
        }
    }
};

void measure(benchmark::State& state, Timeline& timeline) {
    std::size_t next = 0;
    std::size_t peerNext = 0;
    kavo::bench::sideBySide(
        state, "animateDouble of precomputed values", 0,
        [&] {
            for (int i = 0; i < kTimesPerIteration; i++) {
                timeline.animation->apply(timeline.file, timeline.times[next]);
                next = (next + 1) % timeline.times.size();
            }
        },
        [&] {
            for (int i = 0; i < kTimesPerIteration; i++) {
                const auto& shown = timeline.values[peerNext];
                for (std::size_t n = 0; n < timeline.nodes.size(); n++) {
                    KavoCoreContext::animateDouble(*timeline.nodes[n], kNodeX, shown[n]);
                }
                peerNext = (peerNext + 1) % timeline.values.size();
            }
        });
    state.counters["properties"] = kProperties * kTimesPerIteration;
}

void applyTimeline(benchmark::State& state, bool sharedValueCurve) {
    // The document's debounced notifications need a timer; nothing here waits for them.
    kavo::utilities::FakeTimers timers;
    kavo::utilities::setTimerSource(&timers);
    {
        Timeline timeline(sharedValueCurve);
        measure(state, timeline);
    }
    kavo::utilities::setTimerSource(nullptr);
}

void BM_ApplyCubicEase(benchmark::State& state) { applyTimeline(state, false); }
void BM_ApplySharedCubicValue(benchmark::State& state) { applyTimeline(state, true); }

BENCHMARK(BM_ApplyCubicEase)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySharedCubicValue)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
