#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kavo_core/animation/state_machine_component.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/state_machine_listener_base.hpp"

namespace kavo::model {

class ListenerAction;

// A listener's actions in their `order`; the list owns none.
using ListenerActions = LayerComponentListenerActions;

// Makes a machine react to input on a target: owns the actions performed,
// in order, each time it fires, and removes them with it. UI thread only.
class StateMachineListener : public StateMachineListenerBase {
public:
    const ListenerActions& actions() const { return actions_; }
    // Fires after the action list was sorted.
    Notifier& actionsNotifier() { return actionsNotifier_; }

    // Called by actions as they join and leave; each is listed once.
    void internalAddAction(ListenerAction& action);
    void internalRemoveAction(ListenerAction& action);
    // Sorts at once while the file runs a batch, else in the next pass.
    void markActionOrderDirty();

    // The inspector's check of a listener fed through its target's focus
    // data (focus, blur, keys, text, gamepads): none, or the key of the
    // message to show.
    std::optional<std::string> validateListener() const;

    MachineList machineList() const override { return MachineList::listeners; }
    void onRemoved() override;

private:
    void sortActions();

    ListenerActions actions_;
    std::shared_ptr<const std::function<void()>> sortActionsSlot_;
    Notifier actionsNotifier_;
};

}  // namespace kavo::model
