#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_fire_event.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;
using Actions = std::vector<ListenerAction*>;

// A machine with a listener and a layer holding two states and a
// transition between them.
class ListenerActionTest : public ::testing::Test, public spine_test::DocumentFixture {
public:
    ListenerActionTest() {
        file.batchSync([&] {
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            auto newListener = std::make_shared<StateMachineListener>();
            newListener->setMachineId(machine->id());
            listener = file.addObject(newListener);
            auto newLayer = std::make_shared<StateMachineLayer>();
            newLayer->setMachineId(machine->id());
            layer = file.addObject(newLayer);
            idle = addState<AnyState>();
            run = addState<ExitState>();
            auto newTransition = std::make_shared<StateTransition>();
            newTransition->setStateFromId(idle->id());
            newTransition->setStateToId(run->id());
            transition = file.addObject(newTransition);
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
    template <class T = ListenerFireEvent>
    std::shared_ptr<ListenerAction> addAction(const core::Id& owner) {
        auto action = std::make_shared<T>();
        action->setListenerId(owner);
        return file.addObject(action);
    }
    Actions actionsOf(const core::Id& id) {
        auto owner = file.resolve<StateMachineListener>(id);
        return owner == nullptr ? Actions{} : owner->actions().values();
    }

    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineListener> listener;
    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<LayerState> idle, run;
    std::shared_ptr<StateTransition> transition;
};

TEST_F(ListenerActionTest, ActionsWithoutOrderGetIncreasingOnesInListOrder) {
    int notices = 0;
    auto subscription = listener->actionsNotifier().listen([&] { notices++; });
    Actions added;
    for (int i = 0; i < 3; i++) added.push_back(addAction(listener->id()).get());
    file.cleanDirt();
    EXPECT_EQ(actionsOf(listener->id()), added);
    EXPECT_GE(notices, 1);
    for (size_t i = 0; i < added.size(); i++) {
        EXPECT_TRUE(added[i]->order().isValid());
        if (i > 0) {
            EXPECT_LT(added[i - 1]->order(), added[i]->order());
        }
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(ListenerActionTest, AReorderInABatchSortsAtOnce) {
    auto a = addAction(listener->id());
    auto b = addAction(listener->id());
    file.cleanDirt();
    file.batchSync([&] {
        a->setOrder(FractionalIndex(9, 10));
        EXPECT_EQ(actionsOf(listener->id()), (Actions{b.get(), a.get()}));
    });
}

TEST_F(ListenerActionTest, FlagsCarryOccurrenceAndParentKind) {
    struct Case {
        int64_t flags;
        ListenerActionParentKind kind;
        StateMachineFireOccurance occurs;
    };
    const Case reads[] = {{0, ListenerActionParentKind::listener, StateMachineFireOccurance::onEnter},
                          {1, ListenerActionParentKind::listener, StateMachineFireOccurance::onExit},
                          {2, ListenerActionParentKind::transition, StateMachineFireOccurance::onEnter},
                          {5, ListenerActionParentKind::state, StateMachineFireOccurance::onExit},
                          {6, ListenerActionParentKind::listener, StateMachineFireOccurance::onEnter},
                          {-1, ListenerActionParentKind::listener, StateMachineFireOccurance::onExit}};
    auto action = addAction(listener->id());
    for (const auto& c : reads) {
        SCOPED_TRACE(c.flags);
        action->setFlags(c.flags);
        EXPECT_EQ(action->parentKind(), c.kind);
        EXPECT_EQ(action->occurance(), c.occurs);
    }
    action->setFlags(1);
    action->setParentKind(ListenerActionParentKind::state);
    EXPECT_EQ(action->flags(), 5);
    action->setOccurance(StateMachineFireOccurance::onEnter);
    EXPECT_EQ(action->flags(), 4);
}

TEST_F(ListenerActionTest, ChangingTheOwnerIdMovesTheAction) {
    auto action = addAction(listener->id());
    auto other = addAction(listener->id());
    file.cleanDirt();
    EXPECT_EQ(action->parentKind(), ListenerActionParentKind::listener);

    action->setListenerId(transition->id());
    EXPECT_EQ(actionsOf(listener->id()), (Actions{other.get()}));
    EXPECT_EQ(transition->listenerActions().values(), (Actions{action.get()}));
    EXPECT_EQ(action->layerComponent(), transition.get());
    EXPECT_EQ(action->listener(), nullptr);
    EXPECT_EQ(action->parentKind(), ListenerActionParentKind::transition);

    action->setListenerId(idle->id());
    EXPECT_TRUE(transition->listenerActions().empty());
    EXPECT_EQ(idle->listenerActions().values(), (Actions{action.get()}));
    EXPECT_EQ(action->parentKind(), ListenerActionParentKind::state);

    // An id naming nothing: no owner, the kind stays.
    action->setListenerId(core::Id(7, 7));
    EXPECT_TRUE(idle->listenerActions().empty());
    EXPECT_EQ(action->layerComponent(), nullptr);
    EXPECT_EQ(action->parentKind(), ListenerActionParentKind::state);

    action->setListener(listener.get());
    EXPECT_EQ(action->listenerId(), listener->id());
    file.cleanDirt();
    EXPECT_EQ(actionsOf(listener->id()).size(), 2u);
}

TEST_F(ListenerActionTest, AnActionNamingNoOwnerIsScrubbed) {
    auto action = addAction<ListenerBoolChange>(core::Id(7, 7));
    file.cleanDirt();
    EXPECT_FALSE(file.has(action->id()));
}

TEST_F(ListenerActionTest, RemovingAListenerTakesItsActionsAndUndoListsThemOnce) {
    const std::vector<core::Id> ids{addAction(listener->id())->id(),
                                    addAction<ListenerBoolChange>(listener->id())->id()};
    file.cleanDirt();
    file.captureJournalEntry();
    const auto listenerId = listener->id();
    auto* held = listener.get();
    file.removeObject(*listener);
    file.cleanDirt();
    file.captureJournalEntry();
    EXPECT_TRUE(held->actions().empty());
    for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(file.undo());
        file.cleanDirt();
        const auto restored = actionsOf(listenerId);
        ASSERT_EQ(restored.size(), 2u);
        EXPECT_EQ(restored[0]->id(), ids[0]);
        EXPECT_EQ(restored[1]->id(), ids[1]);
        ASSERT_TRUE(file.redo());
        file.cleanDirt();
        for (const auto& id : ids) EXPECT_FALSE(file.has(id)) << id.toString();
    }
    spine_test::expectEditsStillRecorded(file);
}

TEST_F(ListenerActionTest, RemovingAStateTakesItsListenerActions) {
    auto action = addAction(idle->id());
    file.cleanDirt();
    EXPECT_EQ(idle->listenerActions().values(), (Actions{action.get()}));
    file.removeObject(*idle);
    file.cleanDirt();
    EXPECT_FALSE(file.has(action->id()));
}

}  // namespace
}  // namespace kavo::model
