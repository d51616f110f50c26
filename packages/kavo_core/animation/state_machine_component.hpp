#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/store/core_context.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/state_machine_component_base.hpp"

namespace kavo::model {

class StateMachine;
class StateMachineComponent;
class StateMachineComponentFolder;

// Components of a machine (or a folder) in their `machineOrder`; the list
// holds them by address and owns none.
class StateMachineComponents : public fractional::FractionallyIndexedList<StateMachineComponent*> {
public:
    fractional::FractionalIndex orderOf(StateMachineComponent* const& item) const override;
    void setOrderOf(StateMachineComponent*& item, const fractional::FractionalIndex& index) override;
};

// The lists of a machine a component kind can belong to.
enum class MachineList { inputs, layers, listeners, none };

// The order of a listener type when the controller offers it a pointer
// event.
enum class ListenerType : int64_t {
    enter, exit, down, up, move, event, click, componentProvided, textInput, dragStart,
    dragEnd, viewModel, drag, focus, blur, keyboard, semanticAction, gamepad
};
inline constexpr int64_t listenerTypeCount = 18;
inline constexpr int listenerUnknownPriority = 100;
// Stored type indices come from files and peers: one outside the known
// types indexes nothing, ranks last and acts on no event.
bool isKnownListenerType(int64_t listenerTypeValue);
int listenerTypePriority(int64_t listenerTypeValue);

// Base of everything a state machine lists: layers, inputs, listeners,
// nested components and their folders. Joins the machine of `machineId`
// when added and leaves it when removed. UI thread only.
class StateMachineComponent : public StateMachineComponentBase, public DocumentHooks {
public:
    // Held weakly: a machine or folder gone from memory reads as none.
    StateMachine* stateMachine() const { return stateMachine_.lock().get(); }
    void setStateMachine(StateMachine* machine);
    StateMachineComponentFolder* folder() const { return folder_.lock().get(); }
    void setFolder(StateMachineComponentFolder* folder);
    // Which list of a machine holds components of this kind.
    virtual MachineList machineList() const;

    void onAddedDirty() override;
    // Both queue a sort of the machine's list, which tells its listeners.
    void onAdded() override;
    void onRemoved() override;

protected:
    void machineOrderChanged(const fractional::FractionalIndex& from,
                             const fractional::FractionalIndex& to) override;
    void folderIdChanged(const core::Id& from, const core::Id& to) override;
    void folderChanged(StateMachineComponentFolder* from, StateMachineComponentFolder* to);

private:
    friend class StateMachine;
    friend class StateMachineComponentFolder;
    std::weak_ptr<StateMachine> stateMachine_;
    std::weak_ptr<StateMachineComponentFolder> folder_;
};

// A weak reference to a document object, none for null.
template <class T>
std::weak_ptr<T> weakDocumentRef(T* object) {
    if (object == nullptr) return {};
    return std::static_pointer_cast<T>(object->shared_from_this());
}

// Gives the list's items without an order fresh ones after the largest.
// Outside a batch the repair is captured at once without an undo step, so
// collaborators get it; replayed and received changes carry their own
// orders and are left alone.
template <class List>
void repairListOrders(core::Core& owner, List& list) {
    auto* context = owner.nullableContext();
    if (context == nullptr || context->isApplyingJournalEntry() || list.validateFractional()) {
        return;
    }
    if (context->isBatching() || context->isCompletingChanges()) return;
    core::CaptureOptions options;
    options.recordToJournal = false;
    context->captureJournalEntry(options);
}

// Queues `step` on the file's next cleaning pass through `slot`, made on
// first use, so requests before the pass run it once; the step runs only
// while `object` is still held by its file.
void queueCleanStep(core::Core& object, std::shared_ptr<const std::function<void()>>& slot,
                    std::function<void(core::Core&)> step);

}  // namespace kavo::model
