// Adding 5k states, 5k transitions (all from one state) and 5k conditions
// (all on one transition) in one batch, then the cleaning pass, next to one
// std::sort of 15k fractional indices. The `sorts` counter is how often the
// transitions and the conditions were re-sorted in the pass: 2 means one
// re-sort per list per pass, not one per added object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "fractional/fractional_index.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"
#include "utilities/observable/listenable.hpp"
#include "side_by_side.hpp"

namespace {

using kavo::fractional::FractionalIndex;

constexpr int kEach = 5000;

// Shuffled orders, so the lists really have to be sorted.
std::vector<FractionalIndex> shuffledOrders(int count) {
    std::vector<FractionalIndex> orders;
    orders.reserve(count);
    for (int i = 0; i < count; i++) orders.emplace_back(i + 1, count + 1);
    std::shuffle(orders.begin(), orders.end(), std::mt19937(31));
    return orders;
}

struct MachineGraph {
    kavo::model::KavoFile file;
    std::shared_ptr<kavo::model::StateMachineLayer> layer;
    std::shared_ptr<kavo::model::AnyState> source;
    std::shared_ptr<kavo::model::StateTransition> carrier;
    int sorts = 0;
    kavo::utilities::Subscription transitionsSorted;
    kavo::utilities::Subscription conditionsSorted;

    MachineGraph() {
        file.batchSync([&] {
            auto machine = file.addObject(std::make_shared<kavo::model::StateMachine>());
            layer = std::make_shared<kavo::model::StateMachineLayer>();
            layer->setMachineId(machine->id());
            file.addObject(layer);
            source = std::make_shared<kavo::model::AnyState>();
            source->setLayerId(layer->id());
            file.addObject(source);
            auto target = std::make_shared<kavo::model::AnyState>();
            target->setLayerId(layer->id());
            file.addObject(target);
            carrier = std::make_shared<kavo::model::StateTransition>();
            carrier->setStateFromId(source->id());
            carrier->setStateToId(target->id());
            file.addObject(carrier);
        });
        file.cleanDirt();
        transitionsSorted = source->transitionsNotifier().listen([this] { sorts++; });
        conditionsSorted = carrier->conditionsNotifier().listen([this] { sorts++; });
    }

    // One batch of states, transitions and conditions, then the pass.
    void addBatch(const std::vector<FractionalIndex>& orders) {
        file.batchSync([&] {
            for (int i = 0; i < kEach; i++) {
                auto state = std::make_shared<kavo::model::AnyState>();
                state->setLayerId(layer->id());
                file.addObject(state);
                auto transition = std::make_shared<kavo::model::StateTransition>();
                transition->setStateFromId(source->id());
                transition->setStateToId(state->id());
                transition->setTransitionOrder(orders[i]);
                file.addObject(transition);
                auto condition = std::make_shared<kavo::model::TransitionNumberCondition>();
                condition->setTransitionId(carrier->id());
                condition->setConditionOrder(orders[kEach + i]);
                file.addObject(condition);
            }
        });
        file.cleanDirt();
    }
};

void BM_AddStatesTransitionsConditionsInOneBatch(benchmark::State& state) {
    const auto orders = shuffledOrders(3 * kEach);
    double oursTotal = 0;
    double peerTotal = 0;
    int sorts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto graph = std::make_unique<MachineGraph>();
        std::vector<FractionalIndex> peer = orders;
        state.ResumeTiming();
        const double ours = kavo::bench::secondsOf([&] { graph->addBatch(orders); });
        peerTotal += kavo::bench::secondsOf([&] { std::sort(peer.begin(), peer.end()); });
        oursTotal += ours;
        state.SetIterationTime(ours);
        sorts = graph->sorts;
        benchmark::DoNotOptimize(peer.data());
        state.PauseTiming();
        graph.reset();
        state.ResumeTiming();
    }
    state.SetLabel("peer: one std::sort of 15k fractional indices");
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peer_ms"] = benchmark::Counter(peerTotal * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    state.counters["sorts"] = sorts;
}

}  // namespace

BENCHMARK(BM_AddStatesTransitionsConditionsInOneBatch)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
