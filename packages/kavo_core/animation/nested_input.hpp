#pragma once

#include <memory>
#include <string>

#include "kavo_core/animation/nested_state_machine_instance.hpp"
#include "kavo_core/generated/nested_input_base.hpp"

namespace kavo::model {

class NestedArtboard;
class NestedStateMachine;
class StateMachineInput;

// Stands in the host document for one input of a nested state machine.
class NestedInput : public NestedInputBase {
public:
    NestedInput();
    ~NestedInput() override;

    StateMachineInput* input() const { return input_.lock().get(); }
    void setInput(StateMachineInput* input);
    NestedStateMachine* nestedStateMachine() const;
    NestedArtboard* nestedArtboard() const;
    bool isPublic() const;
    std::string timelinePropertyName(core::PropertyKey key) const;

    // Pushes the effective value into the running nested state machine.
    virtual void updateValue() = 0;

    void onAddedDirty() override;
    bool validate() override;
    void onRemoved() override;

protected:
    void inputIdChanged(const core::Id& from, const core::Id& to) override;
    // After a stored set: pushes again when the native value differs.
    void repushIfStale(const NestedInputValue& value);

private:
    std::weak_ptr<StateMachineInput> input_;
};

}  // namespace kavo::model
