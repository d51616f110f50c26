#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/runtime/listener_action_runtime.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/focus_action_clear.hpp"
#include "kavo_core/generated/focus_action_target.hpp"
#include "kavo_core/generated/focus_action_traversal.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/generated/listener_align_target.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_fire_event.hpp"
#include "kavo_core/generated/listener_number_change.hpp"
#include "kavo_core/generated/listener_trigger_change.hpp"
#include "kavo_core/generated/listener_view_model_change.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "pointer_routing_test_support.hpp"

namespace kavo::model {
namespace {

using Strings = std::vector<std::string>;

class RecordingActionServices : public ListenerActionServices {
public:
    Strings log;
    std::function<void()> onOther;
    void clearFocus() override { log.push_back("clear"); }
    void traverseFocus(int64_t kind) override { log.push_back("traverse " + std::to_string(kind)); }
    void requestFocus(core::Core& focusData) override { log.push_back("focus " + focusData.id().toString()); }
    void performOther(ListenerAction&, StateMachineController&, const ListenerInvocation&) override {
        log.push_back("other");
        if (onOther) onOther();
    }
};

// A machine with a bool, a number and a trigger input, and one down
// listener on a shape.
class ListenerRuntimeTest : public ::testing::Test, public spine_test::DocumentFixture {
protected:
    ListenerRuntimeTest() {
        file.batchSync([&] {
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            flag = input<StateMachineBool>();
            level = input<StateMachineNumber>();
            pulse = input<StateMachineTrigger>();
            auto made = std::make_shared<pointer_test::RectShape>();
            made->box = native::AABB(0, 0, 10, 10);
            made->setParentId(artboard->id());
            target = file.addObject(made);
            auto single = std::make_shared<StateMachineListenerSingle>();
            single->setListenerTypeValue(static_cast<int64_t>(ListenerType::down));
            single->setTargetId(target->id());
            single->setMachineId(machine->id());
            listener = file.addObject(single);
        });
        file.cleanDirt();
        artboard->computeDrawOrder();
        controller = std::make_unique<StateMachineController>(machine);
        controller->init(file);
        controller->setListenerActionServices(&services);
    }

    template <class T>
    std::shared_ptr<T> input() {
        auto made = std::make_shared<T>();
        made->setMachineId(machine->id());
        return file.addObject(made);
    }
    template <class T>
    std::shared_ptr<T> action(const std::function<void(T&)>& setUp = nullptr) {
        std::shared_ptr<T> made;
        file.batchSync([&] {
            made = std::make_shared<T>();
            made->setListenerId(listener->id());
            if (setUp) setUp(*made);
            made = file.addObject(made);
        });
        file.cleanDirt();
        return made;
    }
    void perform(const ListenerInvocation& invocation = NoneListenerInvocation{}) {
        controller->performListener(*listener, invocation);
    }
    const StateMachineController::InputValue* valueOf(const core::Core& input) {
        return controller->inputValue(input.id());
    }

    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineBool> flag;
    std::shared_ptr<StateMachineNumber> level;
    std::shared_ptr<StateMachineTrigger> pulse;
    std::shared_ptr<Shape> target;
    std::shared_ptr<StateMachineListenerSingle> listener;
    std::unique_ptr<StateMachineController> controller;
    RecordingActionServices services;
};

TEST_F(ListenerRuntimeTest, PointerDownTogglesABoolThroughTheController) {
    action<ListenerBoolChange>([&](auto& change) {
        change.setInputId(flag->id());
        change.setValue(2);
    });
    controller->pointerRouter().build(*machine, *artboard);
    controller->setActive(false);
    EXPECT_EQ(controller->pointerRouter().pointerDown({5, 5}), HitResult::hit);
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(flag->playbackValue());
    controller->pointerRouter().pointerUp({5, 5});
    controller->pointerRouter().pointerDown({5, 5});
    EXPECT_FALSE(flag->playbackValue());
    controller->pointerRouter().pointerDown({50, 5});
    EXPECT_FALSE(flag->playbackValue()) << "a miss fires nothing";
}

TEST_F(ListenerRuntimeTest, BoolChangeWithoutARecordedValueTogglesToTrue) {
    action<ListenerBoolChange>([&](auto& change) {
        change.setInputId(pulse->id());
        change.setValue(7);
    });
    perform();
    EXPECT_EQ(*valueOf(*pulse), StateMachineController::InputValue{true});
    perform();
    EXPECT_EQ(*valueOf(*pulse), StateMachineController::InputValue{false});
}

TEST_F(ListenerRuntimeTest, InputChangesSetNumbersAndFireOnlyTriggers) {
    action<ListenerNumberChange>([&](auto& change) {
        change.setInputId(level->id());
        change.setValue(7.5);
    });
    action<ListenerTriggerChange>([&](auto& change) { change.setInputId(level->id()); });
    perform();
    EXPECT_DOUBLE_EQ(level->playbackValue(), 7.5);
    EXPECT_EQ(*valueOf(*level), StateMachineController::InputValue{7.5}) << "a trigger change on a number does nothing";

    action<ListenerTriggerChange>([&](auto& change) { change.setInputId(pulse->id()); });
    perform();
    EXPECT_EQ(*valueOf(*pulse), StateMachineController::InputValue{true});
}

TEST_F(ListenerRuntimeTest, FireEventReportsToTheController) {
    std::shared_ptr<Event> event;
    file.batchSync([&] {
        event = std::make_shared<Event>();
        event->setParentId(artboard->id());
        event = file.addObject(event);
    });
    action<ListenerFireEvent>([&](auto& fire) { fire.setEventId(event->id()); });
    std::vector<const Event*> logged;
    controller->setConsoleLogger([&](const StateMachineConsoleEntry& entry) {
        if (entry.kind == StateMachineConsoleEntry::Kind::event) logged.push_back(entry.event);
    });
    perform();
    EXPECT_EQ(logged, (std::vector<const Event*>{event.get()}));
}

TEST_F(ListenerRuntimeTest, AlignTargetFollowsThePointer) {
    std::shared_ptr<Node> node;
    file.batchSync([&] {
        node = addNode<Node>(*artboard);
        node->setX(3);
        node->setY(4);
    });
    file.cleanDirt();
    auto align = action<ListenerAlignTarget>([&](auto& made) { made.setTargetId(node->id()); });
    const PointerListenerInvocation pointer{{30, 40}, {25, 41}, 2, 0};

    align->setPreserveOffset(true);
    perform(pointer);
    EXPECT_EQ(native::Vec2D(node->x(), node->y()), native::Vec2D(8, 3)) << "moved by the pointer's step";
    perform();
    EXPECT_EQ(native::Vec2D(node->x(), node->y()), native::Vec2D(8, 3)) << "no pointer, no step";

    align->setPreserveOffset(false);
    perform(pointer);
    EXPECT_EQ(native::Vec2D(node->x(), node->y()), native::Vec2D(30, 40));
    perform();
    EXPECT_EQ(native::Vec2D(node->x(), node->y()), native::Vec2D(0, 0)) << "the artboard origin";
}

TEST_F(ListenerRuntimeTest, FocusActionsGoToTheFocusManager) {
    std::shared_ptr<Node> withFocus, without;
    std::shared_ptr<FocusData> focusData;
    file.batchSync([&] {
        withFocus = addNode<Node>(*artboard);
        without = addNode<Node>(*artboard);
        auto data = std::make_shared<FocusData>();
        data->setParentId(withFocus->id());
        focusData = file.addObject(data);
    });
    file.cleanDirt();
    action<FocusActionClear>();
    action<FocusActionTraversal>([](auto& made) { made.setTraversalKind(3); });
    action<FocusActionTarget>([&](auto& made) { made.setTargetId(without->id()); });
    action<FocusActionTarget>([&](auto& made) { made.setTargetId(withFocus->id()); });
    perform();
    EXPECT_EQ(services.log, (Strings{"clear", "traverse 3", "focus " + focusData->id().toString()}));
}

TEST_F(ListenerRuntimeTest, ActionListChangedWhileRunningFailsAndTheNextFiringRuns) {
    action<ListenerViewModelChange>();
    action<ListenerNumberChange>([&](auto& change) {
        change.setInputId(level->id());
        change.setValue(2);
    });
    services.onOther = [&] {
        services.onOther = nullptr;
        action<ListenerTriggerChange>([&](auto& change) { change.setInputId(pulse->id()); });
    };
    controller->setActive(false);
    EXPECT_THROW(perform(), std::logic_error);
    EXPECT_TRUE(controller->isActive()) << "what ran still gets its frame";
    EXPECT_DOUBLE_EQ(level->playbackValue(), 0) << "the rest of that firing does not run";
    perform();
    EXPECT_DOUBLE_EQ(level->playbackValue(), 2);
    EXPECT_EQ(*valueOf(*pulse), StateMachineController::InputValue{true});
}

TEST_F(ListenerRuntimeTest, ActionWithoutItsObjectsDoesNothing) {
    action<ListenerFireEvent>();
    action<ListenerAlignTarget>();
    action<FocusActionTarget>();
    action<ListenerNumberChange>();
    perform(PointerListenerInvocation{{1, 1}, {0, 0}, 2, 0});
    EXPECT_TRUE(services.log.empty());
    EXPECT_DOUBLE_EQ(level->playbackValue(), 0);
}

}  // namespace
}  // namespace kavo::model
