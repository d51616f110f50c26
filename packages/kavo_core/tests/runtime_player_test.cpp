// A document built here, exported as a runtime file and played through the
// native library's runtime player: decoded, instanced, advanced frame by
// frame and drawn headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawing_test_support.hpp"
#include "kavo_core/animation/animation_state.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/open_url_event.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_fire_event.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/custom_property_boolean.hpp"
#include "kavo_core/generated/custom_property_color.hpp"
#include "kavo_core/generated/custom_property_number.hpp"
#include "kavo_core/generated/custom_property_string.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_number_change.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/listener_input_type_pointer_button.hpp"
#include "kavo_core/generated/transition_bool_condition.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"
#include "kavo_core/generated/transition_trigger_condition.hpp"
#include "kavo_core/runtime/runtime_exporter.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/path_effects.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/runtime/ffi_kavo_artboard.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/runtime/ffi_gamepad_invocation.hpp"
#include "kavo_native/runtime/ffi_kavo_file.hpp"
#include "kavo_native/runtime/ffi_state_machine.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using drawing_test::HeadlessNative;
using drawing_test::Probe;
using drawing_test::Rgba;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// A 100 by 100 artboard with its origin at the top left.
std::shared_ptr<Artboard> addPlayedArtboard(KavoFile& file, const std::string& name) {
    auto artboard = std::make_shared<Artboard>();
    artboard->setName(name);
    // Artboards are looked up by name at run time.
    artboard->setExportName(true);
    artboard->setWidth(100);
    artboard->setHeight(100);
    artboard->setOriginX(0);
    artboard->setOriginY(0);
    return file.addObject(artboard);
}

// The runtime file of `file` with `main` as its main artboard.
std::vector<uint8_t> exportPlayed(KavoFile& file, Artboard& main) {
    RuntimeExportOptions options;
    options.mainArtboard = &main;
    auto bytes = RuntimeExporter(file).exportBytes(options);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// Two artboards: "Stage" (100 by 100) with a red 20 by 20 square whose x is
// keyed from 20 to 80 over one second ("move") and held at 20 by "rest", and
// "Other" with a blue square that does not move.
//
// Stage has two state machines, "idle" (nothing in it) and "machine", its
// default: inputs level (number, 2), on (bool, true), go (trigger); one
// layer entry -> move -> rest on go. Entering rest fires "arrived" (custom
// properties: number "speed" 1.5, boolean "fast" true, string "label"
// "here", a colour "tint" and a second "speed" 3) and the open-URL event
// "open".
//
// Its third machine, "pointer", plays on pointer input: inputs pressed
// (bool) and count (number); one layer entry -> "pulse" -> "move" when
// pressed. "pulse" keys the event "tick" at 0.1 s; entering "move" sets
// count to 7 by a listener action of the state; a press on the red square
// sets pressed through a listener.
class PlayedDocument {
public:
    PlayedDocument() {
        file.batchSync([&] {
            file.addObject(std::make_shared<Backboard>());
            stage = addArtboard("Stage");
            auto red = addSquare(*stage, 20, 50, 0xFFFF0000);
            auto other = addArtboard("Other");
            addSquare(*other, 50, 50, 0xFF0000FF);
            auto move = addAnimation(*stage, "move", *red, {{0, 20}, {60, 80}});
            auto rest = addAnimation(*stage, "rest", *red, {{0, 20}});
            addMachine("idle");
            auto machine = addMachine("machine");
            stage->setDefaultStateMachineId(machine->id());
            addPlayedStates(*machine, *move, *rest);
            addPointerMachine(*red, *move);
        });
        file.cleanDirt();
    }

    std::vector<uint8_t> exportBytes() { return exportPlayed(file, *stage); }

    timeline_test::FakeTimerScope timers;
    KavoFile file;
    std::shared_ptr<Artboard> stage;

private:
    std::shared_ptr<Artboard> addArtboard(const std::string& name) { return addPlayedArtboard(file, name); }

    std::shared_ptr<Shape> addSquare(const Artboard& artboard, double x, double y,
                                     int64_t colour) {
        auto shape = std::make_shared<Shape>();
        shape->setParentId(artboard.id());
        shape->setX(x);
        shape->setY(y);
        file.addObject(shape);
        auto rectangle = std::make_shared<Rectangle>();
        rectangle->setParentId(shape->id());
        rectangle->setWidth(20);
        rectangle->setHeight(20);
        file.addObject(rectangle);
        auto fill = std::make_shared<Fill>();
        fill->setParentId(shape->id());
        file.addObject(fill);
        auto solid = std::make_shared<SolidColor>();
        solid->setParentId(fill->id());
        solid->setColorValue(colour);
        file.addObject(solid);
        return shape;
    }

    std::shared_ptr<StateMachine> addMachine(const std::string& name) {
        auto machine = std::make_shared<StateMachine>();
        machine->setArtboardId(stage->id());
        machine->setName(name);
        return file.addObject(machine);
    }

    template <class T>
    std::shared_ptr<T> addMachineComponent(const StateMachine& machine, const std::string& name) {
        auto made = std::make_shared<T>();
        made->setMachineId(machine.id());
        made->setName(name);
        made->setMachineOrder(fractional::FractionalIndex(++order_, 1000));
        return file.addObject(made);
    }

    template <class T>
    std::shared_ptr<T> addState(const StateMachineLayer& layer) {
        auto state = std::make_shared<T>();
        state->setLayerId(layer.id());
        return file.addObject(state);
    }

    std::shared_ptr<StateTransition> addTransition(const LayerState& from, const LayerState& to) {
        auto transition = std::make_shared<StateTransition>();
        transition->setStateFromId(from.id());
        transition->setStateToId(to.id());
        transition->setTransitionOrder(fractional::FractionalIndex(++order_, 1000));
        return file.addObject(transition);
    }

    // An event of the stage that keeps its name at run time.
    template <class T>
    std::shared_ptr<T> addEvent(const std::string& name) {
        auto event = std::make_shared<T>();
        event->setParentId(stage->id());
        event->setName(name);
        event->setExportName(true);
        return file.addObject(event);
    }

    // The transition's only condition, on `input`.
    template <class T>
    void addCondition(const StateTransition& transition, const StateMachineInput& input) {
        auto condition = std::make_shared<T>();
        condition->setTransitionId(transition.id());
        condition->setInputId(input.id());
        condition->setConditionOrder(fractional::FractionalIndex(1, 2));
        file.addObject(condition);
    }

    template <class T, class V>
    void addCustomProperty(const Event& event, const std::string& name, V value) {
        auto property = std::make_shared<T>();
        property->setParentId(event.id());
        property->setName(name);
        // Names reach the runtime file only when asked for.
        property->setExportName(true);
        property->setPropertyValue(value);
        file.addObject(property);
    }

    void fireOnEnter(const LayerState& state, const Event& event) {
        auto action = std::make_shared<StateMachineFireEvent>();
        action->setLayerComponentId(state.id());
        action->setEventId(event.id());
        action->setOccursValue(static_cast<int64_t>(StateMachineFireOccurance::onEnter));
        action->setFireOrder(fractional::FractionalIndex(++order_, 1000));
        file.addObject(action);
    }

    void addPlayedStates(const StateMachine& machine, const LinearAnimation& move,
                         const LinearAnimation& rest) {
        addMachineComponent<StateMachineNumber>(machine, "level")->setValue(2.0);
        addMachineComponent<StateMachineBool>(machine, "on")->setValue(true);
        auto go = addMachineComponent<StateMachineTrigger>(machine, "go");
        auto layer = addMachineComponent<StateMachineLayer>(machine, "main");
        auto entry = addState<EntryState>(*layer);
        auto moving = addState<AnimationState>(*layer);
        moving->setAnimationId(move.id());
        auto resting = addState<AnimationState>(*layer);
        resting->setAnimationId(rest.id());
        addTransition(*entry, *moving);
        addCondition<TransitionTriggerCondition>(*addTransition(*moving, *resting), *go);

        auto arrived = addEvent<Event>("arrived");
        addCustomProperty<CustomPropertyNumber>(*arrived, "speed", 1.5);
        addCustomProperty<CustomPropertyBoolean>(*arrived, "fast", true);
        addCustomProperty<CustomPropertyString>(*arrived, "label", std::string("here"));
        addCustomProperty<CustomPropertyColor>(*arrived, "tint", int64_t{0xFF00FF00});
        addCustomProperty<CustomPropertyNumber>(*arrived, "speed", 3.0);
        auto open = addEvent<OpenUrlEvent>("open");
        open->setUrl("https://example.com/done");
        open->setTarget(OpenUrlTarget::self);
        fireOnEnter(*resting, *arrived);
        fireOnEnter(*resting, *open);
    }

    void addPointerMachine(const Shape& red, const LinearAnimation& move) {
        auto machine = addMachine("pointer");
        auto pressed = addMachineComponent<StateMachineBool>(*machine, "pressed");
        auto count = addMachineComponent<StateMachineNumber>(*machine, "count");
        auto layer = addMachineComponent<StateMachineLayer>(*machine, "main");

        auto tick = addEvent<Event>("tick");
        auto pulse = addAnimation(*stage, "pulse", red, {{0, 20}});
        auto keyed = std::make_shared<KeyedObject>();
        keyed->setObjectId(tick->id());
        keyed->setAnimationId(pulse->id());
        file.addObject(keyed);
        auto property = std::make_shared<KeyedProperty>();
        property->setKeyedObjectId(keyed->id());
        property->setPropertyKey(Event::triggerPropertyKey);
        file.addObject(property);
        auto callback = std::make_shared<KeyFrameCallback>();
        callback->setKeyedPropertyId(property->id());
        callback->setFrame(6);
        file.addObject(callback);

        auto entry = addState<EntryState>(*layer);
        auto pulsing = addState<AnimationState>(*layer);
        pulsing->setAnimationId(pulse->id());
        auto moving = addState<AnimationState>(*layer);
        moving->setAnimationId(move.id());
        addTransition(*entry, *pulsing);
        addCondition<TransitionBoolCondition>(*addTransition(*pulsing, *moving), *pressed);
        auto counted = std::make_shared<ListenerNumberChange>();
        counted->setListenerId(moving->id());
        counted->setInputId(count->id());
        counted->setValue(7);
        counted->setOrder(fractional::FractionalIndex(1, 2));
        file.addObject(counted);

        auto press = addMachineComponent<StateMachineListener>(*machine, "press");
        press->setTargetId(red.id());
        auto down = std::make_shared<ListenerInputTypePointerButton>();
        down->setListenerId(press->id());
        down->setListenerTypeValue(static_cast<int64_t>(ListenerType::down));
        down->setPointerButtonValue(0);  // primary
        file.addObject(down);
        auto set = std::make_shared<ListenerBoolChange>();
        set->setListenerId(press->id());
        set->setInputId(pressed->id());
        set->setValue(1);
        set->setOrder(fractional::FractionalIndex(1, 2));
        file.addObject(set);
    }

    std::shared_ptr<LinearAnimation> addAnimation(const Artboard& artboard, const std::string& name,
                                                  const Shape& target,
                                                  const std::vector<std::pair<int64_t, double>>& frames) {
        auto animation = std::make_shared<LinearAnimation>();
        animation->setArtboardId(artboard.id());
        animation->setName(name);
        animation->setFps(60);
        animation->setDuration(60);
        file.addObject(animation);
        auto keyed = std::make_shared<KeyedObject>();
        keyed->setObjectId(target.id());
        keyed->setAnimationId(animation->id());
        file.addObject(keyed);
        auto property = std::make_shared<KeyedProperty>();
        property->setKeyedObjectId(keyed->id());
        property->setPropertyKey(timeline_test::nodeX);
        file.addObject(property);
        for (const auto& [frame, value] : frames) {
            auto key = std::make_shared<KeyFrameDouble>();
            key->setKeyedPropertyId(property->id());
            key->setFrame(frame);
            key->setValue(value);
            key->setInterpolation(KeyFrameInterpolation::linear);
            file.addObject(key);
        }
        return animation;
    }

    int order_ = 0;
};

class RuntimePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(native.library, nullptr);
        api = std::make_unique<native::RuntimeBindings>(*native.library);
        factory = std::make_shared<native::FFIFactory>(
            *native.bindings, native.bindings->headlessContextFactory(native.context));
        bytes = document.exportBytes();
        file = native::FFIKavoFile::decode(*api, *native.runtime, bytes, factory);
    }

    Probe draw(native::FFIKavoArtboard& artboard, bool internal = false) {
        auto texture = native.makeTexture();
        if (!texture) return {};
        texture->makeRenderTexture(100, 100);
        EXPECT_TRUE(texture->clear(0xFFFFFFFF));
        auto renderer = texture->makeRenderer();
        if (internal) {
            artboard.drawInternal(*renderer);
        } else {
            artboard.draw(*renderer);
        }
        renderer.reset();
        EXPECT_TRUE(texture->flush(1));
        return Probe{texture->toImage()};
    }

    PlayedDocument document;
    HeadlessNative native;
    std::unique_ptr<native::RuntimeBindings> api;
    std::shared_ptr<native::FFIFactory> factory;
    std::vector<uint8_t> bytes;
    std::unique_ptr<native::FFIKavoFile> file;
};

TEST_F(RuntimePlayerTest, PlaysAnExportedAnimationFrameByFrame) {
    ASSERT_NE(file, nullptr);
    auto artboard = file->defaultArtboard();
    ASSERT_NE(artboard, nullptr);
    EXPECT_EQ(artboard->name(), "Stage");
    EXPECT_EQ(artboard->widthBounds(), 100);
    EXPECT_EQ(artboard->heightBounds(), 100);
    ASSERT_EQ(artboard->animationCount(), 3u);

    auto move = artboard->animationNamed("move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->name(), "move");
    EXPECT_FLOAT_EQ(static_cast<float>(move->duration()), 1.0f);

    // Frame 0: the square spans x 10..30 around y 50.
    move->advanceAndApply(0);
    artboard->advance(0);
    Probe probe = draw(*artboard);
    EXPECT_EQ(probe.at(20, 50), kRed);
    EXPECT_EQ(probe.at(70, 50), kWhite);

    // Thirty frames of a sixtieth each: half way, x = 50.
    for (int frame = 0; frame < 30; ++frame) {
        move->advanceAndApply(1.0 / 60);
        artboard->advance(1.0 / 60, 0);
    }
    EXPECT_NEAR(move->time(), 0.5, 1e-4);
    probe = draw(*artboard);
    EXPECT_EQ(probe.at(50, 50), kRed);
    EXPECT_EQ(probe.at(20, 50), kWhite);

    // Past the end of a one-shot: held at x = 80.
    for (int frame = 0; frame < 40; ++frame) {
        move->advanceAndApply(1.0 / 60);
        artboard->advance(1.0 / 60, 0);
    }
    probe = draw(*artboard);
    EXPECT_EQ(probe.at(80, 50), kRed);
    EXPECT_EQ(probe.at(50, 50), kWhite);
    EXPECT_FALSE(artboard->hasComponentDirt());
}

TEST_F(RuntimePlayerTest, InstancesAreIndependent) {
    ASSERT_NE(file, nullptr);
    auto first = file->artboard("Stage");
    auto second = file->artboard("Stage");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->artboardUniqueId(), second->artboardUniqueId());
    auto move = first->animationNamed("move");
    ASSERT_NE(move, nullptr);
    move->advanceAndApply(1.0);
    first->advance(0);
    second->advance(0);
    EXPECT_EQ(draw(*first).at(80, 50), kRed);
    EXPECT_EQ(draw(*second).at(20, 50), kRed) << "the other instance did not move";

    // An animation outlives its artboard instance: it keeps the store.
    first->dispose();
    move->setTime(0.25);
    move->advanceAndApply(0);
    EXPECT_NEAR(move->time(), 0.25, 1e-6);
}

TEST_F(RuntimePlayerTest, LookupsThatFindNothingAnswerNull) {
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->artboard("Missing"), nullptr);
    EXPECT_EQ(file->artboardAt(2), nullptr);
    auto other = file->artboardAt(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->name(), "Other");
    EXPECT_FALSE(other->frameOrigin());
    other->advance(0);
    EXPECT_EQ(draw(*other).at(50, 50), kBlue);
    EXPECT_EQ(other->animationCount(), 0u);
    EXPECT_EQ(other->animationAt(0), nullptr);
    EXPECT_EQ(other->animationNamed("move"), nullptr);
    // An artboard without state machines has no default either.
    EXPECT_EQ(other->defaultStateMachine(), nullptr);
    EXPECT_EQ(other->stateMachine("machine"), nullptr);
    EXPECT_EQ(other->stateMachineCount(), 0u);
}

// Stage's default machine through the bindings; frames of a sixtieth.
class PlayedMachineTest : public RuntimePlayerTest {
protected:
    void SetUp() override {
        RuntimePlayerTest::SetUp();
        ASSERT_NE(file, nullptr);
        artboard = file->defaultArtboard();
        ASSERT_NE(artboard, nullptr);
        machine = artboard->defaultStateMachine();
        ASSERT_NE(machine, nullptr);
        machine->addStateChangeListener(
            std::make_shared<const std::function<void(const std::string&)>>(
                [this](const std::string& state) { states.push_back(state); }));
    }

    // The machine's frame, then the artboard drawn: the red square's probe.
    Probe frame(double seconds = 1.0 / 60) {
        machine->advanceAndApply(seconds);
        return draw(*artboard);
    }

    std::unique_ptr<native::FFIKavoArtboard> artboard;
    std::unique_ptr<native::FFIStateMachine> machine;
    std::vector<std::string> states;
};

TEST_F(PlayedMachineTest, TheDefaultMachinePlaysItsLayerFrameByFrame) {
    EXPECT_EQ(machine->name(), "machine");
    EXPECT_EQ(artboard->stateMachineCount(), 3u);
    auto idle = artboard->stateMachine("idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->name(), "idle");
    EXPECT_EQ(artboard->stateMachine("missing"), nullptr);

    // The first frame leaves the entry state for "move".
    Probe probe = frame(0);
    EXPECT_EQ(states, (std::vector<std::string>{"move"}));
    EXPECT_EQ(probe.at(20, 50), kRed);
    states.clear();
    for (int i = 0; i < 29; ++i) frame();
    probe = frame();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(probe.at(50, 50), kRed);
    EXPECT_EQ(probe.at(20, 50), kWhite);

    // The trigger takes the layer to "rest", which holds the square at 20.
    auto go = machine->trigger("go");
    ASSERT_NE(go, nullptr);
    go->fire();
    probe = frame();
    EXPECT_EQ(states, (std::vector<std::string>{"rest"}));
    EXPECT_EQ(probe.at(20, 50), kRed);
    EXPECT_EQ(probe.at(50, 50), kWhite);
    // Fired once: the next frames stay.
    states.clear();
    frame();
    frame();
    EXPECT_TRUE(states.empty());

    // This machine has no listeners: a pointer on the square is a miss.
    EXPECT_EQ(machine->pointerDown({20, 50}), native::HitResult::none);
    EXPECT_FALSE(machine->hitTest({20, 50}));

    // The empty machine plays nothing and moves nothing.
    EXPECT_FALSE(idle->advanceAndApply(1.0 / 60));
    EXPECT_EQ(draw(*artboard).at(20, 50), kRed);
}

TEST_F(PlayedMachineTest, InputsReadAndWriteThePlayedMachine) {
    struct Kind {
        uint64_t index;
        const char* name;
        const char* type;
    };
    for (const Kind& k : {Kind{0, "level", "number"}, Kind{1, "on", "boolean"},
                          Kind{2, "go", "trigger"}}) {
        SCOPED_TRACE(k.name);
        auto input = machine->inputAt(k.index);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->name(), k.name);
        const std::string type = k.type;
        EXPECT_EQ(dynamic_cast<native::FFINumberInput*>(input.get()) != nullptr, type == "number");
        EXPECT_EQ(dynamic_cast<native::FFIBooleanInput*>(input.get()) != nullptr, type == "boolean");
        EXPECT_EQ(dynamic_cast<native::FFITriggerInput*>(input.get()) != nullptr, type == "trigger");
    }
    EXPECT_EQ(machine->inputAt(3), nullptr);
    // By name, of the asked kind only.
    EXPECT_EQ(machine->boolean("level"), nullptr);
    EXPECT_EQ(machine->number("go"), nullptr);
    EXPECT_EQ(machine->trigger("missing"), nullptr);

    auto level = machine->number("level");
    auto on = machine->boolean("on");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_DOUBLE_EQ(level->value(), 2.0);
    EXPECT_TRUE(on->value());

    int requests = 0;
    machine->addAdvanceRequestListener(
        std::make_shared<const std::function<void()>>([&] { ++requests; }));
    level->setValue(0.1);
    on->setValue(false);
    EXPECT_EQ(requests, 2);
    EXPECT_DOUBLE_EQ(level->value(), static_cast<double>(0.1f));
    EXPECT_FALSE(on->value());
    // Another handle on the same input reads the same value.
    EXPECT_DOUBLE_EQ(machine->number("level")->value(), static_cast<double>(0.1f));
    machine->advanceAndApply(0);
    EXPECT_FALSE(on->value());
}

TEST_F(PlayedMachineTest, FiredEventsReachListenersAFrameLater) {
    std::vector<std::string> heard;
    machine->addEventListener(std::make_shared<const std::function<void(const native::Event&)>>(
        [&](const native::Event& event) { heard.push_back(event.name()); }));
    frame(0);
    machine->trigger("go")->fire();
    frame();
    EXPECT_TRUE(heard.empty()) << "delivered at the start of the next frame";

    // Read before the next frame replaces them.
    auto events = machine->reportedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->name(), "arrived");
    EXPECT_EQ(events[0]->type(), native::EventType::general);
    const auto& properties = events[0]->properties();
    ASSERT_EQ(properties.size(), 3u) << "the colour is no custom property the binding reads";
    EXPECT_EQ(properties[0].first, "speed");
    EXPECT_DOUBLE_EQ(properties[0].second->numberValue(), 3.0) << "the last of a name wins";
    EXPECT_EQ(properties[1].first, "fast");
    EXPECT_TRUE(properties[1].second->booleanValue());
    EXPECT_EQ(properties[2].first, "label");
    EXPECT_EQ(properties[2].second->stringValue(), "here");
    auto* open = dynamic_cast<native::FFIOpenURLEvent*>(events[1].get());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->name(), "open");
    EXPECT_EQ(open->url(), "https://example.com/done");
    EXPECT_EQ(open->target(), native::OpenUrlTarget::self);
    EXPECT_EQ(open->toString(),
              "OpenURLEvent{type: EventType.openURL, name: open, url: https://example.com/done, "
              "target: OpenUrlTarget.self, properties: {}}");

    frame();
    EXPECT_EQ(heard, (std::vector<std::string>{"arrived", "open"}));
    heard.clear();
    frame();
    EXPECT_TRUE(heard.empty());
    // The events read earlier outlive the frames that replaced them.
    EXPECT_EQ(events[0]->name(), "arrived");
    EXPECT_EQ(events[0]->properties().size(), 3u);
}

TEST_F(PlayedMachineTest, ListenersTakePointerInputAndTimelinesFireEvents) {
    auto played = artboard->stateMachine("pointer");
    ASSERT_NE(played, nullptr);
    std::vector<std::string> entered;
    played->addStateChangeListener(std::make_shared<const std::function<void(const std::string&)>>(
        [&](const std::string& state) { entered.push_back(state); }));
    auto pressed = played->boolean("pressed");
    auto count = played->number("count");
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(count, nullptr);
    played->advanceAndApply(0);
    EXPECT_EQ(entered, (std::vector<std::string>{"pulse"}));

    // The event keyed at 0.1 s is reported by the frame that crosses it.
    std::vector<std::string> reported;
    for (int i = 0; i < 8 && reported.empty(); ++i) {
        played->advanceAndApply(1.0 / 60);
        for (const auto& event : played->reportedEvents()) reported.push_back(event->name());
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"tick"}));

    // The square spans 10..30 by 40..60; the press listener watches it.
    struct Point {
        native::Vec2D position;
        bool onSquare;
    };
    for (const Point& p : {Point{{20, 50}, true}, Point{{12, 42}, true}, Point{{80, 10}, false},
                           Point{{35, 50}, false}}) {
        SCOPED_TRACE(p.position.x);
        EXPECT_EQ(played->hitTest(p.position), p.onSquare);
        EXPECT_EQ(played->listensToButtonAt(p.position, native::PointerButton::primary), p.onSquare);
    }
    EXPECT_FALSE(played->listensToButtonAt({20, 50}, native::PointerButton::secondary))
        << "the listener takes the primary button only";

    EXPECT_EQ(played->pointerDown({80, 10}), native::HitResult::none);
    EXPECT_FALSE(pressed->value()) << "a miss fires nothing";
    played->pointerMove({20, 50});
    EXPECT_FALSE(pressed->value()) << "hovering is no press";
    EXPECT_EQ(played->pointerDown({20, 50}, native::PointerButton::secondary),
              native::HitResult::hit);
    EXPECT_FALSE(pressed->value()) << "another button is no press";
    std::vector<uint64_t> changed;
    auto watch = played->onInputChanged([&](uint64_t index) { changed.push_back(index); });
    EXPECT_EQ(played->pointerDown({20, 50}), native::HitResult::hit);
    EXPECT_TRUE(pressed->value());
    EXPECT_EQ(changed, std::vector<uint64_t>{0}) << "the press told of the input it set";
    watch->dispose();
    played->pointerUp({20, 50});
    EXPECT_EQ(played->pointerExit({80, 10}), native::HitResult::none);

    // The press takes the layer to "move", whose entry sets count.
    entered.clear();
    played->advanceAndApply(1.0 / 60);
    EXPECT_EQ(entered, (std::vector<std::string>{"move"}));
    EXPECT_DOUBLE_EQ(count->value(), 7.0);
    for (int i = 0; i < 29; ++i) played->advanceAndApply(1.0 / 60);
    Probe probe = draw(*artboard);
    EXPECT_EQ(probe.at(50, 50), kRed);
    EXPECT_EQ(probe.at(15, 50), kWhite);
    // Hit testing follows the square where it moved.
    EXPECT_TRUE(played->hitTest({50, 50}));
    EXPECT_FALSE(played->hitTest({15, 50}));

    // Nothing on the artboard scrolls: no taker, no latch, never a crash.
    const native::ScrollEvent scroll{{0, 10}, native::ScrollPhase::update, true};
    EXPECT_EQ(played->pointerScroll({50, 50}, scroll, 0), native::HitResult::none);
    EXPECT_FALSE(played->wantsScroll({50, 50}, scroll));
    EXPECT_FALSE(played->hasScrollTargetAt({50, 50}));
    EXPECT_FALSE(played->scrollOccludedAt({50, 50}));
    EXPECT_FALSE(played->hasScrollLatch());
    played->cancelScroll();
    // A drag over the square presses nothing anew.
    pressed->setValue(false);
    played->dragStart({50, 50}, native::PointerButton::primary, 0);
    played->dragEnd({50, 50}, native::PointerButton::primary, 0);
    EXPECT_FALSE(pressed->value());
}

TEST_F(PlayedMachineTest, GamepadInvocationsAreMadeDispatchedAndReleased) {
    native::GamepadInvocationBindings gamepads(*native.library);
    auto pressed = native::makeGamepadInvocationHandle(
        gamepads, {1, 4, 0b1, {1.0, 0.0}, {0.25, -0.5}, 0, 0, 0, 1.0});
    ASSERT_NE(pressed, nullptr);
    EXPECT_NE(pressed->handle(), nullptr);
    auto played = artboard->stateMachine("pointer");
    ASSERT_NE(played, nullptr);
    // Nothing on the stage hosts a machine of its own: dispatching reaches
    // nothing and changes nothing.
    machine->dispatchGamepadInvocation(*pressed);
    played->dispatchGamepadInvocation(*pressed);
    played->advanceAndApply(0);
    EXPECT_FALSE(played->boolean("pressed")->value());
    pressed->dispose();
    pressed->dispose();
    played->dispatchGamepadInvocation(*pressed);

    // An unknown kind makes no invocation, and so nothing to dispatch.
    auto unknown = native::makeGamepadInvocationHandle(gamepads, {9, 4, 0, {}, {}, 0, 0, 0, 0});
    EXPECT_EQ(unknown->handle(), nullptr);
    played->dispatchGamepadInvocation(*unknown);
    unknown->dispose();
    // The player has no focus manager.
    EXPECT_EQ(played->focusManager(), nullptr);
}

TEST_F(PlayedMachineTest, AMachineAndItsInputsOutliveWhatMadeThem) {
    auto level = machine->number("level");
    ASSERT_NE(level, nullptr);
    // The machine keeps the instance's store: it plays on after the
    // artboard instance and the file are gone.
    artboard->dispose();
    file.reset();
    machine->advanceAndApply(0);
    machine->trigger("go")->fire();
    machine->advanceAndApply(1.0 / 60);
    EXPECT_EQ(states, (std::vector<std::string>{"move", "rest"}));
    EXPECT_DOUBLE_EQ(level->value(), 2.0);

    // After the machine, its inputs read as default and ignore writes.
    machine->dispose();
    machine->dispose();
    EXPECT_DOUBLE_EQ(level->value(), 0.0);
    level->setValue(5);
    EXPECT_DOUBLE_EQ(level->value(), 0.0);
    EXPECT_FALSE(machine->advanceAndApply(1.0 / 60));
}

// The records of the artboard at `index` in an export, where the exporter
// says they lie; the importer must find the artboards where it says too.
std::vector<uint8_t> artboardRecords(KavoFile& document, Artboard& main, std::size_t index) {
    RuntimeExporter exporter(document);
    RuntimeExportOptions options;
    options.mainArtboard = &main;
    auto bytes = exporter.exportBytes(options).value_or(std::vector<uint8_t>{});
    const auto& ranges = exporter.artboardByteRanges();
    KavoFile scratch;
    RuntimeImporterV7 importer(scratch);
    EXPECT_TRUE(importer.import(bytes));
    const auto& starts = importer.artboardRecordStarts();
    EXPECT_EQ(starts.size(), ranges.size());
    for (std::size_t i = 0; i < std::min(starts.size(), ranges.size()); ++i) {
        EXPECT_EQ(exporter.headerLength() + ranges[i].first, starts[i]);
        auto end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        EXPECT_EQ(exporter.headerLength() + ranges[i].second, end);
    }
    if (index >= ranges.size()) return {};
    return {bytes.begin() + static_cast<long>(exporter.headerLength() + ranges[index].first),
            bytes.begin() + static_cast<long>(exporter.headerLength() + ranges[index].second)};
}

TEST_F(RuntimePlayerTest, AnArtboardIsReplacedInPlaceAndOthersStayValid) {
    ASSERT_NE(file, nullptr);
    auto before = file->artboardAt(1);
    auto stage = file->artboard("Stage");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(stage, nullptr);

    // "Other" turns its square red; the new export's records replace it.
    for (const auto& solid : document.file.cachedObjectsOfType<SolidColor>().as<SolidColor>()) {
        solid->setColorValue(0xFFFF0000);
    }
    document.file.cleanDirt();
    auto records = artboardRecords(document.file, *document.stage, 1);
    ASSERT_FALSE(records.empty());

    struct Refusal {
        const char* name;
        uint64_t index;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(records.begin(), records.begin() + 3);
    for (const Refusal& r : {Refusal{"empty", 1, {}}, Refusal{"no such artboard", 2, records},
                             Refusal{"undecodable", 1, cut},
                             Refusal{"garbage", 1, std::vector<uint8_t>(16, 0xAB)}}) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(file->replaceArtboard(r.index, r.bytes));
        auto unchanged = file->artboardAt(1);
        ASSERT_NE(unchanged, nullptr);
        unchanged->advance(0);
        EXPECT_EQ(draw(*unchanged).at(50, 50), kBlue);
    }

    ASSERT_TRUE(file->replaceArtboard(1, records));
    auto after = file->artboardAt(1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->name(), "Other");
    after->advance(0);
    EXPECT_EQ(draw(*after).at(50, 50), kRed);
    // Instances made before keep what they were made from.
    before->advance(0);
    EXPECT_EQ(draw(*before).at(50, 50), kBlue);
    stage->advance(0);
    EXPECT_EQ(draw(*stage).at(20, 50), kRed);
    EXPECT_NE(file->artboard("Stage"), nullptr);
}

// A stroked 80 by 20 rectangle (x 10..90, y 40..60), dashed 10 on 10 off
// when `dashed`.
std::vector<uint8_t> strokedRectangleBytes(bool dashed) {
    timeline_test::FakeTimerScope timers;
    KavoFile file;
    std::shared_ptr<Artboard> artboard;
    file.batchSync([&] {
        file.addObject(std::make_shared<Backboard>());
        artboard = addPlayedArtboard(file, "Dashes");
        auto add = [&file](const core::Id& parent, std::shared_ptr<Component> child) {
            child->setParentId(parent);
            file.addObject(child);
            return child;
        };
        auto shape = std::make_shared<Shape>();
        shape->setX(50);
        shape->setY(50);
        add(artboard->id(), shape);
        auto rectangle = std::make_shared<Rectangle>();
        rectangle->setWidth(80);
        rectangle->setHeight(20);
        add(shape->id(), rectangle);
        auto stroke = std::make_shared<Stroke>();
        stroke->setThickness(4);
        add(shape->id(), stroke);
        auto solid = std::make_shared<SolidColor>();
        solid->setColorValue(0xFF0000FF);
        add(stroke->id(), solid);
        if (dashed) {
            auto dashes = add(stroke->id(), std::make_shared<DashPath>());
            for (int i = 0; i < 2; ++i) {
                auto dash = std::make_shared<Dash>();
                dash->setLength(10);
                add(dashes->id(), dash);
            }
        }
    });
    file.cleanDirt();
    return exportPlayed(file, *artboard);
}

TEST_F(RuntimePlayerTest, ADashedStrokeOfAnExportedDocumentPlaysDashed) {
    for (bool dashed : {false, true}) {
        SCOPED_TRACE(dashed ? "dashed" : "solid");
        auto played = native::FFIKavoFile::decode(*api, *native.runtime, strokedRectangleBytes(dashed), factory);
        ASSERT_NE(played, nullptr);
        auto artboard = played->defaultArtboard();
        ASSERT_NE(artboard, nullptr);
        artboard->advance(0);
        Probe probe = draw(*artboard);
        int inked = 0;
        for (int x = 15; x < 85; ++x) inked += probe.at(x, 40) == kBlue ? 1 : 0;
        if (dashed) {
            EXPECT_GT(inked, 20);
            EXPECT_LT(inked, 50) << "gaps along the top edge";
        } else {
            EXPECT_EQ(inked, 70);
        }
    }
}

TEST_F(RuntimePlayerTest, BytesThatAreNotARuntimeFileDecodeToNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 6);
    std::vector<uint8_t> garbage(64, 0xAB);
    for (const Case& c : {Case{"truncated header", truncated}, Case{"garbage", garbage},
                          Case{"header only", {'K', 'A', 'V', 'O'}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native::FFIKavoFile::decode(*api, *native.runtime, c.bytes, factory), nullptr);
    }
}

}  // namespace
}  // namespace kavo::model
