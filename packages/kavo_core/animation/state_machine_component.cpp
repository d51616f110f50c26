#include "kavo_core/animation/state_machine_component.hpp"

#include <string>

#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/animation/state_machine_component_folder.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/state_machine_component_nested_artboard.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/generated/state_machine_input_folder.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/state_machine_listener_folder.hpp"
#include "kavo_core/generated/state_machine_nested_input.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& stateMachineComponentLog() {
    static const auto& log = utilities::Logger::get("state_machine_component");
    return log;
}

}  // namespace

// ---- Listener types ----

bool isKnownListenerType(int64_t listenerTypeValue) {
    return listenerTypeValue >= 0 && listenerTypeValue < listenerTypeCount;
}

int listenerTypePriority(int64_t listenerTypeValue) {
    if (!isKnownListenerType(listenerTypeValue)) return listenerUnknownPriority;
    switch (static_cast<ListenerType>(listenerTypeValue)) {
        case ListenerType::enter: return 0;
        case ListenerType::move: return 1;
        case ListenerType::down: return 2;
        case ListenerType::dragStart: return 3;
        case ListenerType::drag: return 4;
        case ListenerType::dragEnd: return 5;
        case ListenerType::up: return 6;
        case ListenerType::click: return 7;
        case ListenerType::exit: return 8;
        default: return listenerUnknownPriority;
    }
}

// ---- Lists ----

fractional::FractionalIndex StateMachineComponents::orderOf(StateMachineComponent* const& item) const {
    return item->machineOrder();
}

void StateMachineComponents::setOrderOf(StateMachineComponent*& item,
                                        const fractional::FractionalIndex& index) {
    item->setMachineOrder(index);
}

void queueCleanStep(core::Core& object, std::shared_ptr<const std::function<void()>>& slot,
                    std::function<void(core::Core&)> step) {
    auto* file = dynamic_cast<KavoFile*>(object.nullableContext());
    if (file == nullptr) return;
    if (slot == nullptr) {
        std::weak_ptr<core::Core> weak = object.weak_from_this();
        slot = std::make_shared<const std::function<void()>>([weak, step = std::move(step)] {
            auto self = weak.lock();
            // Removed (or never added) since it was queued: nothing to sort.
            if (self == nullptr || self->nullableContext() == nullptr ||
                !self->context().isHolding(*self)) {
                return;
            }
            step(*self);
        });
    }
    file->dirty(slot);
}

// ---- Components ----

MachineList StateMachineComponent::machineList() const {
    if (dynamic_cast<const StateMachineLayer*>(this) != nullptr) return MachineList::layers;
    if (dynamic_cast<const StateMachineListener*>(this) != nullptr ||
        dynamic_cast<const StateMachineListenerFolder*>(this) != nullptr) {
        return MachineList::listeners;
    }
    if (dynamic_cast<const StateMachineInput*>(this) != nullptr ||
        dynamic_cast<const StateMachineInputFolder*>(this) != nullptr ||
        dynamic_cast<const StateMachineNestedInput*>(this) != nullptr ||
        dynamic_cast<const StateMachineComponentNestedArtboard*>(this) != nullptr) {
        return MachineList::inputs;
    }
    return MachineList::none;
}

void StateMachineComponent::setStateMachine(StateMachine* machine) {
    StateMachine* old = stateMachine();
    if (old == machine) return;
    if (old != nullptr) {
        if (auto* list = old->list(machineList())) list->remove(this);
    }
    stateMachine_ = weakDocumentRef(machine);
    // Replayed and received changes bring the id as it was.
    auto* context = nullableContext();
    if (context == nullptr || !context->isApplyingJournalEntry()) {
        setMachineId(machine == nullptr ? core::Id::zero : machine->id());
    }
    if (machine != nullptr) {
        if (auto* list = machine->list(machineList())) list->add(this);
    }
}

void StateMachineComponent::setFolder(StateMachineComponentFolder* folder) {
    StateMachineComponentFolder* old = this->folder();
    if (old == folder) return;
    folder_ = weakDocumentRef(folder);
    setFolderId(folder == nullptr ? core::Id::zero : folder->id());
    folderChanged(old, folder);
}

void StateMachineComponent::folderChanged(StateMachineComponentFolder* from,
                                          StateMachineComponentFolder* to) {
    if (from != nullptr) {
        from->children().remove(this);
        from->children().sortFractional();
    }
    if (to != nullptr) {
        to->children().add(this);
        to->children().sortFractional();
    }
}

void StateMachineComponent::folderIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    if (context == nullptr) return;
    setFolder(context->resolve<StateMachineComponentFolder>(to).get());
}

void StateMachineComponent::machineOrderChanged(const fractional::FractionalIndex& /*from*/,
                                                const fractional::FractionalIndex& /*to*/) {
    StateMachine* machine = stateMachine();
    if (machine == nullptr) return;
    if (auto* list = machine->list(machineList())) machine->sortComponents(*list);
}

void StateMachineComponent::onAddedDirty() {
    auto& context = this->context();
    setFolder(context.resolve<StateMachineComponentFolder>(folderId()).get());
    auto machine = context.resolve<StateMachine>(machineId());
    if (machine == nullptr) {
        stateMachineComponentLog().fine("Failed to resolve state machine with id " +
                                        machineId().toString() + " for layer " + id().toString());
        return;
    }
    setStateMachine(machine.get());
    if (!machineOrder().isValid()) {
        if (auto* list = machine->list(machineList())) {
            setMachineOrder(list->nextFractionalIndex());
        }
    }
}

void StateMachineComponent::onAdded() {
    if (StateMachine* machine = stateMachine()) machine->listChanged(machineList());
}

void StateMachineComponent::onRemoved() {
    StateMachineComponentBase::onRemoved();
    if (StateMachine* machine = stateMachine()) machine->listChanged(machineList());
    if (StateMachineComponentFolder* old = folder()) {
        old->children().remove(this);
        old->children().sortFractional();
    }
    setStateMachine(nullptr);
}

void StateMachineComponentFolder::onRemoved() {
    // Its children stay in the document; they only lose the folder.
    for (StateMachineComponent* child : children_) child->folder_.reset();
    children_.removeAll();
    StateMachineComponentFolderBase::onRemoved();
}

}  // namespace kavo::model
