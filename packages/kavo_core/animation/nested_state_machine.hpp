#pragma once

#include <memory>
#include <vector>

#include "kavo_core/animation/nested_state_machine_instance.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/nested_state_machine_base.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::model {

class NestedInput;
class StateMachine;
class StateMachineInput;

// Plays a state machine of the nested artboard's source. Its nested inputs
// mirror the machine's inputs, one each, and follow that list; values flow
// both ways between them and the native instance.
class NestedStateMachine : public NestedStateMachineBase {
public:
    NestedStateMachine();
    ~NestedStateMachine() override;

    const std::vector<NestedInput*>& nestedInputs() const { return nestedInputs_; }
    std::vector<NestedInput*> publicNestedInputs() const;
    Notifier& nestedInputsNotifier() { return nestedInputsNotifier_; }

    // The played machine when it is one of this document; none otherwise.
    StateMachine* resolvedStateMachine() const;
    std::vector<StateMachineInput*> stateMachineInputs() const;

    // Brings the nested inputs in line with the machine's inputs, or with
    // `readOnly` only checks. Must run inside a batch of the file.
    bool validateInputs(bool readOnly = false);

    bool internalAddNestedInput(NestedInput& input);
    bool internalRemoveNestedInput(NestedInput& input);

    int getInputId(const core::Id& inputId) const;
    NestedInputValue getInputValue(const core::Id& inputId) const;
    void setInputValue(const core::Id& inputId, const NestedInputValue& value);

    NestedStateMachineInstance* stateMachineInstance() const { return instance_.get(); }
    void setStateMachineInstance(std::unique_ptr<NestedStateMachineInstance> instance);
    bool advance(RuntimeMountedArtboard* mounted, bool newFrame, double seconds);

    // Also maps each runtime input's id to its index, for the nested
    // inputs written after it.
    void writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                core::RuntimeIdConverter& idConverter,
                                const core::ExportScope& scope) const override;

    bool validate() override;
    void onRemoved() override;
    void dispose() override;

protected:
    void animationChanged() override;

private:
    void inputsListChanged();
    void inputValueReported(int index, const NestedInputValue& value);
    void activeChanged();
    void resyncInputs();

    std::vector<NestedInput*> nestedInputs_;
    std::unique_ptr<NestedStateMachineInstance> instance_;
    utilities::Subscription inputsSubscription_;
    utilities::Subscription activeSubscription_;
    Notifier nestedInputsNotifier_;
};

}  // namespace kavo::model
