// State machine, input and event wrappers against the recording fake
// library: the order of work in a frame, event delivery, input kinds and
// the advance requests of input writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/native_callable.hpp"
#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/runtime/ffi_gamepad_invocation.hpp"
#include "kavo_native/runtime/ffi_state_machine.hpp"

namespace kavo::native {
namespace {

using testing::address;
using testing::Call;
using testing::FakeSymbolSource;

// The records the two record-returning functions answer, by index.
std::vector<ReportedEventRecord>& reportedRecords() {
    static std::vector<ReportedEventRecord> records;
    return records;
}
std::vector<CustomPropertyRecord>& propertyRecords() {
    static std::vector<CustomPropertyRecord> records;
    return records;
}

ReportedEventRecord fakeReportedEventAt(NativeHandle machine, std::size_t index) {
    testing::recorder().calls.push_back(
        {"stateMachineReportedEventAt", {testing::toArg(machine), testing::toArg(index)}, {}});
    return reportedRecords().at(index);
}

CustomPropertyRecord fakeEventCustomProperty(NativeHandle event, std::size_t index) {
    testing::recorder().calls.push_back(
        {"getEventCustomProperty", {testing::toArg(event), testing::toArg(index)}, {}});
    return propertyRecords().at(index);
}

// The fake library with the two record functions added.
class RecordSource : public SymbolSource {
public:
    void* lookup(const char* name) override {
        const std::string n = name;
        if (n == "stateMachineReportedEventAt") return reinterpret_cast<void*>(&fakeReportedEventAt);
        if (n == "getEventCustomProperty") return reinterpret_cast<void*>(&fakeEventCustomProperty);
        return fake.lookup(name);
    }
    FakeSymbolSource fake;
};

class StateMachineBindingTest : public ::testing::Test {
protected:
    StateMachineBindingTest() {
        reportedRecords().clear();
        propertyRecords().clear();
    }
    std::vector<std::string> names() { return source.fake.log().names(); }
    testing::Recorder& log() { return source.fake.log(); }

    RecordSource source;
    StateMachineBindings api{source};
    FFIStateMachine machine{api, address(0x800)};
};

ReportedEventRecord event(uintptr_t pointer, uint16_t typeKey) {
    return {address(pointer), 0, typeKey, 0};
}

TEST_F(StateMachineBindingTest, AFrameDeliversLastFramesEventsThenAdvancesThenReportsStates) {
    // Without listeners neither events nor states are asked for.
    machine.advanceAndApply(0.016);
    EXPECT_EQ(names(), std::vector<std::string>{"stateMachineInstanceAdvanceAndApply"});
    log().calls.clear();

    reportedRecords() = {event(0x901, 128), event(0x902, 999), event(0x903, 131)};
    log().answers["stateMachineGetReportedEventCount"] = [](const Call&) -> int64_t { return 3; };
    log().answers["stateMachineInstanceStateChangedCount"] = [](const Call&) -> int64_t { return 2; };
    static const char* const kEntered = "Idle";
    log().answers["stateMachineInstanceStateChangedNameByIndex"] = [](const Call& c) -> int64_t {
        return c.number(1) == 0 ? reinterpret_cast<intptr_t>(kEntered) : 0;
    };
    std::vector<std::string> delivered;
    auto first = std::make_shared<const std::function<void(const Event&)>>(
        [&](const Event& e) { delivered.push_back("1:" + std::to_string(static_cast<int>(e.type()))); });
    auto second = std::make_shared<const std::function<void(const Event&)>>(
        [&](const Event& e) { delivered.push_back("2:" + std::to_string(static_cast<int>(e.type()))); });
    machine.addEventListener(first);
    machine.addEventListener(second);
    std::vector<std::string> states;
    machine.addStateChangeListener(std::make_shared<const std::function<void(const std::string&)>>(
        [&](const std::string& s) { states.push_back(s); }));

    machine.advanceAndApply(0.016);
    // All events to the first listener, then all to the second; the unknown
    // kind released at once and left out.
    EXPECT_EQ(delivered, (std::vector<std::string>{"1:0", "1:1", "2:0", "2:1"}));
    EXPECT_EQ(states, (std::vector<std::string>{"Idle", ""}));
    const auto order = names();
    const auto at = [&](const std::string& n) {
        return std::find(order.begin(), order.end(), n) - order.begin();
    };
    EXPECT_LT(at("stateMachineGetReportedEventCount"), at("stateMachineInstanceAdvanceAndApply"));
    EXPECT_LT(at("stateMachineInstanceAdvanceAndApply"), at("stateMachineInstanceStateChangedCount"));
    const auto deleted = log().named("deleteEvent");
    ASSERT_EQ(deleted.size(), 3u) << "the unknown one at once, the others with their wrappers";
    EXPECT_EQ(deleted[0].pointer(0), address(0x902));
    ASSERT_EQ(log().count("freeString"), 1u) << "only the non-null state name is released";
}

TEST_F(StateMachineBindingTest, InputsByIndexFollowTheirKindAndWritesAskForAnAdvance) {
    struct Case {
        uint16_t type;
        const char* kind;
    };
    for (const Case& c : {Case{56, "number"}, Case{58, "trigger"}, Case{59, "boolean"}, Case{57, "none"}}) {
        SCOPED_TRACE(c.kind);
        log().answers["stateMachineInputType"] = [&](const Call&) -> int64_t { return c.type; };
        log().answers["stateMachineInput"] = [&](const Call&) -> int64_t { return 0x700 + c.type; };
        auto input = machine.inputAt(0);
        const std::string kind = input == nullptr                                       ? "none"
                                 : dynamic_cast<FFINumberInput*>(input.get()) != nullptr  ? "number"
                                 : dynamic_cast<FFITriggerInput*>(input.get()) != nullptr ? "trigger"
                                 : dynamic_cast<FFIBooleanInput*>(input.get()) != nullptr ? "boolean"
                                                                                          : "?";
        EXPECT_EQ(kind, c.kind);
    }
    // Each wrapper released its input, and the input of no known kind was
    // not left behind in the library.
    const auto released = log().named("deleteInput");
    ASSERT_EQ(released.size(), 4u);
    EXPECT_EQ(released.back().pointer(0), address(0x700 + 57));

    int advances = 0;
    auto listener = std::make_shared<const std::function<void()>>([&] { ++advances; });
    machine.addAdvanceRequestListener(listener);
    auto on = machine.boolean("on");
    ASSERT_NE(on, nullptr);
    const auto lookup = log().named("stateMachineInstanceBoolean").at(0);
    EXPECT_EQ(lookup.args[1].text, "on");
    EXPECT_EQ(lookup.pointer(2), nullptr);
    // The same value again still writes and still asks.
    log().answers["getBooleanValue"] = [](const Call&) -> int64_t { return 1; };
    on->setValue(on->value());
    EXPECT_EQ(log().count("setBooleanValue"), 1u);
    EXPECT_EQ(advances, 1);

    auto level = machine.number("level");
    level->setValue(0.1);
    EXPECT_EQ(static_cast<float>(log().named("setNumberValue").at(0).number(1)), 0.1f);
    machine.trigger("go")->fire();
    EXPECT_EQ(advances, 3);

    log().answers["stateMachineInstanceNumber"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(machine.number("missing"), nullptr);

    // An input that outlives its machine object refuses writes before any
    // native call, and still releases its input.
    auto owner = std::make_unique<FFIStateMachine>(api, address(0x801));
    auto orphan = owner->trigger("go");
    ASSERT_NE(orphan, nullptr);
    owner.reset();
    const auto fires = log().count("fireTrigger");
    EXPECT_THROW(orphan->fire(), KavoError);
    EXPECT_EQ(log().count("fireTrigger"), fires);
    const auto deletes = log().count("deleteInput");
    orphan.reset();
    EXPECT_EQ(log().count("deleteInput"), deletes + 1);
}

TEST_F(StateMachineBindingTest, EventPropertiesAreReadOnceAndTheLastOfANameWins) {
    static const char* const kSpeed = "speed";
    static const char* const kLabel = "label";
    propertyRecords() = {{address(0xA1), kSpeed, 127, {}},
                         {address(0xA2), kLabel, 130, {}},
                         {address(0xA3), kSpeed, 129, {}},
                         {address(0xA4), kLabel, 999, {}}};
    log().answers["getEventCustomPropertyCount"] = [](const Call&) -> int64_t { return 4; };
    static const char* const kName = "Bang";
    log().answers["getEventName"] = [](const Call&) -> int64_t {
        return reinterpret_cast<intptr_t>(kName);
    };
    log().answers["getCustomPropertyBoolean"] = [](const Call&) -> int64_t { return 1; };
    log().answers["getCustomPropertyString"] = [](const Call&) -> int64_t { return 0; };
    {
        FFIGeneralEvent general(api, event(0x901, 128));
        const auto& properties = general.properties();
        general.properties();
        EXPECT_EQ(log().count("getEventCustomPropertyCount"), 1u);
        ASSERT_EQ(properties.size(), 2u);
        EXPECT_EQ(properties[0].first, "speed");
        EXPECT_EQ(properties[0].second->type(), CustomPropertyType::boolean);
        EXPECT_EQ(general.toString(),
                  "GeneralEvent{type: EventType.general, name: Bang, properties: {speed: "
                  "CustomProperty{type: CustomPropertyType.boolean, name: speed, value: true}, "
                  "label: CustomProperty{type: CustomPropertyType.string, name: label, value: }}}");
    }
    // The replaced wrapper and the kept ones each released their property,
    // and the one of no known type was released at once.
    const auto released = log().named("deleteCustomProperty");
    ASSERT_EQ(released.size(), 4u);
    EXPECT_TRUE(std::any_of(released.begin(), released.end(),
                            [](const Call& call) { return call.pointer(0) == address(0xA4); }));

    log().answers["getEventCustomPropertyCount"] = [](const Call&) -> int64_t { return 0; };
    struct Case {
        uint32_t target;
        OpenUrlTarget expected;
    };
    for (const Case& c : {Case{2, OpenUrlTarget::self}, Case{9, OpenUrlTarget::blank}}) {
        log().answers["getOpenUrlEventTarget"] = [&](const Call&) -> int64_t { return c.target; };
        FFIOpenURLEvent open(api, event(0x902, 131));
        EXPECT_EQ(open.target(), c.expected);
    }
    FFIGeneralEvent unknownKind(api, event(0x903, 4000));
    EXPECT_EQ(unknownKind.type(), EventType::general);
    EXPECT_EQ(unknownKind.toString(), "GeneralEvent{type: EventType.general, name: Bang, properties: {}}");
}

TEST_F(StateMachineBindingTest, PointerScrollAndDragCallsAndDisposal) {
    log().answers["stateMachineInstancePointerDown"] = [](const Call&) -> int64_t { return 2; };
    EXPECT_EQ(machine.pointerDown({3, 4}, PointerButton::secondary, 7), HitResult::hitOpaque);
    const auto down = log().named("stateMachineInstancePointerDown").at(0);
    EXPECT_EQ(down.number(1), 3);
    EXPECT_EQ(down.number(2), 4);
    EXPECT_EQ(down.number(3), 7);
    EXPECT_EQ(down.number(4), 1);
    EXPECT_EQ(machine.pointerUp({0, 0}), HitResult::none);
    EXPECT_EQ(log().named("stateMachineInstancePointerUp").at(0).number(4), 0);

    // Scrolls pass the phase's ordinal, the trackpad flag as 1 and a 0 last.
    log().answers["stateMachineInstancePointerScroll"] = [](const Call&) -> int64_t { return 1; };
    const ScrollEvent scroll{{5, -6}, ScrollPhase::momentum, true};
    EXPECT_EQ(machine.pointerScroll({1, 2}, scroll, 0.25), HitResult::hit);
    const auto scrolled = log().named("stateMachineInstancePointerScroll").at(0);
    const std::vector<double> scrollArgs{1, 2, 5, -6, 3, 1, 0.25, 0};
    for (std::size_t i = 0; i < scrollArgs.size(); ++i) EXPECT_EQ(scrolled.number(i + 1), scrollArgs[i]);
    log().answers["stateMachineInstanceWantsScroll"] = [](const Call&) -> int64_t { return 7; };
    EXPECT_TRUE(machine.wantsScroll({1, 2}, ScrollEvent{{0, 1}, ScrollPhase::begin, false}));
    EXPECT_EQ(log().named("stateMachineInstanceWantsScroll").at(0).number(6), 0);
    EXPECT_FALSE(machine.hasScrollTargetAt({0, 0}));
    EXPECT_FALSE(machine.scrollOccludedAt({0, 0}));
    EXPECT_FALSE(machine.hasScrollLatch());
    EXPECT_FALSE(machine.listensToButtonAt({0, 0}, PointerButton::middle));
    EXPECT_EQ(log().named("stateMachineInstanceListensToButtonAt").at(0).number(3), 2);
    EXPECT_EQ(machine.dragStart({8, 9}, PointerButton::secondary, 1.5), HitResult::none);
    const auto drag = log().named("stateMachineInstanceDragStart").at(0);
    EXPECT_EQ(drag.number(3), 1.5);
    EXPECT_EQ(drag.number(4), 1);
    machine.cancelScroll();
    EXPECT_EQ(log().count("stateMachineInstanceCancelScroll"), 1u);

    // A byte outside the three results is no hit result.
    log().answers["stateMachineInstancePointerExit"] = [](const Call&) -> int64_t { return 3; };
    EXPECT_THROW(machine.pointerExit({0, 0}), std::out_of_range);

    auto listener = std::make_shared<const std::function<void()>>([] {});
    machine.addAdvanceRequestListener(listener);
    machine.addStateChangeListener(
        std::make_shared<const std::function<void(const std::string&)>>([](const std::string&) {}));
    machine.dispose();
    machine.dispose();
    EXPECT_EQ(log().count("deleteStateMachineInstance"), 1u);
    EXPECT_EQ(machine.advanceRequestListenerCount(), 0u);
    EXPECT_TRUE(machine.eventListeners().empty());
    EXPECT_EQ(machine.stateChangeListenerCount(), 0u);
}

TEST_F(StateMachineBindingTest, CallbacksClearTheirRegistrationOnceAndOutliveTheMachine) {
    std::vector<uint64_t> changed;
    auto inputs = machine.onInputChanged([&](uint64_t index) { changed.push_back(index); });
    const auto registered = log().named("setStateMachineInputChangedCallback").at(0);
    EXPECT_EQ(registered.pointer(0), address(0x800));
    auto* entry =
        reinterpret_cast<void (*)(void*, uint64_t)>(const_cast<void*>(registered.pointer(1)));
    ASSERT_NE(entry, nullptr);
    entry(address(0x800), 4);
    EXPECT_EQ(changed, std::vector<uint64_t>{4});
    inputs->dispose();
    inputs->dispose();
    const auto inputCalls = log().named("setStateMachineInputChangedCallback");
    ASSERT_EQ(inputCalls.size(), 2u);
    EXPECT_EQ(inputCalls[1].pointer(1), nullptr);
    // A closed callable the library still holds calls nothing.
    entry(address(0x800), 5);
    EXPECT_EQ(changed.size(), 1u);

    int dataBinds = 0;
    auto binds = machine.onDataBindChanged([&] { ++dataBinds; });
    auto* dataEntry = reinterpret_cast<void (*)()>(const_cast<void*>(
        log().named("setStateMachineDataBindChangedCallback").at(0).pointer(1)));
    dataEntry();
    EXPECT_EQ(dataBinds, 1);
    // Disposed after its machine, the handler only closes its callable.
    machine.dispose();
    binds->dispose();
    EXPECT_EQ(log().count("setStateMachineDataBindChangedCallback"), 1u);
    dataEntry();
    EXPECT_EQ(dataBinds, 1);
}

TEST(NativeCallableTest, EntryPointsAreReusedAndFailuresStayOnOurSide) {
    using Callable = NativeCallable<int(int)>;
    std::vector<std::unique_ptr<Callable>> all;
    for (std::size_t i = 0; i < Callable::kSlots; ++i) {
        all.push_back(std::make_unique<Callable>([i](int x) { return x + static_cast<int>(i); }));
    }
    EXPECT_THROW(Callable([](int x) { return x; }), std::length_error);
    EXPECT_EQ(all[3]->pointer()(10), 13);
    auto* freed = all[3]->pointer();
    all[3].reset();
    EXPECT_EQ(freed(10), 0) << "closed: the default answer";
    Callable throwing([](int) -> int { throw std::runtime_error("no"); });
    EXPECT_EQ(throwing.pointer(), freed) << "the freed entry point is taken again";
    EXPECT_EQ(throwing.pointer()(1), 0);
    throwing.close();
    EXPECT_EQ(throwing.pointer(), nullptr);
}

TEST_F(StateMachineBindingTest, GamepadInvocationsCarryTheirValuesAsFloatsForTheCallOnly) {
    GamepadInvocationBindings gamepads{source};
    // What the library saw in the value blocks, read during the call.
    std::vector<float> seenButtons;
    std::vector<float> seenAxes;
    log().answers["makeGamepadInvocation"] = [&](const Call& c) -> int64_t {
        const auto read = [&](std::size_t at) {
            const auto* values = static_cast<const float*>(c.pointer(at));
            const auto count = static_cast<std::size_t>(c.number(at + 1));
            return values == nullptr ? std::vector<float>{} : std::vector<float>(values, values + count);
        };
        seenButtons = read(3);
        seenAxes = read(5);
        return 0x700;
    };
    struct Case {
        const char* what;
        GamepadInvocationValues values;
        std::vector<double> args;  // kind, device, mask, mapping, change kind, index, value
    };
    const Case cases[] = {
        {"connected, nothing pressed", {0, 7, 0, {}, {}, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0, 0}},
        {"a button press on a non-standard pad",
         {1, 3, 0b10, {0.0, 0.5}, {-0.25, 1.0}, 1, 0, 1, 0.5},
         {1, 3, 2, 1, 0, 1, 0.5}},
        {"an axis move", {1, 3, 0, {}, {0.75}, 0, 1, 0, 0.75}, {1, 3, 0, 0, 1, 0, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().calls.clear();
        auto invocation = makeGamepadInvocationHandle(gamepads, c.values);
        ASSERT_NE(invocation, nullptr);
        EXPECT_EQ(invocation->handle(), address(0x700));
        const auto made = log().named("makeGamepadInvocation");
        ASSERT_EQ(made.size(), 1u);
        const Call& call = made[0];
        const std::vector<double> args{call.number(0), call.number(1), call.number(2), call.number(7),
                                       call.number(8), call.number(9), call.number(10)};
        EXPECT_EQ(args, c.args);
        EXPECT_EQ(call.pointer(3) == nullptr, c.values.buttons.empty()) << "empty lists pass null";
        EXPECT_EQ(call.pointer(5) == nullptr, c.values.axes.empty());
        EXPECT_EQ(seenButtons, std::vector<float>(c.values.buttons.begin(), c.values.buttons.end()));
        EXPECT_EQ(seenAxes, std::vector<float>(c.values.axes.begin(), c.values.axes.end()));

        // One invocation reaches several machines, then is released once.
        FFIStateMachine other{api, address(0x880)};
        machine.dispatchGamepadInvocation(*invocation);
        other.dispatchGamepadInvocation(*invocation);
        const auto dispatched = log().named("stateMachineInstanceDispatchGamepadInvocation");
        ASSERT_EQ(dispatched.size(), 2u);
        EXPECT_EQ(dispatched[0].pointer(0), address(0x800));
        EXPECT_EQ(dispatched[1].pointer(0), address(0x880));
        EXPECT_EQ(dispatched[1].pointer(1), address(0x700));
        invocation->dispose();
        invocation->dispose();
        EXPECT_EQ(log().count("deleteGamepadInvocation"), 1u);
        machine.dispatchGamepadInvocation(*invocation);
        EXPECT_EQ(log().count("stateMachineInstanceDispatchGamepadInvocation"), 2u)
            << "a released invocation is not dispatched";
        other.dispose();
    }

    // A library without the function fails the call; the blocks are freed
    // (the leak checker sees to that) and nothing is left to release.
    source.fake.remove("makeGamepadInvocation");
    GamepadInvocationBindings missing{source};
    EXPECT_THROW(makeGamepadInvocationHandle(missing, {1, 1, 1, {1.0}, {0.5}, 0, 0, 0, 1.0}),
                 NativeSymbolError);
}

TEST_F(StateMachineBindingTest, TheFocusManagerIsAViewOfTheMachines) {
    log().answers["stateMachineGetFocusManager"] = [](const Call&) -> int64_t { return 0; };
    EXPECT_EQ(machine.focusManager(), nullptr);
    log().answers["stateMachineGetFocusManager"] = [](const Call&) -> int64_t { return 0x990; };
    auto manager = machine.focusManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->handle(), address(0x990));
    manager.reset();
    // The wrapper never releases what the machine owns.
    EXPECT_EQ(names(), (std::vector<std::string>{"stateMachineGetFocusManager",
                                                 "stateMachineGetFocusManager"}));
}

}  // namespace
}  // namespace kavo::native
