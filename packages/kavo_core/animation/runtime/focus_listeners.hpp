#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/animation/runtime/listener_group.hpp"
#include "kavo_core/animation/runtime/listener_input_filters.hpp"

namespace kavo::model {

class Component;
class StateMachine;

// Key and text editing of the text input a focus data belongs to.
class TextEditing {
public:
    virtual ~TextEditing() = default;
    // Modifier bits as sent by the focus manager; an unknown key code is
    // not handled.
    virtual bool keyInput(int64_t key, int64_t modifiers, bool isPressed) = 0;
    virtual void insertText(const std::string& text) = 0;
};

// What a focus data offers the listener runtime: callback lists the focus
// manager runs while its node has focus. A registration is dropped by the
// handle it returned; dropping an unknown handle does nothing.
class FocusTarget {
public:
    using KeyInput = std::function<bool(int64_t key, int64_t modifiers, bool isPressed, bool isRepeat)>;
    using TextInput = std::function<bool(const std::string& text)>;
    using Notice = std::function<void()>;
    using Gamepad = std::function<void(const GamepadListenerInvocation&)>;
    using Handle = uint64_t;

    virtual ~FocusTarget() = default;
    virtual Handle addKeyInput(KeyInput callback) = 0;
    virtual Handle addTextInput(TextInput callback) = 0;
    virtual Handle addFocus(Notice callback) = 0;
    virtual Handle addBlur(Notice callback) = 0;
    virtual Handle addGamepad(Gamepad callback) = 0;
    virtual void remove(Handle handle) = 0;
    // None unless the focus data belongs to a text input.
    virtual TextEditing* textEditing() { return nullptr; }
};

// What the groups ask of their controller.
class FocusListenerHost {
public:
    virtual ~FocusListenerHost() = default;
    // Performs the group's listener and marks the controller active.
    virtual void fire(const ListenerGroup& group, const ListenerInvocation& invocation) = 0;
    virtual void activate() = 0;
};

// The listeners fed through focus data: keys and text, focus and blur,
// gamepads. Keys, text and gamepads perform at once; focus and blur queue
// until the controller's next event pass. UI thread only.
class FocusListeners {
public:
    explicit FocusListeners(FocusListenerHost& host);
    ~FocusListeners();
    FocusListeners(const FocusListeners&) = delete;
    FocusListeners& operator=(const FocusListeners&) = delete;

    // The groups one listener needs on the focus data of its target.
    void addListener(const StateMachineListener* listener, const ListenerInputs& inputs, KeyboardInputTypes keys,
                     GamepadInputTypes gamepads, const std::shared_ptr<FocusTarget>& focus);
    // Every listener of the machine whose target has focus data (`focusOf`
    // answers none for a target without).
    void build(const StateMachine& machine,
               const std::function<std::shared_ptr<FocusTarget>(Component& target)>& focusOf);

    bool hasQueuedFocusEvents() const { return !queued_.empty(); }
    // Runs the focus and blur listeners queued so far; what they queue in
    // turn waits for the next pass.
    void processFocusEvents();
    // Drops every registration and the queue; callbacks still coming in do
    // nothing.
    void dispose();

    class Group;

private:
    friend class Group;
    struct QueuedFocusEvent {
        std::weak_ptr<Group> group;
        bool focused;
    };

    FocusListenerHost& host_;
    std::vector<std::shared_ptr<Group>> groups_;
    std::vector<QueuedFocusEvent> queued_;
};

}  // namespace kavo::model
