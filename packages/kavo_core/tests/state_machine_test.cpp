#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/snapshot/coop_file.hpp"
#include "core/store/core_property_changes.hpp"
#include "document_test_support.hpp"
#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_component_folder.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/generated/state_machine_listener_folder.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/transition_number_condition.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;
using spine_test::DocumentFixture;
using spine_test::RecordingDelegate;

// Counts what the editor's manager hears from the layer it shows.
class CountingManager : public StateMachineLayerManager {
public:
    void onStateAdded(LayerState& /*state*/) override { statesAdded++; }
    void onStateRemoved(LayerState& /*state*/) override { statesRemoved++; }
    void onTransitionAdded(StateTransition& transition) override {
        transitionsAdded++;
        announced[transition.id().toString()]++;
    }
    void onTransitionRemoved(StateTransition& /*transition*/) override { transitionsRemoved++; }
    void onLayerFlagsChanged() override { flags++; }
    void onStageViewChanged() override { stageViews++; }
    int statesAdded = 0, statesRemoved = 0, transitionsAdded = 0, transitionsRemoved = 0;
    int flags = 0, stageViews = 0;
    std::map<std::string, int> announced;
};

// A machine with one layer: entry -> idle -> run (two conditions) and
// run -> idle, an any and an exit state, and a fire action on idle.
class StateMachineGraph : public DocumentFixture {
public:
    StateMachineGraph() {
        file.batchSync([&] {
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            layer = add<StateMachineLayer>();
            layer->setMachineId(machine->id());
            entry = addState<EntryState>(0);
            idle = addState<AnyState>(1);
            run = addState<ExitState>(2);
            idleToRun = addTransition(*idle, *run);
            runToIdle = addTransition(*run, *idle);
            entryToIdle = addTransition(*entry, *idle);
            for (int i = 0; i < 2; i++) {
                auto condition = add<TransitionNumberCondition>();
                condition->setTransitionId(idleToRun->id());
                condition->setConditionOrder(FractionalIndex(i + 1, 4));
                conditions.push_back(condition);
            }
            fire = add<StateMachineFireEvent>();
        });
        idle->internalAddFireEvent(*fire);
        file.cleanDirt();
        file.captureJournalEntry();
    }

    template <class T>
    std::shared_ptr<T> add() {
        return file.addObject(std::make_shared<T>());
    }
    template <class T>
    std::shared_ptr<T> addState(double x) {
        auto state = std::make_shared<T>();
        state->setLayerId(layer->id());
        state->setX(x);
        return file.addObject(state);
    }
    std::shared_ptr<StateTransition> addTransition(const LayerState& from, const LayerState& to) {
        auto transition = std::make_shared<StateTransition>();
        transition->setStateFromId(from.id());
        transition->setStateToId(to.id());
        return file.addObject(transition);
    }
    std::vector<core::Id> graphIds() const {
        std::vector<core::Id> ids{layer->id(),      entry->id(),     idle->id(),
                                  run->id(),        idleToRun->id(), runToIdle->id(),
                                  entryToIdle->id()};
        for (const auto& condition : conditions) ids.push_back(condition->id());
        return ids;
    }

    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<LayerState> entry, idle, run;
    std::shared_ptr<StateTransition> idleToRun, runToIdle, entryToIdle;
    std::vector<std::shared_ptr<TransitionNumberCondition>> conditions;
    std::shared_ptr<StateMachineFireEvent> fire;
};

template <class T>
size_t countOf(const std::vector<T*>& list, const T* item) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

// Every object of the graph is held once and listed once by its owner.
void expectGraphListedOnce(KavoFile& file, const StateMachineGraph& graph) {
    auto layer = file.resolve<StateMachineLayer>(graph.layer->id());
    ASSERT_NE(layer, nullptr);
    auto machine = file.resolve<StateMachine>(graph.machine->id());
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(layer->stateMachine(), machine.get());
    EXPECT_EQ(countOf<StateMachineComponent>(machine->layers().values(), layer.get()), 1u);
    ASSERT_EQ(layer->states().size(), 3u);
    ASSERT_EQ(layer->transitions().size(), 3u);
    for (const auto* original : {graph.entry.get(), graph.idle.get(), graph.run.get()}) {
        auto state = file.resolve<LayerState>(original->id());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(countOf<LayerState>(layer->states(), state.get()), 1u);
        EXPECT_EQ(state->layer(), layer.get());
    }
    for (const auto* original :
         {graph.idleToRun.get(), graph.runToIdle.get(), graph.entryToIdle.get()}) {
        auto transition = file.resolve<StateTransition>(original->id());
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(countOf<StateTransition>(layer->transitions(), transition.get()), 1u);
        ASSERT_NE(transition->stateFrom(), nullptr);
        EXPECT_EQ(countOf<StateTransition>(transition->stateFrom()->transitions().values(),
                                           transition.get()),
                  1u);
    }
    auto idleToRun = file.resolve<StateTransition>(graph.idleToRun->id());
    ASSERT_EQ(idleToRun->conditions().length(), 2u);
    EXPECT_EQ(idleToRun->conditions()[0]->id(), graph.conditions[0]->id());
    EXPECT_EQ(idleToRun->conditions()[1]->id(), graph.conditions[1]->id());
    auto idle = file.resolve<LayerState>(graph.idle->id());
    EXPECT_EQ(idle->incomingStates().size(), 2u) << "entry and run, each once";
}

class StateMachineGraphTest : public ::testing::Test, public StateMachineGraph {};

TEST_F(StateMachineGraphTest, StatesJoinTheirLayerAndTransitionsTheirSourceState) {
    expectGraphListedOnce(file, *this);
    EXPECT_EQ(layer->entryState(), entry.get());
    EXPECT_EQ(layer->anyState(), idle.get());
    EXPECT_EQ(layer->exitState(), run.get());
    EXPECT_EQ(idle->fireActions().length(), 1u);
}

TEST_F(StateMachineGraphTest, RemovingALayerRemovesItsGraphAndUndoRestoresItOnce) {
    const auto ids = graphIds();
    int layersNotified = 0;
    auto subscription = machine->layersNotifier().listen([&] { layersNotified++; });
    file.removeObject(*layer);
    file.cleanDirt();
    file.captureJournalEntry();
    for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();
    EXPECT_FALSE(file.has(fire->id())) << "the state's fire action goes with it";
    EXPECT_TRUE(machine->layers().empty());
    EXPECT_GE(layersNotified, 1);

    // Undo and redo twice: a cascade that also ran while the journal is
    // applied would list restored objects twice or leave some behind.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        for (const auto& id : ids) EXPECT_TRUE(file.has(id)) << id.toString();
        EXPECT_TRUE(file.has(fire->id()));
        expectGraphListedOnce(file, *this);
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();
        EXPECT_TRUE(file.resolve<StateMachine>(machine->id())->layers().empty());
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(StateMachineGraphTest, UndoOfARemovedStateBringsBackItsTransitionsOnce) {
    CountingManager manager;
    layer->setManager(&manager);
    file.removeObject(*idle);
    file.captureJournalEntry();
    EXPECT_FALSE(file.has(idleToRun->id())) << "its outgoing transition";
    EXPECT_FALSE(file.has(conditions[0]->id())) << "with that transition's conditions";
    EXPECT_TRUE(file.has(runToIdle->id())) << "a transition into it stays";
    EXPECT_EQ(manager.statesRemoved, 1);
    EXPECT_EQ(manager.transitionsRemoved, 1);

    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    expectGraphListedOnce(file, *this);
    EXPECT_EQ(manager.statesAdded, 1);
    EXPECT_EQ(manager.announced[idleToRun->id().toString()], 1)
        << "announced once though state and transition both hand it in";
    layer->setManager(nullptr);
}

// The editor's manager failing while undo brings a state back leaves the
// store's switches as they were.
TEST_F(StateMachineGraphTest, AManagerThrowingDuringUndoLeavesEditsRecorded) {
    class ThrowingManager : public CountingManager {
    public:
        void onStateAdded(LayerState& /*state*/) override { throw std::runtime_error("panel gone"); }
    } manager;
    file.removeObject(*run);
    file.captureJournalEntry();
    layer->setManager(&manager);
    EXPECT_THROW(file.undo(), std::runtime_error);
    layer->setManager(nullptr);
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(StateMachineGraphTest, RemovingTheMachineRemovesEverythingItLists) {
    auto input = std::make_shared<StateMachineNumber>();
    input->setMachineId(machine->id());
    file.addObject(input);
    file.cleanDirt();
    file.captureJournalEntry();
    ASSERT_EQ(machine->inputs().length(), 1u);
    file.removeObject(*machine);
    file.captureJournalEntry();
    EXPECT_FALSE(file.has(input->id()));
    for (const auto& id : graphIds()) EXPECT_FALSE(file.has(id)) << id.toString();
    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    expectGraphListedOnce(file, *this);
    EXPECT_EQ(file.resolve<StateMachine>(machine->id())->inputs().length(), 1u);
}

// A peer's change set brings the removals of the whole graph; the cascades
// that only ordinary edits run must not run again here.
TEST_F(StateMachineGraphTest, AReceivedRemovalRemovesEachObjectOnce) {
    KavoFile peer;
    ASSERT_TRUE(CoopImporter(peer).import(CoopExporter(file).exportBytes(), false));
    peer.cleanDirt();
    expectGraphListedOnce(peer, *this);
    auto removals = std::make_shared<RecordingDelegate>();
    peer.addDelegate(removals);

    file.removeObject(*layer);
    file.captureJournalEntry();
    auto entry = file.defaultJournal().entries.back();
    auto changeSet = file.coopMakeChangeSet(*entry, false);
    ASSERT_NE(changeSet, nullptr);
    peer.receiveCoopChanges(changeSet);

    std::map<std::string, int> removed;
    for (const auto& line : removals->log) removed[line]++;
    for (const auto& id : graphIds()) {
        EXPECT_FALSE(peer.has(id)) << id.toString();
        EXPECT_EQ(removed["removed " + id.toString()], 1) << id.toString();
    }
    EXPECT_TRUE(peer.resolve<StateMachine>(machine->id())->layers().empty());
    peer.removeDelegate(removals);
    spine_test::expectEditsStillRecorded(peer);
}

// A received removal of a state alone: its transitions and actions are the
// sender's to remove, the state only leaves its layer.
TEST_F(StateMachineGraphTest, AReceivedStateRemovalLeavesItsDependantsToTheSender) {
    KavoFile peer;
    ASSERT_TRUE(CoopImporter(peer).import(CoopExporter(file).exportBytes(), false));
    peer.cleanDirt();
    auto layerThere = peer.resolve<StateMachineLayer>(layer->id());
    core::CorePropertyChanges changes;
    changes.change(*peer.resolve<LayerState>(idle->id()), core::removedPropertyKey,
                   core::CoreValue(int64_t{1}), core::CoreValue(int64_t{idle->coreType()}), true,
                   true);
    peer.receiveCoopChanges(file.coopMakeChangeSet(changes, false));
    EXPECT_FALSE(peer.has(idle->id()));
    EXPECT_TRUE(peer.has(idleToRun->id()));
    EXPECT_TRUE(peer.has(conditions[0]->id()));
    EXPECT_EQ(layerThere->states().size(), 2u);
    EXPECT_EQ(layerThere->anyState(), nullptr);
}

TEST_F(StateMachineGraphTest, ATransitionListsAConditionOnceAndReordersAtTheNextPass) {
    EXPECT_FALSE(idleToRun->internalAddCondition(*conditions[0]));
    EXPECT_EQ(idleToRun->conditions().length(), 2u);
    conditions[0]->setConditionOrder(FractionalIndex(3, 4));
    EXPECT_EQ(idleToRun->conditions()[0], conditions[0].get()) << "sorted in the pass, not at once";
    file.cleanDirt();
    EXPECT_EQ(idleToRun->conditions()[0], conditions[1].get());
    EXPECT_EQ(idleToRun->conditions()[1], conditions[0].get());
}

TEST_F(StateMachineGraphTest, ATransitionToItsOwnSourceIsNotListed) {
    CountingManager manager;
    layer->setManager(&manager);
    runToIdle->setStateToId(run->id());
    EXPECT_EQ(countOf<StateTransition>(run->transitions().values(), runToIdle.get()), 0u);
    EXPECT_EQ(manager.transitionsRemoved, 1);
    runToIdle->setStateToId(entry->id());
    EXPECT_EQ(countOf<StateTransition>(run->transitions().values(), runToIdle.get()), 1u);
    EXPECT_EQ(manager.transitionsAdded, 1);
    layer->setManager(nullptr);
}

TEST_F(StateMachineGraphTest, AnAnimationStateLetsGoOfARemovedTimeline) {
    auto timeline = add<LinearAnimation>();
    auto state = std::make_shared<AnimationState>();
    state->setLayerId(layer->id());
    state->setAnimationId(timeline->id());
    file.addObject(state);
    ASSERT_EQ(state->animation(), timeline.get());
    file.captureJournalEntry();
    file.removeObject(*timeline);
    EXPECT_EQ(state->animation(), nullptr);
    EXPECT_TRUE(state->animationId().isZero());
    file.captureJournalEntry();
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(state->animationId(), timeline->id());
    auto restored = file.resolve<LinearAnimation>(timeline->id());
    EXPECT_EQ(state->animation(), restored.get()) << "the timeline undo brought back";

    // A collaborator's removal of the timeline alone: the id stays as the
    // collaborator leaves it.
    KavoFile peer;
    ASSERT_TRUE(CoopImporter(peer).import(CoopExporter(file).exportBytes(), false));
    auto stateThere = peer.resolve<AnimationState>(state->id());
    ASSERT_NE(stateThere->animation(), nullptr);
    core::CorePropertyChanges changes;
    changes.change(*restored, core::removedPropertyKey, core::CoreValue(int64_t{1}),
                   core::CoreValue(int64_t{restored->coreType()}), true, true);
    peer.receiveCoopChanges(file.coopMakeChangeSet(changes, false));
    EXPECT_FALSE(peer.has(timeline->id()));
    EXPECT_EQ(stateThere->animationId(), timeline->id());
    EXPECT_EQ(stateThere->animation(), nullptr);
}

TEST(AnimationStateAlone, AnIdSetOutsideADocumentWaitsForTheAddition) {
    AnimationState state;
    state.setAnimationId(core::Id(3, 4));
    EXPECT_EQ(state.animation(), nullptr);
    EXPECT_EQ(state.animationId(), core::Id(3, 4));
}

// Every kind of the graph, an input, a listener and a folder go through a
// snapshot and come back with the same properties, listed as before.
TEST_F(StateMachineGraphTest, EachKindSurvivesASnapshotRoundTrip) {
    auto timeline = add<LinearAnimation>();
    auto playing = std::make_shared<AnimationState>();
    playing->setLayerId(layer->id());
    playing->setAnimationId(timeline->id());
    auto input = std::make_shared<StateMachineNumber>();
    input->setMachineId(machine->id());
    input->setValue(2.5);
    auto folder = std::make_shared<StateMachineListenerFolder>();
    folder->setMachineId(machine->id());
    auto listener = std::make_shared<StateMachineListenerSingle>();
    listener->setMachineId(machine->id());
    listener->setListenerTypeValue(6);
    auto toggle = std::make_shared<TransitionBoolCondition>();
    toggle->setTransitionId(runToIdle->id());
    file.batchSync([&] {
        for (const std::shared_ptr<core::Core>& object :
             std::vector<std::shared_ptr<core::Core>>{playing, input, folder, listener, toggle}) {
            file.addObject(object);
        }
        listener->setFolderId(folder->id());
    });
    file.cleanDirt();
    const auto bytes = CoopExporter(file).exportBytes();
    KavoFile copy;
    ASSERT_TRUE(CoopImporter(copy).import(bytes, false));
    copy.cleanDirt();

    const auto before = core::CoopFile::fromBytes(bytes);
    const auto after = core::CoopFile::fromBytes(CoopExporter(copy).exportBytes());
    for (const auto& [id, object] : after.objects) {
        // The import gives a document without one its backboard.
        if (before.objects.find(id) == nullptr && object.key != BackboardBase::typeKey) {
            ADD_FAILURE() << "extra " << object.key;
        }
    }
    for (const auto& [id, object] : before.objects) {
        SCOPED_TRACE(id.toString());
        const auto* other = after.objects.find(id);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->key, object.key);
        for (const auto& [key, property] : object.properties) {
            const auto* match = other->properties.find(key);
            ASSERT_NE(match, nullptr) << key;
            EXPECT_EQ(match->data, property.data) << key;
        }
    }
    auto machineThere = copy.resolve<StateMachine>(machine->id());
    ASSERT_EQ(machineThere->inputs().length(), 1u);
    EXPECT_EQ(machineThere->listeners().length(), 2u);
    auto layerThere = copy.resolve<StateMachineLayer>(layer->id());
    EXPECT_EQ(layerThere->states().size(), 4u);
    auto playingThere = copy.resolve<AnimationState>(playing->id());
    EXPECT_EQ(playingThere->animation(), copy.resolve<LinearAnimation>(timeline->id()).get());
    EXPECT_EQ(copy.resolve<StateTransition>(runToIdle->id())->conditions().length(), 1u);
    EXPECT_EQ(copy.resolve<StateMachineListenerSingle>(listener->id())->folder(),
              copy.resolve<StateMachineComponentFolder>(folder->id()).get());
}

// ---- Machine lists ----

class StateMachineListsTest : public ::testing::Test, public DocumentFixture {
protected:
    StateMachineListsTest() {
        machine = file.addObject(std::make_shared<StateMachine>());
        file.captureJournalEntry();
    }

    template <class T>
    std::shared_ptr<T> component(const FractionalIndex& order) {
        auto item = std::make_shared<T>();
        item->setMachineId(machine->id());
        item->setMachineOrder(order);
        return item;
    }

    std::shared_ptr<StateMachine> machine;
};

TEST_F(StateMachineListsTest, ABatchOfInputsIsSortedOnceInTheNextPass) {
    int notified = 0;
    auto subscription = machine->inputsNotifier().listen([&] { notified++; });
    auto a = component<StateMachineNumber>(FractionalIndex(1, 4));
    auto b = component<StateMachineNumber>(FractionalIndex(1, 2));
    auto c = component<StateMachineNumber>(FractionalIndex(3, 4));
    file.batchSync([&] {
        for (const auto& input : {c, a, b}) file.addObject(input);
    });
    file.cleanDirt();
    ASSERT_EQ(machine->inputs().length(), 3u);
    EXPECT_EQ(machine->inputs()[0], a.get());
    EXPECT_EQ(machine->inputs()[1], b.get());
    EXPECT_EQ(machine->inputs()[2], c.get());
    EXPECT_EQ(notified, 1);
    for (const auto& input : {a, b, c}) EXPECT_EQ(machine->inputLookup(input->id()), input.get());
    EXPECT_EQ(machine->stateMachineInputs().size(), 3u);
}

TEST_F(StateMachineListsTest, AComponentWithoutAnOrderGoesAfterTheLast) {
    auto first = file.addObject(component<StateMachineNumber>(FractionalIndex(1, 2)));
    auto second = file.addObject(component<StateMachineNumber>(FractionalIndex(2, 3)));
    auto late = component<StateMachineNumber>(FractionalIndex(1, 2));
    late->setMachineOrder(FractionalIndex::invalid());
    file.addObject(late);
    file.cleanDirt();
    EXPECT_GT(late->machineOrder(), second->machineOrder());
    EXPECT_EQ(machine->inputs()[2], late.get());
}

TEST_F(StateMachineListsTest, AReorderSortsAtOnceAndRepairsWithoutAnUndoStep) {
    auto a = file.addObject(component<StateMachineNumber>(FractionalIndex(1, 4)));
    auto b = file.addObject(component<StateMachineNumber>(FractionalIndex(1, 2)));
    file.cleanDirt();
    file.captureJournalEntry();
    a->setMachineOrder(FractionalIndex(3, 4));
    EXPECT_EQ(machine->inputs()[0], b.get());
    EXPECT_EQ(machine->inputs()[1], a.get());
    file.captureJournalEntry();

    // An order lost on the way is repaired after the largest, sent, and not
    // an undo step.
    const auto steps = file.defaultJournal().entries.size();
    const auto sent = file.freshChangeCount();
    b->setMachineOrder(FractionalIndex::invalid());
    EXPECT_TRUE(b->machineOrder().isValid());
    EXPECT_GT(b->machineOrder(), a->machineOrder());
    EXPECT_EQ(machine->inputs()[1], b.get());
    EXPECT_EQ(file.defaultJournal().entries.size(), steps);
    EXPECT_EQ(file.freshChangeCount(), sent + 1);
}

TEST_F(StateMachineListsTest, AMachineWithAnUnknownEditingLayerHasNone) {
    auto other = std::make_shared<StateMachine>();
    other->setEditingLayerId(core::Id(99, 99));
    file.addObject(other);
    EXPECT_EQ(other->editingLayer(), nullptr);
    EXPECT_TRUE(other->editingLayerId().isZero());

    auto layer = file.addObject(component<StateMachineLayer>(FractionalIndex(1, 2)));
    int notified = 0;
    auto subscription = machine->editingLayerNotifier().listen([&] { notified++; });
    machine->setEditingLayerId(layer->id());
    EXPECT_EQ(machine->editingLayer(), layer.get());
    machine->setEditingLayer(layer.get());
    EXPECT_EQ(notified, 1);
}

TEST_F(StateMachineListsTest, FoldersHoldTheirChildrenInOrder) {
    auto folder = file.addObject(component<StateMachineListenerFolder>(FractionalIndex(1, 8)));
    auto later = component<StateMachineNumber>(FractionalIndex(3, 4));
    auto earlier = component<StateMachineNumber>(FractionalIndex(1, 4));
    for (const auto& input : {later, earlier}) {
        input->setFolderId(folder->id());
        file.addObject(input);
    }
    ASSERT_EQ(folder->children().length(), 2u);
    EXPECT_EQ(folder->children()[0], earlier.get());
    earlier->setFolder(nullptr);
    EXPECT_TRUE(earlier->folderId().isZero());
    EXPECT_EQ(folder->children().length(), 1u);
    file.removeObject(*folder);
    EXPECT_EQ(later->folder(), nullptr) << "a child outlives its folder without a stale link";
    EXPECT_TRUE(file.has(later->id()));
}

// ---- Listener order, and stored listener types from outside ----

TEST(ListenerTypes, StoredIndicesOutsideTheKnownTypesRankLastAndIndexNothing) {
    struct Row {
        int64_t value;
        int priority;
        bool known;
    };
    const Row rows[] = {{0, 0, true},   {4, 1, true},    {2, 2, true},     {9, 3, true},
                        {12, 4, true},  {10, 5, true},   {3, 6, true},     {6, 7, true},
                        {1, 8, true},   {5, 100, true},  {17, 100, true},  {18, 100, false},
                        {-1, 100, false}, {INT64_MAX, 100, false}, {INT64_MIN, 100, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(listenerTypePriority(row.value), row.priority);
        EXPECT_EQ(isKnownListenerType(row.value), row.known);
    }
}

TEST_F(StateMachineListsTest, ListenersSortByPriorityThenPositionWithFoldersLast) {
    std::vector<std::shared_ptr<StateMachineComponent>> added;
    const int64_t types[] = {3 /* up */, 0 /* enter */, 6 /* click */, 0 /* enter */, 40};
    int n = 1;
    auto folder = component<StateMachineListenerFolder>(FractionalIndex(1, 20));
    file.batchSync([&] {
        file.addObject(folder);
        for (int64_t type : types) {
            auto listener = component<StateMachineListenerSingle>(FractionalIndex(n, n + 1));
            n++;
            listener->setListenerTypeValue(type);
            added.push_back(file.addObject(listener));
        }
    });
    file.cleanDirt();
    const auto sorted = machine->sortedListeners();
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted[0], added[1].get());
    EXPECT_EQ(sorted[1], added[3].get());
    EXPECT_EQ(sorted[2], added[0].get());
    EXPECT_EQ(sorted[3], added[2].get());
    EXPECT_EQ(sorted[4], added[4].get()) << "an unknown type from a newer file ranks last";
    EXPECT_EQ(sorted[5], folder.get());
}

}  // namespace
}  // namespace kavo::model
