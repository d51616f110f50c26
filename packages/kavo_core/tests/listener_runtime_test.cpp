#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/runtime/listener_action_runtime.hpp"
#include "kavo_core/animation/runtime/listener_input_values.hpp"
#include "kavo_core/animation/runtime/pointer_router.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/focus_action_clear.hpp"
#include "kavo_core/generated/focus_action_traversal.hpp"
#include "kavo_core/data_bind/bindable_property.hpp"
#include "kavo_core/generated/bindable_property_boolean.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/generated/gamepad_input.hpp"
#include "kavo_core/generated/listener_input_type.hpp"
#include "kavo_core/generated/listener_input_type_gamepad.hpp"
#include "kavo_core/animation/listener_target_actions.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_fire_event.hpp"
#include "kavo_core/generated/listener_number_change.hpp"
#include "kavo_core/generated/listener_trigger_change.hpp"
#include "kavo_core/generated/listener_view_model_change.hpp"
#include "kavo_core/assets/scripted_users.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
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
    // The controller's copies of bindable properties, by the document's.
    std::map<const BindableProperty*, BindableProperty*> copies;
    BindableProperty* bindablePropertyInstance(BindableProperty& property) override {
        auto found = copies.find(&property);
        return found != copies.end() ? found->second : nullptr;
    }
    void pushBindableProperty(BindableProperty&, StateMachineController&) override { log.push_back("push"); }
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
    action<ScriptedListenerAction>();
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

TEST_F(ListenerRuntimeTest, ViewModelChangeWritesTheInvocationsValueIntoTheControllersCopy) {
    std::shared_ptr<BindablePropertyNumber> number;
    std::shared_ptr<BindablePropertyBoolean> boolean;
    file.batchSync([&] {
        number = file.addObject(std::make_shared<BindablePropertyNumber>());
        boolean = file.addObject(std::make_shared<BindablePropertyBoolean>());
    });
    BindablePropertyNumber numberCopy;
    BindablePropertyBoolean booleanCopy;
    services.copies = {{number.get(), &numberCopy}, {boolean.get(), &booleanCopy}};
    auto change = action<ListenerViewModelChange>();

    GamepadListenerInvocation pad;
    pad.kind = GamepadInvocationKind::event;
    pad.buttonMask = 1;
    pad.buttons = std::make_shared<const std::vector<double>>(17, 0.5);
    GamepadListenerInvocation gone = pad;
    gone.kind = GamepadInvocationKind::disconnected;
    const PointerListenerInvocation move{{25, 4}, {10, 10}, 4, 0};
    struct Case {
        const char* name;
        bool toNumber;
        int64_t inputValue;
        int64_t index;
        ListenerInvocation invocation;
        bool pushed;
        double number;
        bool boolean;
    };
    const Case cases[] = {
        {"pointer delta x", true, 3, 0, move, true, 15, false},
        {"pointer delta y", true, 4, 0, move, true, -6, false},
        {"button pressed", false, 8, 0, pad, true, 0, true},
        {"button past the mask", false, 8, 63, pad, true, 0, false},
        {"disconnected writes nothing", false, 8, 0, gone, false, 0, false},
        {"button value past the end", true, 9, 20, pad, true, 0, false},
        {"button value", true, 9, 3, pad, true, 0.5, false},
        {"pointer x from a key", true, 1, 0, KeyboardListenerInvocation{}, false, 0, false},
        {"a number into a boolean holder", false, 1, 0, move, false, 0, false},
        {"a literal pushes every time", true, 0, 0, NoneListenerInvocation{}, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        numberCopy.setPropertyValue(0);
        booleanCopy.setPropertyValue(false);
        services.log.clear();
        change->setBindablePropertyId(c.toNumber ? number->id() : boolean->id());
        change->setInputValue(c.inputValue);
        change->setInputValueIndex(c.index);
        perform(c.invocation);
        EXPECT_EQ(services.log, c.pushed ? Strings{"push"} : Strings{});
        EXPECT_DOUBLE_EQ(numberCopy.propertyValue(), c.number);
        EXPECT_EQ(booleanCopy.propertyValue(), c.boolean);
    }
    services.copies.clear();
    services.log.clear();
    perform(move);
    EXPECT_TRUE(services.log.empty()) << "without the controller's copy nothing happens";
}

// ---- Checks and the values an action can read ----

class ListenerChecksTest : public ListenerRuntimeTest {
protected:
    // A plain listener reacting to `types`, on `targetId`.
    std::shared_ptr<StateMachineListener> plain(const std::vector<ListenerType>& types,
                                                const core::Id& targetId = core::Id::zero) {
        std::shared_ptr<StateMachineListener> made;
        file.batchSync([&] {
            made = std::make_shared<StateMachineListener>();
            made->setMachineId(machine->id());
            made->setTargetId(targetId);
            made = file.addObject(made);
            for (ListenerType type : types) inputType<ListenerInputType>(*made, type);
        });
        file.cleanDirt();
        return made;
    }
    template <class T>
    std::shared_ptr<T> inputType(StateMachineListener& owner, ListenerType type) {
        auto made = std::make_shared<T>();
        made->setListenerId(owner.id());
        made->setListenerTypeValue(static_cast<int64_t>(type));
        return file.addObject(made);
    }
    void gamepadEntry(const core::Core& owner, int64_t kind, int64_t index, int64_t mapping = 0) {
        file.batchSync([&] {
            auto entry = std::make_shared<GamepadInput>();
            entry->setTargetId(owner.id());
            entry->setKind(kind);
            entry->setInputIndex(index);
            entry->setMapping(mapping);
            file.addObject(entry);
        });
    }
    using Pairs = std::vector<std::pair<int, int>>;
    static Pairs kindsAndIndices(const StateMachineListener& of) {
        Pairs pairs;
        for (const auto& source : availableListenerInputValues(of)) pairs.emplace_back(source.kind, source.index);
        return pairs;
    }
};

TEST_F(ListenerChecksTest, ValidateListenerAsksFocusRoutedListenersForANodeWithFocusData) {
    std::shared_ptr<Node> bare, withFocus;
    file.batchSync([&] {
        bare = addNode<Node>(*artboard);
        withFocus = addNode<Node>(*artboard);
        auto data = std::make_shared<FocusData>();
        data->setParentId(withFocus->id());
        file.addObject(data);
    });
    struct Case {
        const char* name;
        std::vector<ListenerType> types;
        core::Id target;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"pointer listeners are not checked", {ListenerType::down}, target->id(), std::nullopt},
        {"no target", {ListenerType::keyboard}, core::Id::zero, std::nullopt},
        {"an object that is no node", {ListenerType::focus}, listener->id(), "listener_target_must_be_node"},
        {"a shape is a node", {ListenerType::textInput}, target->id(), "listener_needs_focus_data"},
        {"node without focus data", {ListenerType::gamepad}, bare->id(), "listener_needs_focus_data"},
        {"node with focus data", {ListenerType::blur, ListenerType::down}, withFocus->id(), std::nullopt},
        {"the artboard is a node", {ListenerType::focus}, artboard->id(), "listener_needs_focus_data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(c.types, c.target)->validateListener(), c.message);
    }
    listener->setListenerTypeValue(static_cast<int64_t>(ListenerType::textInput));
    EXPECT_EQ(listener->validateListener(), "listener_needs_focus_data") << "the single form by its one type";
}

TEST_F(ListenerChecksTest, AvailableInputValuesFollowTheListenedTypes) {
    EXPECT_EQ(kindsAndIndices(*plain({ListenerType::down, ListenerType::keyboard})),
              (Pairs{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_EQ(kindsAndIndices(*plain({ListenerType::textInput, ListenerType::blur, ListenerType::focus})),
              (Pairs{{6, 0}, {7, 0}}));
    EXPECT_EQ(kindsAndIndices(*listener), (Pairs{{1, 0}, {2, 0}, {3, 0}, {4, 0}})) << "a single down listener";

    auto pad = plain({});
    std::shared_ptr<ListenerInputTypeGamepad> filtered;
    file.batchSync([&] { filtered = inputType<ListenerInputTypeGamepad>(*pad, ListenerType::gamepad); });
    gamepadEntry(*filtered, 0, 2, 1);
    gamepadEntry(*filtered, 2, 0);
    gamepadEntry(*filtered, 1, 3);
    file.cleanDirt();
    const auto values = availableListenerInputValues(*pad);
    EXPECT_EQ(kindsAndIndices(*pad), (Pairs{{8, 2}, {9, 2}, {10, 3}})) << "connect entries add nothing";
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].mapping, 1);
    EXPECT_EQ(values[0].dataType(), DataType::boolean);
    EXPECT_EQ(values[1].dataType(), DataType::number);

    file.batchSync([&] { inputType<ListenerInputTypeGamepad>(*pad, ListenerType::gamepad); });
    file.cleanDirt();
    const Pairs all = kindsAndIndices(*pad);
    ASSERT_EQ(all.size(), 3u + 1u + 5u + 2u * 16u) << "axis 3 and the button 2 pair are not repeated";
    EXPECT_EQ(all[3], (std::pair<int, int>{11, 0}));
    EXPECT_EQ(all[4], (std::pair<int, int>{10, 0}));
    EXPECT_EQ(all.back(), (std::pair<int, int>{9, 16}));

    listener->setListenerTypeValue(static_cast<int64_t>(ListenerType::gamepad));
    EXPECT_EQ(availableListenerInputValues(*listener).size(), 1u + 6u + 2u * 17u) << "a single gamepad listener";
}

TEST(ListenerInputValueSourceTest, EqualityIgnoresTheMappingAndKindsGiveDataTypes) {
    EXPECT_EQ((ListenerInputValueSource{10, 3, 0}), (ListenerInputValueSource{10, 3, 1}));
    EXPECT_NE((ListenerInputValueSource{10, 3, 0}), (ListenerInputValueSource{9, 3, 0}));
    EXPECT_EQ(ListenerInputValueSource{6}.dataType(), DataType::string);
    EXPECT_EQ(ListenerInputValueSource{0}.dataType(), DataType::none);
    EXPECT_EQ(ListenerInputValueSource{12}.dataType(), DataType::none);
}

TEST_F(ListenerChecksTest, RemovingAnActionTargetByHandClearsItsIdButUndoDoesNot) {
    std::shared_ptr<Node> node, focusNode;
    file.batchSync([&] {
        node = addNode<Node>(*artboard);
        focusNode = addNode<Node>(*artboard);
    });
    file.cleanDirt();
    auto align = action<ListenerAlignTarget>([&](auto& made) { made.setTargetId(node->id()); });
    auto focus = action<FocusActionTarget>();
    focus->setTarget(focusNode.get());
    EXPECT_EQ(focus->targetId(), focusNode->id());
    EXPECT_EQ(align->target(), node.get());
    EXPECT_FALSE(focus->validateAction()) << "a target without focus data";
    file.captureJournalEntry();

    file.removeObject(*node);
    file.removeObject(*focusNode);
    EXPECT_TRUE(align->targetId().isZero());
    EXPECT_TRUE(focus->targetId().isZero());
    EXPECT_EQ(align->target(), nullptr);
    EXPECT_TRUE(focus->validateAction()) << "no target is valid";
    file.captureJournalEntry();

    ASSERT_TRUE(file.undo());
    file.cleanDirt();
    EXPECT_EQ(align->targetId(), node->id()) << "undo brings the id back with the node";
    ASSERT_TRUE(file.redo());
    file.cleanDirt();
    EXPECT_TRUE(align->targetId().isZero());
    spine_test::expectEditsStillRecorded(file);
}

}  // namespace
}  // namespace kavo::model
