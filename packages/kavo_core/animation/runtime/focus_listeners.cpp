#include "kavo_core/animation/runtime/focus_listeners.hpp"

#include <utility>

#include "core/store/core_context.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/component/node.hpp"

namespace kavo::model {

// One listener on one focus data: registers the callbacks its types need
// and forgets its owner when disposed.
class FocusListeners::Group : public ListenerGroup, public std::enable_shared_from_this<Group> {
public:
    Group(FocusListeners& owner, const StateMachineListener* listener, const ListenerInputs& inputs,
          KeyboardInputTypes keys, GamepadInputTypes gamepads, std::shared_ptr<FocusTarget> focus)
        : ListenerGroup(listener, inputs),
          owner_(&owner),
          keys_(std::move(keys)),
          gamepads_(std::move(gamepads)),
          focus_(std::move(focus)) {}

    void attach() {
        std::weak_ptr<Group> weak = weak_from_this();
        if (inputs().hasListener(ListenerType::keyboard)) {
            handles_.push_back(focus_->addKeyInput([weak](int64_t key, int64_t modifiers, bool pressed, bool repeat) {
                auto self = weak.lock();
                return self && self->keyInput(key, modifiers, pressed, repeat);
            }));
        }
        if (inputs().hasListener(ListenerType::textInput)) {
            handles_.push_back(focus_->addTextInput([weak](const std::string& text) {
                auto self = weak.lock();
                return self && self->textInput(text);
            }));
        }
        if (inputs().hasListener(ListenerType::focus)) {
            handles_.push_back(focus_->addFocus([weak] {
                if (auto self = weak.lock()) self->queue(true);
            }));
        }
        if (inputs().hasListener(ListenerType::blur)) {
            handles_.push_back(focus_->addBlur([weak] {
                if (auto self = weak.lock()) self->queue(false);
            }));
        }
        if (inputs().hasListener(ListenerType::gamepad)) {
            handles_.push_back(focus_->addGamepad([weak](const GamepadListenerInvocation& invocation) {
                if (auto self = weak.lock()) self->gamepad(invocation);
            }));
        }
    }

    void dispose() {
        for (FocusTarget::Handle handle : std::exchange(handles_, {})) focus_->remove(handle);
        owner_ = nullptr;
    }

    void performFocus(bool focused) {
        if (owner_ == nullptr) return;
        if (!inputs().hasListener(focused ? ListenerType::focus : ListenerType::blur)) return;
        owner_->host_.fire(*this, FocusListenerInvocation{focused});
    }

private:
    bool keyInput(int64_t key, int64_t modifiers, bool pressed, bool repeat) {
        if (owner_ == nullptr) return false;
        // Keys on a text input edit its text; the listener does not fire.
        if (TextEditing* editing = focus_->textEditing()) return editing->keyInput(key, modifiers, pressed);
        if (!keyboardListenerConstraintsMet(keys_, key, modifiers, pressed, repeat)) return false;
        owner_->host_.fire(*this, KeyboardListenerInvocation{key, modifiers, pressed, repeat});
        // Not handled, so later callbacks of the focus data still see it.
        return false;
    }

    bool textInput(const std::string& text) {
        if (owner_ == nullptr) return false;
        if (TextEditing* editing = focus_->textEditing()) {
            editing->insertText(text);
            owner_->host_.activate();
            return true;
        }
        owner_->host_.fire(*this, TextInputListenerInvocation{text});
        return false;
    }

    void queue(bool focused) {
        if (owner_ == nullptr) return;
        owner_->queued_.push_back({weak_from_this(), focused});
        owner_->host_.activate();
    }

    void gamepad(const GamepadListenerInvocation& invocation) {
        if (owner_ == nullptr || !gamepadListenerConstraintsMet(gamepads_, invocation)) return;
        owner_->host_.fire(*this, invocation);
    }

    FocusListeners* owner_;
    KeyboardInputTypes keys_;
    GamepadInputTypes gamepads_;
    std::shared_ptr<FocusTarget> focus_;
    std::vector<FocusTarget::Handle> handles_;
};

FocusListeners::FocusListeners(FocusListenerHost& host) : host_(host) {}

FocusListeners::~FocusListeners() { dispose(); }

void FocusListeners::addListener(const StateMachineListener* listener, const ListenerInputs& inputs,
                                 KeyboardInputTypes keys, GamepadInputTypes gamepads,
                                 const std::shared_ptr<FocusTarget>& focus) {
    if (!focus) return;
    auto group = std::make_shared<Group>(*this, listener, inputs, std::move(keys), std::move(gamepads), focus);
    group->attach();
    groups_.push_back(std::move(group));
}

void FocusListeners::build(const StateMachine& machine,
                           const std::function<std::shared_ptr<FocusTarget>(Component& target)>& focusOf) {
    for (StateMachineComponent* component : machine.listeners().values()) {
        auto* listener = dynamic_cast<StateMachineListener*>(component);
        core::CoreContext* context = listener != nullptr ? listener->nullableContext() : nullptr;
        if (context == nullptr) continue;
        ListenerInputs inputs = ListenerInputs::of(*listener);
        if (!inputs.hasListenerOfKind(isFocusRoutedListenerType)) continue;
        auto target = context->resolve<Node>(listener->targetId());
        if (!target) continue;
        addListener(listener, inputs, keyboardInputTypesOf(*listener), gamepadInputTypesOf(*listener),
                    focusOf(*target));
    }
}

void FocusListeners::processFocusEvents() {
    if (queued_.empty()) return;
    const auto events = std::exchange(queued_, {});
    for (const QueuedFocusEvent& event : events) {
        if (auto group = event.group.lock()) group->performFocus(event.focused);
    }
}

void FocusListeners::dispose() {
    for (const auto& group : groups_) group->dispose();
    queued_.clear();
}

}  // namespace kavo::model
