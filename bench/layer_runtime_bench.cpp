// One layer step of an idle layer: its current state has 50 transitions of
// 4 mixed conditions each (bool, number, number, trigger: the first three
// hold, the unfired trigger does not, so all 200 are evaluated), next to 200
// precomputed bool reads and the animate calls the step makes. Then building
// and applying a transition's reset over 2 x 50 keyed nodes, next to the same
// count of direct animate calls. `allocs` counts heap allocations per
// iteration (0: no allocation per frame); -1 in sanitizer builds, whose
// allocator must not be replaced.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/animation_reset.hpp"
#include "kavo_core/animation/runtime/layer_controller.hpp"
#include "kavo_core/animation/runtime/state_instance.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "keyed_x_timeline.hpp"
#include "side_by_side.hpp"

namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

#ifndef __SANITIZE_ADDRESS__
constexpr bool kCountsAllocations = true;
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#else
constexpr bool kCountsAllocations = false;
#endif

namespace {

using kavo::core::Id;
using kavo::fractional::FractionalIndex;
namespace model = kavo::model;

constexpr int kTransitions = 50;
constexpr int kNodes = 50;
constexpr kavo::core::PropertyKey kNodeX = 13;

class BenchHost : public model::StateMachineHost {
public:
    model::RuntimeInput* input(const Id& id) override {
        auto found = inputs.find(id);
        return found == inputs.end() ? nullptr : &found->second;
    }
    std::map<Id, model::RuntimeInput, model::LinearAnimation::IdLess> inputs;
};

struct Graph {
    Graph() {
        artboard = file.addObject(std::make_shared<model::Artboard>());
        file.setActiveArtboard(artboard.get());
        first = timeline(0.0);
        second = timeline(100.0);
        file.batchSync([&] {
            auto machine = file.addObject(std::make_shared<model::StateMachine>());
            machine->setArtboardId(artboard->id());
            layer = file.addObject(std::make_shared<model::StateMachineLayer>());
            layer->setMachineId(machine->id());
            auto entry = state<model::EntryState>();
            current = state<model::AnimationState>();
            current->setAnimationId(first->id());
            transition(*entry, *current, 0);
            for (int i = 0; i < kTransitions; ++i) {
                auto target = state<model::AnimationState>();
                target->setAnimationId(second->id());
                auto out = transition(*current, *target, i + 1);
                condition<model::TransitionBoolCondition>(*out, flag, 0, 1);
                condition<model::TransitionNumberCondition>(*out, number, 3, 2);
                condition<model::TransitionNumberCondition>(*out, number, 2, 3);
                condition<model::TransitionTriggerCondition>(*out, trigger, 0, 4);
            }
        });
        file.cleanDirt();
        host.inputs[flag] = {model::RuntimeInput::Kind::boolean, true, 0.0, {}};
        host.inputs[number] = {model::RuntimeInput::Kind::number, false, 0.0, {}};
        host.inputs[trigger] = {model::RuntimeInput::Kind::trigger, false, 0.0, {}};
    }

    std::shared_ptr<model::LinearAnimation> timeline(double base) {
        auto animation = std::make_shared<model::LinearAnimation>();
        animation->setArtboardId(artboard->id());
        animation->setDuration(60);
        animation->setLoopValue(1);
        file.addObject(animation);
        for (int i = 0; i < kNodes; ++i) {
            if (static_cast<int>(nodes.size()) <= i) {
                auto node = std::make_shared<model::Node>();
                node->setParentId(artboard->id());
                nodes.push_back(file.addObject(node));
            }
            kavo::bench::keyNodeX(file, *animation, *nodes[i], base, base + 60);
        }
        file.cleanDirt();
        return animation;
    }
    template <class T>
    std::shared_ptr<T> state() {
        auto made = std::make_shared<T>();
        made->setLayerId(layer->id());
        return file.addObject(made);
    }
    std::shared_ptr<model::StateTransition> transition(model::LayerState& from,
                                                       model::LayerState& to, int order) {
        auto made = std::make_shared<model::StateTransition>();
        made->setStateFromId(from.id());
        made->setStateToId(to.id());
        made->setDuration(250);
        made->setTransitionOrder(FractionalIndex(order + 1, kTransitions + 2));
        return file.addObject(made);
    }
    template <class T>
    void condition(model::StateTransition& on, const Id& input, int64_t op, int order) {
        auto made = std::make_shared<T>();
        made->setTransitionId(on.id());
        made->setInputId(input);
        made->setConditionOrder(FractionalIndex(order, 5));
        if constexpr (!std::is_same_v<T, model::TransitionTriggerCondition>) made->setOpValue(op);
        file.addObject(made);
    }

    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::vector<std::shared_ptr<model::Node>> nodes;
    std::shared_ptr<model::LinearAnimation> first;
    std::shared_ptr<model::LinearAnimation> second;
    std::shared_ptr<model::StateMachineLayer> layer;
    std::shared_ptr<model::AnimationState> current;
    BenchHost host;
    Id flag{900, 1};
    Id number{900, 2};
    Id trigger{900, 3};
};

void reportAllocations(benchmark::State& state, int64_t allocs, int64_t steps) {
    state.counters["allocs"] = !kCountsAllocations ? -1.0
                               : steps > 0 ? static_cast<double>(allocs) / static_cast<double>(steps)
                                           : 0.0;
}

void BM_IdleLayerStep(benchmark::State& state) {
    Graph graph;
    model::LayerController controller(*graph.layer, graph.host, graph.file);
    controller.apply(0.0);  // entry -> current
    std::vector<char> precomputed(kTransitions * 4, 1);
    for (int i = 3; i < kTransitions * 4; i += 4) precomputed[i] = 0;
    int64_t allocs = 0;
    int64_t steps = 0;
    kavo::bench::sideBySide(
        state, "200 bool reads + direct animate", 0,
        [&] {
            const int64_t before = allocations.load();
            benchmark::DoNotOptimize(controller.apply(1.0 / 60.0));
            allocs += allocations.load() - before;
            ++steps;
        },
        [&] {
            int held = 0;
            for (int t = 0; t < kTransitions; ++t) {
                for (int c = 0; c < 4 && precomputed[t * 4 + c]; ++c) ++held;
            }
            benchmark::DoNotOptimize(held);
            for (auto& node : graph.nodes) model::KavoCoreContext::animateDouble(*node, kNodeX, 1.0);
        });
    reportAllocations(state, allocs, steps);
}

void BM_BuildAndApplyReset(benchmark::State& state) {
    Graph graph;
    model::AnimationStateInstance from(graph.current, graph.first, 1.0);
    model::AnimationStateInstance to(graph.current, graph.second, 1.0);
    model::animation_reset::release(model::animation_reset::fromStates(&from, &to, graph.file));
    int64_t allocs = 0;
    int64_t steps = 0;
    kavo::bench::sideBySide(
        state, "direct animate of the same values", 0,
        [&] {
            const int64_t before = allocations.load();
            auto reset = model::animation_reset::fromStates(&from, &to, graph.file);
            reset->apply(graph.file);
            model::animation_reset::release(std::move(reset));
            allocs += allocations.load() - before;
            ++steps;
        },
        [&] {
            for (auto& node : graph.nodes) {
                model::KavoCoreContext::animateDouble(
                    *node, kNodeX, model::KavoCoreContext::getDouble(*node, kNodeX));
            }
        });
    reportAllocations(state, allocs, steps);
}

}  // namespace

BENCHMARK(BM_IdleLayerStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndApplyReset)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
