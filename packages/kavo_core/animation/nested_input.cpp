#include "kavo_core/animation/nested_input.hpp"

#include "kavo_core/animation/nested_bool.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/animation/nested_state_machine.hpp"
#include "kavo_core/animation/nested_trigger.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/animation/state_machine_component.hpp"
#include "kavo_core/generated/state_machine_input.hpp"

namespace kavo::model {

NestedInput::NestedInput() = default;

NestedInput::~NestedInput() = default;

void NestedInput::setInput(StateMachineInput* input) {
    if (input == this->input()) return;
    input_ = weakDocumentRef(input);
    setInputId(input != nullptr ? input->id() : core::Id());
}

NestedStateMachine* NestedInput::nestedStateMachine() const {
    return dynamic_cast<NestedStateMachine*>(parent());
}

NestedArtboard* NestedInput::nestedArtboard() const {
    auto* machine = nestedStateMachine();
    return machine != nullptr ? dynamic_cast<NestedArtboard*>(machine->parent()) : nullptr;
}

bool NestedInput::isPublic() const {
    auto* resolved = input();
    return resolved != nullptr && resolved->publicValue();
}

std::string NestedInput::timelinePropertyName(core::PropertyKey /*key*/) const {
    if (auto* resolved = input()) return resolved->name();
    return "Nested Input";
}

void NestedInput::inputIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* file = document();
    std::shared_ptr<StateMachineInput> found;
    if (file != nullptr && to != core::Id()) found = file->resolve<StateMachineInput>(to);
    input_ = found;
}

void NestedInput::onAddedDirty() {
    NestedInputBase::onAddedDirty();
    inputIdChanged(core::Id(), inputId());
    if (auto* machine = nestedStateMachine()) machine->internalAddNestedInput(*this);
}

bool NestedInput::validate() {
    return NestedInputBase::validate() && nestedStateMachine() != nullptr;
}

void NestedInput::onRemoved() {
    NestedInputBase::onRemoved();
    if (auto* machine = nestedStateMachine()) machine->internalRemoveNestedInput(*this);
}

void NestedInput::repushIfStale(const NestedInputValue& value) {
    auto* machine = nestedStateMachine();
    if (machine == nullptr) return;
    const auto held = machine->getInputValue(inputId());
    if (!std::holds_alternative<std::monostate>(held) && held != value) updateValue();
}

void NestedBool::setNestedValue(bool value) {
    NestedBoolBase::setNestedValue(value);
    repushIfStale(value);
}

void NestedBool::nestedValueCore(bool value) {
    NestedBoolBase::nestedValueCore(value);
    repushIfStale(value);
}

void NestedBool::nestedValueChanged(bool /*from*/, bool /*to*/) { updateValue(); }

void NestedBool::updateValue() {
    if (auto* machine = nestedStateMachine()) machine->setInputValue(inputId(), nestedValue());
}

void NestedNumber::setNestedValue(double value) {
    NestedNumberBase::setNestedValue(value);
    repushIfStale(value);
}

void NestedNumber::nestedValueCore(double value) {
    NestedNumberBase::nestedValueCore(value);
    repushIfStale(value);
}

void NestedNumber::nestedValueChanged(double /*from*/, double /*to*/) { updateValue(); }

void NestedNumber::updateValue() {
    if (auto* machine = nestedStateMachine()) machine->setInputValue(inputId(), nestedValue());
}

void NestedTrigger::fire(const CallbackData& /*data*/) {
    fired_.notify();
    // Outside a file there is no key state to show and no machine to reach.
    if (nullableContext() == nullptr) return;
    setFireKeyState(KeyState::keyframe);
    updateValue();
}

void NestedTrigger::updateValue() {
    if (auto* machine = nestedStateMachine()) machine->setInputValue(inputId(), true);
}

}  // namespace kavo::model
