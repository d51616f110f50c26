#include "kavo_core/animation/nested_state_machine.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/animation/nested_bool.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/animation/nested_trigger.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/generated/state_machine_bool.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"

namespace kavo::model {

namespace {

// A fresh nested input standing for `input`; none for an unknown kind.
std::shared_ptr<NestedInput> makeNestedInputFor(const StateMachineInput& input) {
    if (const auto* number = dynamic_cast<const StateMachineNumber*>(&input)) {
        auto made = std::make_shared<NestedNumber>();
        made->setNestedValue(number->value());
        return made;
    }
    if (const auto* flag = dynamic_cast<const StateMachineBool*>(&input)) {
        auto made = std::make_shared<NestedBool>();
        made->setNestedValue(flag->value());
        return made;
    }
    if (dynamic_cast<const StateMachineTrigger*>(&input) != nullptr) {
        return std::make_shared<NestedTrigger>();
    }
    return nullptr;
}

}  // namespace

NestedStateMachine::NestedStateMachine() = default;

NestedStateMachine::~NestedStateMachine() {
    if (instance_) instance_->dispose();
}

std::vector<NestedInput*> NestedStateMachine::publicNestedInputs() const {
    std::vector<NestedInput*> result;
    for (NestedInput* input : nestedInputs_) {
        if (input->isPublic()) result.push_back(input);
    }
    return result;
}

StateMachine* NestedStateMachine::resolvedStateMachine() const {
    return dynamic_cast<StateMachine*>(animation());
}

std::vector<StateMachineInput*> NestedStateMachine::stateMachineInputs() const {
    if (auto* machine = resolvedStateMachine()) return machine->stateMachineInputs();
    return {};
}

bool NestedStateMachine::validateInputs(bool readOnly) {
    auto* file = document();
    if (file == nullptr) return true;
    // Imported nested inputs are taken as they come.
    if (isRuntimeImporting()) return true;
    const auto inputs = stateMachineInputs();
    auto standsFor = [&](const StateMachineInput& input) {
        return std::any_of(nestedInputs_.begin(), nestedInputs_.end(),
                           [&](NestedInput* nested) { return nested->inputId() == input.id(); });
    };
    auto order = children().nextFractionalIndex();
    for (StateMachineInput* input : inputs) {
        if (standsFor(*input)) continue;
        if (readOnly) return false;
        auto made = makeNestedInputFor(*input);
        if (!made) continue;
        made->setInputId(input->id());
        made->setChildOrder(order);
        order = fractional::FractionalIndex::between(order, fractional::FractionalIndex::max());
        made->setParentId(id());
        file->addObject(made);
    }
    std::unordered_set<core::Id> kept;
    std::vector<NestedInput*> stale;
    for (NestedInput* nested : nestedInputs_) {
        const bool known = std::any_of(inputs.begin(), inputs.end(), [&](StateMachineInput* input) {
            return input->id() == nested->inputId();
        });
        if (known && kept.insert(nested->inputId()).second) continue;
        if (readOnly) return false;
        stale.push_back(nested);
    }
    for (NestedInput* nested : stale) {
        auto held = nested->shared_from_this();
        file->removeObject(*nested);
    }
    return true;
}

void NestedStateMachine::resyncInputs() {
    auto* file = document();
    if (file == nullptr) return;
    file->batchSync([this] { validateInputs(); });
}

bool NestedStateMachine::internalAddNestedInput(NestedInput& input) {
    if (std::find(nestedInputs_.begin(), nestedInputs_.end(), &input) != nestedInputs_.end()) {
        return false;
    }
    nestedInputs_.push_back(&input);
    nestedInputsNotifier_.debounceNotify();
    return true;
}

bool NestedStateMachine::internalRemoveNestedInput(NestedInput& input) {
    auto found = std::find(nestedInputs_.begin(), nestedInputs_.end(), &input);
    if (found == nestedInputs_.end()) return false;
    nestedInputs_.erase(found);
    nestedInputsNotifier_.debounceNotify();
    return true;
}

int NestedStateMachine::getInputId(const core::Id& inputId) const {
    const auto inputs = stateMachineInputs();
    for (size_t index = 0; index < inputs.size(); ++index) {
        if (inputs[index]->id() == inputId) return static_cast<int>(index);
    }
    return -1;
}

NestedInputValue NestedStateMachine::getInputValue(const core::Id& inputId) const {
    const int index = getInputId(inputId);
    if (index == -1 || !instance_) return {};
    return instance_->inputValue(index);
}

void NestedStateMachine::setInputValue(const core::Id& inputId, const NestedInputValue& value) {
    const int index = getInputId(inputId);
    if (index == -1 || !instance_) return;
    instance_->setInputValue(index, value);
}

void NestedStateMachine::setStateMachineInstance(std::unique_ptr<NestedStateMachineInstance> next) {
    if (next == instance_) return;
    if (instance_) {
        instance_->setInputChanged(nullptr);
        instance_->dispose();
    }
    activeSubscription_.cancel();
    instance_ = std::move(next);
    if (!instance_) return;
    std::weak_ptr<core::Core> weak = weak_from_this();
    activeSubscription_ = instance_->activeNotifier().listen([weak] {
        if (auto self = weak.lock()) static_cast<NestedStateMachine&>(*self).activeChanged();
    });
    instance_->setInputChanged([weak](int index, const NestedInputValue& value) {
        if (auto self = weak.lock()) {
            static_cast<NestedStateMachine&>(*self).inputValueReported(index, value);
        }
    });
    // The new machine starts from the document's values; triggers stay unfired.
    for (NestedInput* input : std::vector<NestedInput*>(nestedInputs_)) {
        if (dynamic_cast<NestedTrigger*>(input) == nullptr) input->updateValue();
    }
}

bool NestedStateMachine::advance(RuntimeMountedArtboard* mounted, bool newFrame, double seconds) {
    if (!instance_) return false;
    instance_->setActive(instance_->advanceAndApply(mounted, newFrame, seconds));
    return instance_->isActive();
}

void NestedStateMachine::activeChanged() {
    if (!instance_ || !instance_->isActive() || nestedArtboard() == nullptr) return;
    if (auto* file = document()) file->markNeedsAdvance();
}

void NestedStateMachine::inputValueReported(int index, const NestedInputValue& value) {
    const auto inputs = stateMachineInputs();
    if (index < 0 || static_cast<size_t>(index) >= inputs.size()) return;
    NestedArtboard* nested = nestedArtboard();
    Artboard* host = nested != nullptr ? nested->artboard() : nullptr;
    // Outside a playing host machine the document keeps its values.
    if (host == nullptr || !host->hasStateMachineController()) return;
    const core::Id& inputId = inputs[static_cast<size_t>(index)]->id();
    auto found = std::find_if(nestedInputs_.begin(), nestedInputs_.end(),
                              [&](NestedInput* input) { return input->inputId() == inputId; });
    if (found == nestedInputs_.end()) return;
    if (auto* flag = dynamic_cast<NestedBool*>(*found)) {
        if (const bool* reported = std::get_if<bool>(&value)) flag->setNestedValue(*reported);
    } else if (auto* number = dynamic_cast<NestedNumber*>(*found)) {
        if (const double* reported = std::get_if<double>(&value)) number->setNestedValue(*reported);
    } else if (auto* trigger = dynamic_cast<NestedTrigger*>(*found)) {
        trigger->fired().notify();
    }
}

void NestedStateMachine::animationChanged() {
    inputsSubscription_.cancel();
    auto* machine = resolvedStateMachine();
    if (machine == nullptr) return;
    std::weak_ptr<core::Core> weak = weak_from_this();
    inputsSubscription_ = machine->inputsNotifier().listen([weak] {
        if (auto self = weak.lock()) static_cast<NestedStateMachine&>(*self).inputsListChanged();
    });
}

void NestedStateMachine::inputsListChanged() {
    auto* file = document();
    // Replayed and received changes carry the nested inputs' own changes.
    if (file == nullptr || !file->isHolding(*this) || isApplyingJournalEntry()) return;
    resyncInputs();
}

bool NestedStateMachine::validate() {
    if (!NestedStateMachineBase::validate()) return false;
    // Inputs changed by someone else while this was made: bring the nested
    // inputs back in step instead of dropping the machine and what keys them.
    if (!validateInputs(true)) resyncInputs();
    return true;
}

void NestedStateMachine::writeRuntimeProperties(native::BinaryWriter& writer,
                                                core::PropertyToField& propertyToField,
                                                core::RuntimeIdConverter& idConverter,
                                                const core::ExportScope& scope) const {
    NestedStateMachineBase::writeRuntimeProperties(writer, propertyToField, idConverter, scope);
    const auto inputs = stateMachineInputs();
    for (size_t index = 0; index < inputs.size(); ++index) {
        idConverter.add(inputs[index]->id(), static_cast<int64_t>(index));
    }
}

void NestedStateMachine::onRemoved() {
    // Each removal changes the list.
    const auto inputs = nestedInputs_;
    if (auto* context = nullableContext()) {
        for (NestedInput* input : inputs) {
            auto held = input->shared_from_this();
            context->removeObject(*input);
        }
    }
    setStateMachineInstance(nullptr);
    inputsSubscription_.cancel();
    NestedStateMachineBase::onRemoved();
}

void NestedStateMachine::dispose() {
    setStateMachineInstance(nullptr);
    inputsSubscription_.cancel();
    nestedInputsNotifier_.dispose();
    NestedStateMachineBase::dispose();
}

}  // namespace kavo::model
