#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/animation/runtime/focus_listeners.hpp"
#include "kavo_core/animation/runtime/listener_input_filters.hpp"

namespace kavo::model {
namespace {

using Strings = std::vector<std::string>;
using LT = ListenerType;

// ---- Key and gamepad filters ----

struct KeyCase {
    const char* name;
    KeyboardInputTypes types;
    int64_t key;
    int64_t modifiers;
    bool pressed;
    bool repeat;
    bool matches;
};

class KeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFilterTest, Matches) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyboardListenerConstraintsMet(c.types, c.key, c.modifiers, c.pressed, c.repeat), c.matches);
}

const KeyboardInputTypes anyRelease = {{{-1, 4, 0}}};
const KeyCase keyCases[] = {
    {"AnyKeyReleaseMatchesRelease", anyRelease, 65, 0, false, false, true},
    {"AnyKeyReleaseIgnoresPress", anyRelease, 65, 0, true, false, false},
    {"AnyKeyReleaseIgnoresRepeat", anyRelease, 65, 0, true, true, false},
    {"ModifiersCompareExactly", anyRelease, 65, 1, false, false, false},
    {"EmptyTypeMatchesEverything", {{}}, 12, 15, true, true, true},
    {"NoKeyboardTypeMatchesNothing", {}, 65, 0, true, false, false},
    {"OtherKeyNoMatch", {{{66, 7, 0}}}, 65, 0, true, false, false},
    {"RepeatNeedsItsBit", {{{65, 1, 2}}}, 65, 2, true, true, false},
    {"LaterTypeMatches", {{{66, 7, 0}}, {{65, 2, 2}}}, 65, 2, true, true, true},
    {"PhaseZeroMatchesNothing", {{{-1, 0, 0}}}, 65, 0, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Keys, KeyFilterTest, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

GamepadListenerInvocation buttonChange(int index, double value, bool standard) {
    GamepadListenerInvocation invocation;
    invocation.kind = GamepadInvocationKind::event;
    invocation.change = GamepadInputChange{GamepadInputChangeKind::button, index, value};
    invocation.hasStandardButton = standard;
    invocation.standardButtonIndex = standard ? index : 0;
    return invocation;
}

GamepadListenerInvocation axisChange(int index) {
    GamepadListenerInvocation invocation;
    invocation.kind = GamepadInvocationKind::event;
    invocation.change = GamepadInputChange{GamepadInputChangeKind::axis, index, 0.3};
    invocation.hasStandardAxis = index <= 5;
    invocation.standardAxisIndex = index <= 5 ? index : 0;
    return invocation;
}

struct GamepadCase {
    const char* name;
    GamepadInputFilter filter;
    GamepadListenerInvocation invocation;
    bool matches;
};

class GamepadFilterTest : public ::testing::TestWithParam<GamepadCase> {};

TEST_P(GamepadFilterTest, Matches) {
    const GamepadCase& c = GetParam();
    EXPECT_EQ(gamepadListenerConstraintsMet({{c.filter}}, c.invocation), c.matches);
}

const GamepadCase gamepadCases[] = {
    {"BothPhasesMatchPress", {0, 0, 3, 3}, buttonChange(3, 1.0, true), true},
    {"BothPhasesMatchRelease", {0, 0, 3, 3}, buttonChange(3, 0.0, true), true},
    {"NoPhaseMatchesNothing", {0, 0, 3, 0}, buttonChange(3, 1.0, true), false},
    {"HalfIsAPress", {0, 0, 3, 1}, buttonChange(3, 0.5, true), true},
    {"BelowHalfIsARelease", {0, 0, 3, 1}, buttonChange(3, 0.49, true), false},
    {"StandardMappingNeedsStandardLayout", {0, 0, 3, 1}, buttonChange(3, 1.0, false), false},
    {"RawMappingTakesRawIndex", {0, 1, 3, 1}, buttonChange(3, 1.0, false), true},
    {"StandardAxisFive", {1, 0, 5, 0}, axisChange(5), true},
    {"StandardAxisSixNever", {1, 0, 6, 0}, axisChange(6), false},
    {"ButtonEntryIgnoresAxes", {0, 0, 5, 3}, axisChange(5), false},
    {"ConnectedOnlyConnects", {2, 0, 0, 0}, GamepadListenerInvocation{}, true},
    {"DisconnectedNotOnConnect", {3, 0, 0, 0}, GamepadListenerInvocation{}, false},
    {"UnknownKindNothing", {4, 0, 0, 0}, GamepadListenerInvocation{}, false},
};
INSTANTIATE_TEST_SUITE_P(Gamepads, GamepadFilterTest, ::testing::ValuesIn(gamepadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Focus-routed groups ----

// Stands in for a focus data: runs its callback lists like the focus
// manager would.
class FakeFocus : public FocusTarget {
public:
    Handle addKeyInput(KeyInput callback) override { return add(keys, std::move(callback)); }
    Handle addTextInput(TextInput callback) override { return add(texts, std::move(callback)); }
    Handle addFocus(Notice callback) override { return add(focuses, std::move(callback)); }
    Handle addBlur(Notice callback) override { return add(blurs, std::move(callback)); }
    Handle addGamepad(Gamepad callback) override { return add(gamepads, std::move(callback)); }
    void remove(Handle handle) override {
        keys.erase(handle);
        texts.erase(handle);
        focuses.erase(handle);
        blurs.erase(handle);
        gamepads.erase(handle);
    }
    TextEditing* textEditing() override { return editing; }

    bool key(int64_t code, int64_t modifiers = 0, bool pressed = true, bool repeat = false) {
        for (auto& [handle, callback] : std::map(keys)) {
            if (callback(code, modifiers, pressed, repeat)) return true;
        }
        return false;
    }
    bool text(const std::string& typed) {
        for (auto& [handle, callback] : std::map(texts)) {
            if (callback(typed)) return true;
        }
        return false;
    }
    void focus() {
        for (auto& [handle, callback] : std::map(focuses)) callback();
    }
    void blur() {
        for (auto& [handle, callback] : std::map(blurs)) callback();
    }
    std::size_t registrations() const {
        return keys.size() + texts.size() + focuses.size() + blurs.size() + gamepads.size();
    }

    std::map<Handle, KeyInput> keys;
    std::map<Handle, TextInput> texts;
    std::map<Handle, Notice> focuses;
    std::map<Handle, Notice> blurs;
    std::map<Handle, Gamepad> gamepads;
    TextEditing* editing = nullptr;

private:
    template <class Map, class Callback>
    Handle add(Map& map, Callback callback) {
        map.emplace(++next_, std::move(callback));
        return next_;
    }
    Handle next_ = 0;
};

class RecordingHost : public FocusListenerHost {
public:
    Strings log;
    int activations = 0;
    std::map<const ListenerGroup*, std::string> names;
    void fire(const ListenerGroup& group, const ListenerInvocation& invocation) override {
        std::string what = "?";
        if (const auto* key = std::get_if<KeyboardListenerInvocation>(&invocation)) {
            what = "key " + std::to_string(key->key);
        } else if (const auto* text = std::get_if<TextInputListenerInvocation>(&invocation)) {
            what = "text " + text->text;
        } else if (const auto* focus = std::get_if<FocusListenerInvocation>(&invocation)) {
            what = focus->focused ? "focus" : "blur";
        } else if (std::holds_alternative<GamepadListenerInvocation>(invocation)) {
            what = "gamepad";
        }
        log.push_back(std::to_string(group.inputs().hasListener(LT::keyboard)) + what);
        ++activations;
    }
    void activate() override { ++activations; }
};

class FocusListenersTest : public ::testing::Test {
protected:
    void add(std::vector<LT> types, KeyboardInputTypes keys = {{}}) {
        std::vector<std::pair<LT, PointerButton>> inputs;
        for (LT type : types) inputs.emplace_back(type, PointerButton::primary);
        listeners.addListener(nullptr, ListenerInputs::plain(inputs), std::move(keys), {{}}, focus);
    }

    RecordingHost host;
    std::shared_ptr<FakeFocus> focus = std::make_shared<FakeFocus>();
    FocusListeners listeners{host};
};

TEST_F(FocusListenersTest, TwoKeyboardListenersBothFireAndLeaveTheKeyUnhandled) {
    add({LT::keyboard});
    add({LT::keyboard, LT::textInput});
    EXPECT_FALSE(focus->key(65));
    EXPECT_FALSE(focus->text("a"));
    EXPECT_EQ(host.log, (Strings{"1key 65", "1key 65", "1text a"}));
}

class FakeEditing : public TextEditing {
public:
    Strings log;
    bool keyInput(int64_t key, int64_t, bool pressed) override {
        log.push_back("key " + std::to_string(key));
        return pressed && key != 0;
    }
    void insertText(const std::string& text) override { log.push_back("insert " + text); }
};

TEST_F(FocusListenersTest, KeysOnATextInputEditInsteadOfFiring) {
    FakeEditing editing;
    focus->editing = &editing;
    add({LT::keyboard, LT::textInput});
    EXPECT_TRUE(focus->key(65));
    EXPECT_FALSE(focus->key(65, 0, false)) << "a release is never handled";
    EXPECT_FALSE(focus->key(0)) << "an unknown key is not handled";
    EXPECT_TRUE(focus->text("b"));
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(editing.log, (Strings{"key 65", "key 65", "key 0", "insert b"}));
    EXPECT_EQ(host.activations, 1) << "inserted text needs a frame";
}

TEST_F(FocusListenersTest, FocusAndBlurQueueUntilTheNextPassInOrder) {
    add({LT::focus, LT::blur});
    focus->focus();
    focus->blur();
    EXPECT_TRUE(host.log.empty()) << "nothing runs in the middle of focus changes";
    EXPECT_TRUE(listeners.hasQueuedFocusEvents());
    EXPECT_EQ(host.activations, 2) << "queueing asks for a frame";
    listeners.processFocusEvents();
    EXPECT_EQ(host.log, (Strings{"0focus", "0blur"}));
    EXPECT_FALSE(listeners.hasQueuedFocusEvents());
}

TEST_F(FocusListenersTest, BlurOnlyListenerRegistersNoFocusCallback) {
    add({LT::blur});
    EXPECT_TRUE(focus->focuses.empty());
    EXPECT_EQ(focus->blurs.size(), 1u);
}

// A focus listener whose action moves focus away from another node.
class MovingFocusHost : public FocusListenerHost {
public:
    RecordingHost& inner;
    FakeFocus& other;
    MovingFocusHost(RecordingHost& host, FakeFocus& moved) : inner(host), other(moved) {}
    void fire(const ListenerGroup& group, const ListenerInvocation& invocation) override {
        inner.fire(group, invocation);
        other.blur();
    }
    void activate() override { inner.activate(); }
};

TEST_F(FocusListenersTest, FocusQueuedDuringAPassWaitsForTheNextOne) {
    auto other = std::make_shared<FakeFocus>();
    MovingFocusHost mover(host, *other);
    FocusListeners moving(mover);
    moving.addListener(nullptr, ListenerInputs::plain({{LT::focus, PointerButton::primary}}), {}, {}, focus);
    moving.addListener(nullptr, ListenerInputs::plain({{LT::blur, PointerButton::primary}}), {}, {}, other);
    focus->focus();
    moving.processFocusEvents();
    EXPECT_EQ(host.log, (Strings{"0focus"}));
    EXPECT_TRUE(moving.hasQueuedFocusEvents());
    moving.processFocusEvents();
    EXPECT_EQ(host.log, (Strings{"0focus", "0blur"}));
}

TEST_F(FocusListenersTest, DisposedListenersDropTheirCallbacksAndQueue) {
    add({LT::keyboard, LT::focus, LT::gamepad});
    ASSERT_EQ(focus->registrations(), 3u);
    focus->focus();
    auto kept = focus->keys;  // as a focus data copying its list mid-call would
    listeners.dispose();
    EXPECT_EQ(focus->registrations(), 0u);
    EXPECT_FALSE(listeners.hasQueuedFocusEvents());
    EXPECT_FALSE(kept.begin()->second(65, 0, true, false));
    listeners.processFocusEvents();
    EXPECT_TRUE(host.log.empty());
}

TEST_F(FocusListenersTest, GamepadFiresOnlyThroughItsFilter) {
    listeners.addListener(nullptr, ListenerInputs::plain({{LT::gamepad, PointerButton::primary}}), {},
                          {{{0, 0, 3, 1}}}, focus);
    for (auto& [handle, callback] : std::map(focus->gamepads)) {
        callback(buttonChange(3, 1.0, true));
        callback(buttonChange(4, 1.0, true));
    }
    EXPECT_EQ(host.log, (Strings{"0gamepad"}));
}

}  // namespace
}  // namespace kavo::model
