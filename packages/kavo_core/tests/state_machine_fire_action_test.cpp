#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/generated/state_machine_fire_trigger.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;

// A layer with two states, a transition between them and two fire actions
// on the first state.
class FireActionTest : public ::testing::Test, public spine_test::DocumentFixture {
public:
    FireActionTest() {
        file.batchSync([&] {
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            auto newLayer = std::make_shared<StateMachineLayer>();
            newLayer->setMachineId(machine->id());
            layer = file.addObject(newLayer);
            idle = addState<AnyState>();
            run = addState<ExitState>();
            auto newTransition = std::make_shared<StateTransition>();
            newTransition->setStateFromId(idle->id());
            newTransition->setStateToId(run->id());
            transition = file.addObject(newTransition);
            first = addFire<StateMachineFireEvent>(*idle, FractionalIndex(1, 4));
            second = addFire<StateMachineFireTrigger>(*idle, FractionalIndex(3, 4));
        });
        file.cleanDirt();
        file.captureJournalEntry();
    }

    template <class T>
    std::shared_ptr<LayerState> addState() {
        auto state = std::make_shared<T>();
        state->setLayerId(layer->id());
        return file.addObject(state);
    }
    template <class T>
    std::shared_ptr<StateMachineFireAction> addFire(const StateMachineLayerComponent& owner,
                                                    const FractionalIndex& order) {
        auto action = std::make_shared<T>();
        action->setLayerComponentId(owner.id());
        action->setFireOrder(order);
        return file.addObject(action);
    }
    // The fire actions of the object now held under `id`.
    std::vector<StateMachineFireAction*> firesOf(const core::Id& id) {
        auto owner = file.resolve<StateMachineLayerComponent>(id);
        return owner == nullptr ? std::vector<StateMachineFireAction*>{}
                                : owner->fireActions().values();
    }

    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<LayerState> idle, run;
    std::shared_ptr<StateTransition> transition;
    std::shared_ptr<StateMachineFireAction> first, second;
};

TEST_F(FireActionTest, ActionsJoinTheirOwnerOnceInFireOrder) {
    EXPECT_EQ(firesOf(idle->id()),
              (std::vector<StateMachineFireAction*>{first.get(), second.get()}));
    EXPECT_EQ(first->layerComponent(), idle.get());
    idle->internalAddFireEvent(*first);
    EXPECT_EQ(idle->fireActions().length(), 2u) << "an action is listed once";
}

TEST_F(FireActionTest, ChangingTheOwnerIdMovesTheActionAndSortsTheNewList) {
    auto moved = addFire<StateMachineFireEvent>(*transition, FractionalIndex(1, 2));
    file.cleanDirt();
    int notices = 0;
    auto subscription = transition->fireActionsNotifier().listen([&] { notices++; });
    first->setLayerComponentId(transition->id());
    EXPECT_EQ(firesOf(idle->id()), (std::vector<StateMachineFireAction*>{second.get()}));
    EXPECT_EQ(first->layerComponent(), transition.get());
    file.cleanDirt();
    EXPECT_EQ(firesOf(transition->id()),
              (std::vector<StateMachineFireAction*>{first.get(), moved.get()}))
        << "1/4 sorts before 1/2";
    EXPECT_EQ(notices, 1);

    // An id naming nothing leaves the action without an owner.
    first->setLayerComponentId(core::Id(7, 7));
    EXPECT_EQ(first->layerComponent(), nullptr);
    EXPECT_EQ(firesOf(transition->id()), (std::vector<StateMachineFireAction*>{moved.get()}));
}

TEST_F(FireActionTest, AReorderSortsOncePerPassAndNotifies) {
    int notices = 0;
    auto subscription = idle->fireActionsNotifier().listen([&] { notices++; });
    first->setFireOrder(FractionalIndex(7, 8));
    first->setFireOrder(FractionalIndex(5, 6));
    file.cleanDirt();
    EXPECT_EQ(firesOf(idle->id()),
              (std::vector<StateMachineFireAction*>{second.get(), first.get()}));
    EXPECT_EQ(notices, 1);
}

TEST_F(FireActionTest, OccurrenceReadsUnknownIndicesAsOnEnter) {
    struct Case {
        int64_t stored;
        StateMachineFireOccurance expected;
    };
    const Case cases[] = {{0, StateMachineFireOccurance::onEnter},
                          {1, StateMachineFireOccurance::onExit},
                          {2, StateMachineFireOccurance::onEnter},
                          {INT64_MAX, StateMachineFireOccurance::onEnter},
                          {-1, StateMachineFireOccurance::onEnter}};
    int notices = 0;
    auto subscription = first->changed().listen([&] { notices++; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        first->setOccursValue(c.stored);
        EXPECT_EQ(first->occurs(), c.expected);
    }
    EXPECT_EQ(notices, 4) << "each change but the first, which stores the default again";
}

TEST_F(FireActionTest, RemovingTheActionLeavesItsOwnerAndUndoBringsItBackOnce) {
    const auto id = first->id();
    file.removeObject(*first);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_EQ(firesOf(idle->id()), (std::vector<StateMachineFireAction*>{second.get()}));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        auto restored = file.resolve<StateMachineFireAction>(id);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(firesOf(idle->id()),
                  (std::vector<StateMachineFireAction*>{restored.get(), second.get()}));
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        EXPECT_EQ(firesOf(idle->id()), (std::vector<StateMachineFireAction*>{second.get()}));
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(FireActionTest, RemovingTheStateTakesItsActionsAndUndoListsThemOnce) {
    const auto stateId = idle->id();
    const std::vector<core::Id> actionIds{first->id(), second->id()};
    file.removeObject(*idle);
    file.cleanDirt();
    file.captureJournalEntry();
    for (const auto& id : actionIds) EXPECT_FALSE(file.has(id)) << id.toString();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        const auto fires = firesOf(stateId);
        ASSERT_EQ(fires.size(), 2u);
        EXPECT_EQ(fires[0]->id(), actionIds[0]);
        EXPECT_EQ(fires[1]->id(), actionIds[1]);
        for (auto* fire : fires) {
            EXPECT_EQ(fire->layerComponent(), file.resolve<LayerState>(stateId).get());
        }
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        for (const auto& id : actionIds) EXPECT_FALSE(file.has(id)) << id.toString();
    }
    spine_test::expectEditsStillRecorded(file);
}

}  // namespace
}  // namespace kavo::model
