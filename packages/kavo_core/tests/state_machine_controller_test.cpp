// The state machine controller: binding inputs, the frame (events, input
// log, layers, limits), the console log and reported events.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/runtime/animation_reset.hpp"
#include "kavo_core/animation/runtime/layer_controller.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/generated/state_machine_fire_trigger.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using fractional::FractionalIndex;
using ConsoleKind = StateMachineConsoleEntry::Kind;

// One list of what the console, the listener runtime and the data binds
// were told, in the order they were told it.
class Recorder : public StateMachineServices {
public:
    // States and transitions have no names of their own.
    std::map<const core::Core*, std::string> names;

    std::string nameOf(const core::Core* object) const {
        auto found = names.find(object);
        return found == names.end() ? "?" : found->second;
    }

    std::string nameOf(const StateMachineConsoleEntry& entry) const {
        switch (entry.kind) {
            case ConsoleKind::frame: return "frame " + std::to_string(entry.frame);
            case ConsoleKind::layer: return "layer " + entry.layer->name();
            case ConsoleKind::event: return "event " + entry.event->name();
            case ConsoleKind::state: return "state " + nameOf(entry.state);
            case ConsoleKind::transition: return "transition " + nameOf(entry.transition);
            case ConsoleKind::input: return "input " + entry.input->name() + "=" + entry.text;
            case ConsoleKind::string: return entry.text;
        }
        return {};
    }

    StateMachineController::ConsoleLogger logger() {
        return [this](const StateMachineConsoleEntry& entry) {
            std::string text = nameOf(entry);
            if (entry.isLine()) text = std::to_string(entry.lineNumber) + ": " + text;
            log.push_back(text);
        };
    }
    int performListenerActions(const StateMachineLayerComponent& component,
                               StateMachineFireOccurance occurrence) override {
        if (onActions) onActions(component);
        const std::string name = nameOf(&component);
        if (actionNames.contains(name)) {
            log.push_back("actions " + name +
                          (occurrence == StateMachineFireOccurance::onEnter ? " enter" : " exit"));
            return 1;
        }
        return 0;
    }
    void updateDataBinds() override { ++dataBindUpdates; }
    bool advanceDataBinds(double) override { return converting; }
    void fireTrigger(const StateMachineFireAction&) override { log.push_back("fire trigger"); }
    void performEventListener(const StateMachineComponent& listener, double) override {
        log.push_back("listener " + listener.name());
        if (onListener) onListener(listener);
    }
    void performViewModelListener(const StateMachineComponent& listener) override {
        log.push_back("view model " + listener.name());
    }
    void playAudio(const Event& event) override { log.push_back("audio " + event.name()); }

    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::set<std::string> actionNames;
    int dataBindUpdates = 0;
    bool converting = false;
    std::function<void(const StateMachineComponent&)> onListener;
    std::function<void(const StateMachineLayerComponent&)> onActions;
};

// A machine on the fixture's artboard: inputs level (number), on (bool) and
// go (trigger); layer "main": entry -> idle (the one-second timeline keying
// x 0..100) -> done on go.
class ControllerTest : public ::testing::Test, public timeline_test::TimelineFixture {
public:
    ControllerTest() {
        animation->setDuration(60);
        animation->setFps(60);
        keyNodeX({{0, 0.0}, {60, 100.0}});
        file.batchSync([&] {
            file.addObject(std::make_shared<Backboard>());
            machine = file.addObject(std::make_shared<StateMachine>());
            machine->setArtboardId(artboard->id());
            machine->setName("machine");
            level = component<StateMachineNumber>("level");
            level->setValue(2.0);
            on = component<StateMachineBool>("on");
            on->setValue(true);
            go = component<StateMachineTrigger>("go");
            layer = component<StateMachineLayer>("main");
            entry = addState<EntryState>(*layer, "entry");
            idle = addState<AnimationState>(*layer, "idle");
            idle->setAnimationId(animation->id());
            done = addState<AnimationState>(*layer, "done");
            toIdle = addTransition(*entry, *idle, "toIdle");
            toDone = addTransition(*idle, *done, "toDone");
            auto condition = std::make_shared<TransitionTriggerCondition>();
            condition->setTransitionId(toDone->id());
            condition->setInputId(go->id());
            condition->setConditionOrder(FractionalIndex(1, 2));
            file.addObject(condition);
        });
        file.cleanDirt();
    }
    ~ControllerTest() override { animation_reset::clearPool(); }

    template <class T>
    std::shared_ptr<T> component(const std::string& name) {
        auto made = std::make_shared<T>();
        made->setMachineId(machine->id());
        made->setName(name);
        made->setMachineOrder(FractionalIndex(++order, 1000));
        return file.addObject(made);
    }
    template <class T>
    std::shared_ptr<T> addState(const StateMachineLayer& owner, const std::string& name) {
        auto state = std::make_shared<T>();
        state->setLayerId(owner.id());
        recorder.names[state.get()] = name;
        return file.addObject(state);
    }
    std::shared_ptr<StateTransition> addTransition(const LayerState& from, const LayerState& to,
                                                   const std::string& name) {
        auto transition = std::make_shared<StateTransition>();
        transition->setStateFromId(from.id());
        transition->setStateToId(to.id());
        recorder.names[transition.get()] = name;
        transition->setTransitionOrder(FractionalIndex(++order, 1000));
        return file.addObject(transition);
    }
    std::shared_ptr<Event> addEvent(const std::string& name) {
        auto event = std::make_shared<Event>();
        event->setParentId(artboard->id());
        event->setName(name);
        file.addObject(event);
        file.cleanDirt();
        return event;
    }
    void fire(const StateMachineLayerComponent& owner, const Event& event,
              StateMachineFireOccurance occurs) {
        auto action = std::make_shared<StateMachineFireEvent>();
        action->setLayerComponentId(owner.id());
        action->setEventId(event.id());
        action->setOccursValue(static_cast<int64_t>(occurs));
        action->setFireOrder(FractionalIndex(++order, 1000));
        file.addObject(action);
        file.cleanDirt();
    }
    std::shared_ptr<StateMachineListenerSingle> listenTo(const Event& event, const core::Id& target,
                                                         const std::string& name) {
        auto listener = component<StateMachineListenerSingle>(name);
        listener->setListenerTypeValue(5);
        listener->setTargetId(target);
        listener->setEventId(event.id());
        file.cleanDirt();
        return listener;
    }
    // A controller as owners make one: bound, then given the console.
    std::unique_ptr<StateMachineController> start(StateMachine& played, KavoFile& in) {
        auto controller = std::make_unique<StateMachineController>(
            std::static_pointer_cast<StateMachine>(played.shared_from_this()));
        controller->init(in);
        controller->setServices(&recorder);
        controller->setConsoleLogger(recorder.logger());
        controller->setActive(true);
        return controller;
    }
    std::unique_ptr<StateMachineController> start() { return start(*machine, file); }
    // Whether the first layer's current state plays a timeline.
    static bool playing(const StateMachineController& controller) {
        const auto* current = controller.layerControllers().at(0)->currentState();
        return current != nullptr && current->animationInstance() != nullptr;
    }
    std::string currentOf(const StateMachineController& controller, size_t index = 0) {
        const auto* current = controller.layerControllers().at(index)->currentState();
        return current ? recorder.nameOf(&current->state()) : "none";
    }

    int order = 0;
    Recorder recorder;
    std::shared_ptr<StateMachine> machine;
    std::shared_ptr<StateMachineNumber> level;
    std::shared_ptr<StateMachineBool> on;
    std::shared_ptr<StateMachineTrigger> go;
    std::shared_ptr<StateMachineLayer> layer;
    std::shared_ptr<LayerState> entry;
    std::shared_ptr<AnimationState> idle, done;
    std::shared_ptr<StateTransition> toIdle, toDone;
};

// Everything one state change and the frames around it write, in order:
// exit events and actions of the old state, the console transition and
// state lines, enter events and actions of the new state, then the
// transition's own, which (untimed) completes at once.
TEST_F(ControllerTest, AStateChangeRunsEventsActionsAndLinesInOrder) {
    auto leaveIdle = addEvent("leave idle");
    auto enterDone = addEvent("enter done");
    auto taking = addEvent("taking");
    auto taken = addEvent("taken");
    fire(*idle, *leaveIdle, StateMachineFireOccurance::onExit);
    fire(*done, *enterDone, StateMachineFireOccurance::onEnter);
    fire(*toDone, *taking, StateMachineFireOccurance::onEnter);
    fire(*toDone, *taken, StateMachineFireOccurance::onExit);
    recorder.actionNames = {"idle", "done", "toDone"};
    listenTo(*taken, artboard->id(), "on taken");

    auto controller = start();
    // Built before the logger: the entry state's line went nowhere.
    EXPECT_TRUE(recorder.take().empty());

    controller->apply(true, 0.0);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                   "frame 1", "layer main", "1: transition toIdle", "2: state idle",
                                   "actions idle enter"}));

    controller->setInputValue(go->id(), true);
    controller->apply(true, 0.5);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{
                  "frame 2", "3: input go=",
                  "4: event leave idle", "actions idle exit",
                  "layer main", "5: transition toDone", "6: state done",
                  "7: event enter done", "actions done enter",
                  "8: event taking", "actions toDone enter",
                  "9: event taken", "actions toDone exit"}));
    EXPECT_EQ(currentOf(*controller), "done");
    // The events of frame 2 reach their listeners at the start of frame 3.
    EXPECT_TRUE(controller->isActive());
    controller->apply(true, 0.0);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"listener on taken"});
    EXPECT_FALSE(controller->isActive());
}

TEST_F(ControllerTest, TheFrameAdvancesLayersAndAppliesTheirTimelines) {
    auto controller = start();
    controller->apply(true, 0.0);
    EXPECT_EQ(currentOf(*controller), "idle");
    EXPECT_DOUBLE_EQ(node->x(), 0.0);
    controller->apply(true, 0.25);
    EXPECT_DOUBLE_EQ(node->x(), 25.0);
    EXPECT_TRUE(controller->isActive());
    controller->apply(true, 1.0);
    EXPECT_DOUBLE_EQ(node->x(), 100.0);
    // A one-shot timeline at its end needs no more frames.
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(controller->frameCount(), 3);

    // The settle pass keeps an active controller active; a disabled layer
    // neither advances nor changes state.
    controller->setActive(true);
    controller->apply(false, 0.0);
    EXPECT_TRUE(controller->isActive());
    layer->setFlags(StateMachineLayer::disabledFlag);
    controller->setInputValue(go->id(), true);
    EXPECT_FALSE(controller->tryChangeState());
    controller->apply(true, 0.1);
    EXPECT_EQ(currentOf(*controller), "idle");
    layer->setFlags(0);
    controller->setInputValue(go->id(), true);
    EXPECT_TRUE(controller->tryChangeState());
    EXPECT_EQ(currentOf(*controller), "done");
}

TEST_F(ControllerTest, ConsoleNumbersLinesAndHeadsFramesAndLayers) {
    file.batchSync([&] {
        auto second = component<StateMachineLayer>("second");
        auto start = addState<EntryState>(*second, "start");
        auto end = addState<AnimationState>(*second, "end");
        addTransition(*start, *end, "toEnd");
    });
    file.cleanDirt();
    auto controller = start();
    auto event = addEvent("early");
    // Before any frame: frame 0, line 1; then 2 with no second frame entry.
    controller->reportEvent(*event);
    controller->reportEvent(*event);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"frame 0", "1: event early", "2: event early"}));
    controller->apply(true, 0.0);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"frame 1", "layer main", "3: transition toIdle", "4: state idle",
                                        "layer second", "5: transition toEnd", "6: state end"}));

    // Lines are numbered while no logger is set; a layer built after the
    // logger was given logs nothing.
    controller->setConsoleLogger(nullptr);
    controller->setInputValue(go->id(), true);
    controller->apply(true, 0.0);
    controller->setConsoleLogger(recorder.logger());
    controller->reportEvent(*event);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"10: event early"});

    controller->init(file);
    controller->apply(true, 0.0);
    for (const auto& line : recorder.take()) EXPECT_EQ(line.find("state"), std::string::npos) << line;
}

TEST_F(ControllerTest, InputChangesAreLoggedWithTheirValueText) {
    auto controller = start();
    controller->apply(true, 0.0);
    recorder.take();
    struct Case {
        StateMachineController::InputValue value;
        std::string logged;  // empty: no line
    };
    const Case numbers[] = {
        {1.0, "input level=1.0"},        {0.1, "input level=0.1"},
        {-2.5, "input level=-2.5"},      {1e21, "input level=1e+21"},
        {1.5e-7, "input level=1.5e-07"}, {123456.0, "input level=123456.0"},
        {123456.0, ""},                  {int64_t{3}, ""},
    };
    for (const Case& c : numbers) {
        controller->setInputValue(level->id(), c.value);
        controller->apply(true, 0.0);
        auto lines = recorder.take();
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 2u) << c.logged;
            EXPECT_NE(lines[1].find(c.logged), std::string::npos) << lines[1];
        }
    }
    controller->setInputValue(on->id(), false);
    controller->apply(true, 0.0);
    EXPECT_NE(recorder.take().back().find("input on=false"), std::string::npos);
}

TEST_F(ControllerTest, SetInputValueMovesOnlyMatchingKindsIntoTheInputs) {
    auto controller = start();
    struct Case {
        core::Id input;
        StateMachineController::InputValue value;
        double level;
        bool on;
    };
    const Case cases[] = {
        {level->id(), 7.5, 7.5, true},          {level->id(), int64_t{3}, 7.5, true},
        {level->id(), true, 7.5, true},         {on->id(), false, 7.5, false},
        {on->id(), 1.0, 7.5, false},            {core::Id(77, 1), 4.0, 7.5, false},
    };
    for (const Case& c : cases) {
        controller->setActive(false);
        controller->setInputValue(c.input, c.value);
        EXPECT_TRUE(controller->isActive());
        ASSERT_NE(controller->inputValue(c.input), nullptr);
        EXPECT_EQ(*controller->inputValue(c.input), c.value);
        EXPECT_EQ(level->playbackValue(), c.level);
        EXPECT_EQ(on->playbackValue(), c.on);
        EXPECT_EQ(controller->input(level->id())->numberValue, c.level);
    }
    // A trigger fires for one frame.
    controller->setInputValue(go->id(), true);
    EXPECT_TRUE(controller->input(go->id())->boolValue);
    controller->apply(true, 0.0);
    EXPECT_FALSE(controller->input(go->id())->boolValue);
}

TEST_F(ControllerTest, ASecondControllerTakesTheInputsAndPushesDesignValues) {
    auto first = start();
    first->setInputValue(level->id(), 9.0);
    auto second = start();
    // The second init reset the inputs and told the first.
    EXPECT_EQ(std::get<double>(*first->inputValue(level->id())), 2.0);
    EXPECT_EQ(std::get<bool>(*first->inputValue(on->id())), true);

    // Disposing the first releases nothing of the second's.
    first->dispose();
    second->setInputValue(level->id(), 4.0);
    auto third = start();
    EXPECT_EQ(std::get<double>(*second->inputValue(level->id())), 2.0);
    // A controller gone before the next init is not called.
    third.reset();
    second.reset();
    auto fourth = start();
    EXPECT_EQ(level->playbackValue(), 2.0);
}

TEST_F(ControllerTest, DisposeEndsEveryLayer) {
    auto leaving = addEvent("leaving");
    fire(*idle, *leaving, StateMachineFireOccurance::onExit);
    auto controller = start();
    controller->apply(true, 0.0);
    recorder.take();
    controller->dispose();
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"3: event leaving", "4: Done"}));
    EXPECT_TRUE(controller->layerControllers().empty());
    EXPECT_FALSE(idle->isCurrentState());
}

TEST_F(ControllerTest, DataBindsAndViewModelTriggersGoThroughTheServices) {
    auto action = std::make_shared<StateMachineFireTrigger>();
    action->setLayerComponentId(idle->id());
    file.addObject(action);
    file.cleanDirt();
    auto controller = start();
    controller->apply(true, 0.0);
    auto log = recorder.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "fire trigger"), 1);
    controller->apply(true, 2.0);
    EXPECT_FALSE(controller->isActive());
    // An animated converter keeps the machine awake.
    recorder.converting = true;
    controller->apply(true, 0.1);
    EXPECT_TRUE(controller->isActive());
    // A changed view-model listener is handed on at the next frame.
    recorder.converting = false;
    controller->reportListenerViewModel(*layer);
    controller->apply(true, 0.0);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"view model main"});
    controller->apply(true, 0.0);
    EXPECT_FALSE(controller->isActive());
}

// entry -> a <-> b, both ways untimed and always allowed.
TEST_F(ControllerTest, ALayerStopsAfterTooManyStateChangesAndFallsSilent) {
    StateMachineLayer* looping = nullptr;
    file.batchSync([&] {
        auto loop = component<StateMachineLayer>("loop");
        looping = loop.get();
        auto start = addState<EntryState>(*loop, "start");
        auto a = addState<AnimationState>(*loop, "a");
        auto b = addState<AnimationState>(*loop, "b");
        addTransition(*start, *a, "in");
        addTransition(*a, *b, "ab");
        addTransition(*b, *a, "ba");
    });
    file.cleanDirt();
    auto controller = start();
    testing::internal::CaptureStderr();
    controller->apply(true, 0.0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("StateMachineController.apply exceeded max iterations."), std::string::npos);
    auto lines = recorder.take();
    int states = 0, exceeded = 0;
    bool inLoop = false;
    for (const auto& line : lines) {
        if (line.rfind("layer ", 0) == 0) inLoop = line == "layer loop";
        if (inLoop && line.find(": state ") != std::string::npos) ++states;
        if (line.find("Exceeded max iterations.") != std::string::npos) ++exceeded;
    }
    // The entry's change to a, then 100 more, the 101st applied too.
    EXPECT_EQ(states, LayerController::maxStateChanges);
    EXPECT_EQ(exceeded, 1);
    EXPECT_EQ(lines.back().substr(lines.back().find(' ') + 1), "Exceeded max iterations.");
    EXPECT_TRUE(controller->layerControllers()[1]->exceededStateChanges());
    EXPECT_EQ(&controller->layerControllers()[1]->layer(), looping);

    // The machine carries on; the loop writes nothing more.
    testing::internal::CaptureStderr();
    controller->setInputValue(go->id(), true);
    controller->apply(true, 0.0);
    testing::internal::GetCapturedStderr();
    for (const auto& line : recorder.take()) {
        EXPECT_TRUE(line.find("loop") == std::string::npos && line.find("Exceeded") == std::string::npos)
            << line;
    }
    EXPECT_EQ(currentOf(*controller), "done");
}

TEST_F(ControllerTest, EventPassesRunUntilQuietOrTheLimit) {
    auto ping = addEvent("ping");
    auto pong = addEvent("pong");
    listenTo(*ping, artboard->id(), "on ping");
    listenTo(*pong, artboard->id(), "on pong");
    auto controller = start();
    controller->apply(true, 0.0);
    controller->apply(true, 2.0);
    recorder.take();

    // A listener reporting a further event: handled in the next pass of the
    // same frame.
    recorder.onListener = [&](const StateMachineComponent& listener) {
        if (listener.name() == "on ping") controller->reportEvent(*pong);
    };
    controller->reportEvent(*ping);
    recorder.take();
    const int updatesBefore = recorder.dataBindUpdates;
    controller->apply(true, 0.0);
    auto log = recorder.take();
    EXPECT_EQ(log, (std::vector<std::string>{"listener on ping", "4: event pong", "listener on pong"}));
    // One update per pass, one in the frame.
    EXPECT_EQ(recorder.dataBindUpdates - updatesBefore, 3);
    EXPECT_FALSE(controller->isActive());

    // A chain that never ends stops after 100 passes, keeps the rest.
    int heard = 0;
    recorder.onListener = [&](const StateMachineComponent&) {
        ++heard;
        controller->reportEvent(*ping);
    };
    controller->reportEvent(*ping);
    testing::internal::CaptureStderr();
    controller->apply(true, 0.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("exceeded max event iterations."),
              std::string::npos);
    EXPECT_EQ(heard, StateMachineController::maxEventPasses);
    log = recorder.take();
    EXPECT_NE(std::find(log.begin(), log.end(), "0: Exceeded max event iterations."), log.end());
    EXPECT_TRUE(controller->isActive());

    // Exactly 100 passes print the message even when the last queued nothing.
    heard = 0;
    recorder.onListener = [&](const StateMachineComponent&) {
        if (++heard < StateMachineController::maxEventPasses) controller->reportEvent(*ping);
    };
    testing::internal::CaptureStderr();
    controller->apply(true, 0.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("exceeded max event iterations."),
              std::string::npos);
    EXPECT_EQ(heard, StateMachineController::maxEventPasses);
    EXPECT_FALSE(controller->isActive());
}

TEST_F(ControllerTest, NestedEventsReachOnlyListenersOfTheirHost) {
    auto event = addEvent("boom");
    auto nestedHost = std::make_shared<Node>();
    nestedHost->setParentId(artboard->id());
    file.addObject(nestedHost);
    file.cleanDirt();
    listenTo(*event, artboard->id(), "own");
    listenTo(*event, nestedHost->id(), "nested");
    listenTo(*event, event->id(), "by event");
    auto controller = start();
    controller->apply(true, 0.0);
    recorder.take();

    EXPECT_TRUE(controller->hasListenerWithTarget(*nestedHost));
    EXPECT_TRUE(controller->hasListenerWithTarget(*artboard));
    EXPECT_FALSE(controller->hasListenerWithTarget(*node));
    StateMachineController unbound(machine);
    EXPECT_FALSE(unbound.hasListenerWithTarget(*nestedHost));

    controller->setActive(false);
    controller->reportNestedEvent(*event, nestedHost->id());
    EXPECT_FALSE(controller->isActive());
    controller->reportNestedEvent(*event, core::Id(55, 5));
    controller->apply(true, 0.0);
    auto log = recorder.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener nested"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener own"), 0);

    controller->reportEvent(*event);
    EXPECT_TRUE(controller->isActive());
    controller->apply(true, 0.0);
    log = recorder.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener own"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener by event"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener nested"), 0);
}

TEST_F(ControllerTest, AFailingListenerLeavesAUsableController) {
    auto event = addEvent("bad");
    listenTo(*event, artboard->id(), "thrower");
    auto controller = start();
    controller->apply(true, 0.0);
    recorder.onListener = [](const StateMachineComponent&) { throw std::runtime_error("listener"); };
    controller->reportEvent(*event);
    EXPECT_THROW(controller->apply(true, 0.0), std::runtime_error);
    recorder.onListener = nullptr;
    recorder.take();

    // Changing the layers from inside a layer pass is refused, and the
    // refusal leaves the controller working.
    recorder.onActions = [&](const StateMachineLayerComponent&) { controller->init(file); };
    controller->setInputValue(go->id(), true);
    EXPECT_THROW(controller->apply(true, 0.0), std::logic_error);
    recorder.onActions = nullptr;
    controller->init(file);
    controller->setInputValue(go->id(), true);
    controller->apply(true, 0.0);
    controller->setInputValue(go->id(), true);
    controller->apply(true, 0.0);
    EXPECT_EQ(currentOf(*controller), "done");
    controller->reportEvent(*event);
    controller->apply(true, 0.0);
    const auto log = recorder.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener thrower"), 1);
}

// The machine exported to a runtime file and loaded back plays the same,
// frame by frame.
TEST_F(ControllerTest, AMachineLoadedFromARuntimeFilePlaysFrameByFrame) {
    auto bytes = RuntimeExporter(file).exportBytes();
    ASSERT_TRUE(bytes.has_value());
    KavoFile copy;
    ASSERT_TRUE(RuntimeImporter::makeRightVersion(copy, *bytes)->import(*bytes));
    copy.cleanDirt();
    StateMachine* loaded = nullptr;
    Node* loadedNode = nullptr;
    for (const auto& [id, object] : copy.objects()) {
        if (object->coreType() == StateMachine::typeKey) loaded = static_cast<StateMachine*>(object.get());
        if (object->coreType() == Node::typeKey) loadedNode = static_cast<Node*>(object.get());
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedNode, nullptr);
    auto original = start();
    auto played = start(*loaded, copy);

    struct Frame {
        double elapsed;
        bool fire;
        double x;
    };
    const Frame frames[] = {{0.0, false, 0.0}, {0.5, false, 50.0}, {0.25, true, 75.0}, {0.25, false, 75.0}};
    for (const Frame& frame : frames) {
        if (frame.fire) {
            original->setInputValue(go->id(), true);
            for (const auto& [id, object] : copy.objects()) {
                if (object->coreType() == StateMachineTrigger::typeKey) played->setInputValue(id, true);
            }
        }
        original->apply(true, frame.elapsed);
        played->apply(true, frame.elapsed);
        EXPECT_DOUBLE_EQ(node->x(), frame.x);
        EXPECT_DOUBLE_EQ(loadedNode->x(), frame.x);
        EXPECT_EQ(playing(*original), playing(*played));
        EXPECT_EQ(original->isActive(), played->isActive());
    }
}

}  // namespace
}  // namespace kavo::model
