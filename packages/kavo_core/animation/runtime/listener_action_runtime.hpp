#pragma once

#include <cstdint>

#include "kavo_core/animation/runtime/pointer_input.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {

class BindableProperty;
class ListenerAction;
class StateMachineController;
class StateMachineListener;

// What listener actions reach beyond the controller: the artboard's focus
// manager, and the actions whose runtime lives elsewhere (view-model
// changes, scripts). Each default does nothing, as an artboard without a
// focus manager would.
class ListenerActionServices {
public:
    virtual ~ListenerActionServices() = default;
    virtual void clearFocus() {}
    // The stored traversal kind, passed on uninterpreted.
    virtual void traverseFocus(int64_t /*kind*/) {}
    // Asks a focus data to take focus.
    virtual void requestFocus(core::Core& /*focusData*/) {}
    // The controller's own copy of a view-model change's bindable property;
    // none when it made none, and the action then does nothing.
    virtual BindableProperty* bindablePropertyInstance(BindableProperty& /*property*/) { return nullptr; }
    // Pushes the copy's value into the view model through its bindings.
    virtual void pushBindableProperty(BindableProperty& /*instance*/, StateMachineController& /*controller*/) {}
    // An action of a kind not performed here.
    virtual void performOther(ListenerAction& /*action*/, StateMachineController& /*controller*/,
                              const ListenerInvocation& /*invocation*/) {}
};

// Performs one action for a firing, a state's entry or exit. An action
// lacking what it needs (no document, target, input or event) does nothing.
void performListenerAction(ListenerAction& action, StateMachineController& controller,
                           const ListenerInvocation& invocation, ListenerActionServices& services);

// Performs the listener's actions in order. Changing the action list while
// they run throws, and the remaining actions do not run.
void performListenerChanges(const StateMachineListener& listener, StateMachineController& controller,
                            const ListenerInvocation& invocation, ListenerActionServices& services);

}  // namespace kavo::model
