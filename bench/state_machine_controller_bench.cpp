// The controller's frame. Idle: 10k `apply` calls of an 8-layer machine whose
// layers sit in a finished one-shot state with 4 transitions each on a
// false bool input, next to 10k calls on a machine with no layers (the
// frame's fixed cost). Busy: one frame of the same 8 layers where a fired
// trigger moves each layer across a timed transition (mixing two timelines),
// next to one frame of the empty machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/animation_reset.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "keyed_x_timeline.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::fractional::FractionalIndex;
namespace model = kavo::model;

constexpr int kLayers = 8;
constexpr int kIdleTransitions = 4;
constexpr int kApplies = 10000;

struct Machines {
    Machines() {
        file.batchSync([&] {
            artboard = file.addObject(std::make_shared<model::Artboard>());
            file.setActiveArtboard(artboard.get());
            busy = machine();
            empty = machine();
            flag = input<model::StateMachineBool>(*busy);
            go = input<model::StateMachineTrigger>(*busy);
            for (int l = 0; l < kLayers; ++l) addLayer(l);
        });
        file.cleanDirt();
        full = std::make_unique<model::StateMachineController>(busy);
        full->init(file);
        none = std::make_unique<model::StateMachineController>(empty);
        none->init(file);
        // Settles every layer in its finished first state.
        full->apply(true, 0.0);
        full->apply(true, 2.0);
    }
    ~Machines() { model::animation_reset::clearPool(); }

    std::shared_ptr<model::StateMachine> machine() {
        auto made = file.addObject(std::make_shared<model::StateMachine>());
        made->setArtboardId(artboard->id());
        return made;
    }
    template <class T>
    std::shared_ptr<T> input(const model::StateMachine& owner) {
        auto made = std::make_shared<T>();
        made->setMachineId(owner.id());
        made->setMachineOrder(FractionalIndex(++order, 1000));
        return file.addObject(made);
    }
    std::shared_ptr<model::LinearAnimation> timeline(const model::Node& node, double to) {
        auto animation = std::make_shared<model::LinearAnimation>();
        animation->setArtboardId(artboard->id());
        animation->setFps(60);
        animation->setDuration(60);
        file.addObject(animation);
        kavo::bench::keyNodeX(file, *animation, node, 0.0, to);
        return animation;
    }
    template <class T>
    std::shared_ptr<T> state(const model::StateMachineLayer& layer) {
        auto made = std::make_shared<T>();
        made->setLayerId(layer.id());
        return file.addObject(made);
    }
    std::shared_ptr<model::StateTransition> transition(const model::LayerState& from,
                                                       const model::LayerState& to) {
        auto made = std::make_shared<model::StateTransition>();
        made->setStateFromId(from.id());
        made->setStateToId(to.id());
        made->setTransitionOrder(FractionalIndex(++order, 100000));
        return file.addObject(made);
    }
    template <class C>
    void condition(const model::StateTransition& on, const kavo::core::Id& inputId) {
        auto made = std::make_shared<C>();
        made->setTransitionId(on.id());
        made->setInputId(inputId);
        made->setConditionOrder(FractionalIndex(1, 2));
        file.addObject(made);
    }
    void addLayer(int index) {
        auto node = std::make_shared<model::Node>();
        node->setParentId(artboard->id());
        file.addObject(node);
        auto layer = std::make_shared<model::StateMachineLayer>();
        layer->setMachineId(busy->id());
        layer->setMachineOrder(FractionalIndex(++order, 1000));
        file.addObject(layer);
        auto entry = state<model::EntryState>(*layer);
        auto a = state<model::AnimationState>(*layer);
        a->setAnimationId(timeline(*node, 100.0 + index)->id());
        auto b = state<model::AnimationState>(*layer);
        b->setAnimationId(timeline(*node, -100.0 - index)->id());
        transition(*entry, *a);
        // Never allowed while the bool is false: the idle walk.
        for (int t = 0; t < kIdleTransitions; ++t) {
            condition<model::TransitionBoolCondition>(*transition(*a, *b), flag->id());
        }
        // Timed, both ways, on the trigger.
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            auto timed = transition(*from, *to);
            timed->setDuration(250);
            timed->setFlags(32);  // early exit: a transition every frame
            condition<model::TransitionTriggerCondition>(*timed, go->id());
        }
    }

    int order = 0;
    model::KavoFile file;
    std::shared_ptr<model::Artboard> artboard;
    std::shared_ptr<model::StateMachine> busy;
    std::shared_ptr<model::StateMachine> empty;
    std::shared_ptr<model::StateMachineBool> flag;
    std::shared_ptr<model::StateMachineTrigger> go;
    std::unique_ptr<model::StateMachineController> full;
    std::unique_ptr<model::StateMachineController> none;
};

void BM_IdleApply8Layers(benchmark::State& state) {
    Machines machines;
    kavo::bench::sideBySide(
        state, "empty machine", 0,
        [&] {
            for (int i = 0; i < kApplies; ++i) machines.full->apply(true, 1.0 / 60.0);
        },
        [&] {
            for (int i = 0; i < kApplies; ++i) machines.none->apply(true, 1.0 / 60.0);
        });
}

void BM_BusyFrame8Layers(benchmark::State& state) {
    Machines machines;
    kavo::bench::sideBySide(
        state, "empty machine", 0,
        [&] {
            machines.full->setInputValue(machines.go->id(), true);
            machines.full->apply(true, 1.0 / 60.0);
        },
        [&] { machines.none->apply(true, 1.0 / 60.0); });
}

}  // namespace

BENCHMARK(BM_IdleApply8Layers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyFrame8Layers)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
