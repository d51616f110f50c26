#include "kavo_core/viewmodel/data_enum.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/bindable_property_enum.hpp"
#include "kavo_core/generated/custom_property_enum.hpp"
#include "kavo_core/generated/transition_value_enum_comparator.hpp"
#include "kavo_core/viewmodel/data_enum_custom.hpp"
#include "kavo_core/viewmodel/data_enum_value.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"

namespace kavo::model {

// ---- Enums ----

fractional::FractionalIndex DataEnumValues::orderOf(const EnumValueRef& value) const {
    return value->order();
}

void DataEnumValues::setOrderOf(EnumValueRef& value, const fractional::FractionalIndex& index) {
    value->setOrder(index);
}

bool DataEnum::listsValue(const DataEnumValue& value) const {
    return std::any_of(enumValues_.begin(), enumValues_.end(),
                       [&](const auto& held) { return held.get() == &value; });
}

void DataEnum::addValue(const EnumValueRef& value) {
    if (listsValue(*value)) return;
    enumValues_.add(value);
    enumValues_.sortFractional();
}

EnumValueRef DataEnum::enumValueByName(const std::string& text) const {
    for (const auto& value : enumValues_)
        if (value->key() == text || value->value() == text) return value;
    return nullptr;
}

void DataEnum::orderChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    changedNotifier_.notifyListeners();
}

void DataEnumCustom::addValue(const EnumValueRef& value) {
    if (listsValue(*value)) return;
    DataEnum::addValue(value);
    valuesNotifier_.notifyListeners();
}

void DataEnumCustom::removeValue(const DataEnumValue& value) {
    auto it = std::find_if(enumValues_.begin(), enumValues_.end(),
                           [&](const auto& held) { return held.get() == &value; });
    if (it != enumValues_.end()) enumValues_.values().erase(it);
    valuesNotifier_.notifyListeners();
}

EnumValueRef DataEnumCustom::createEnumValue(const std::string& text) {
    auto value = std::make_shared<DataEnumValue>();
    context().batchSyncAndCapture([&] {
        value->setKey(text);
        value->setValue(text);
        value->setEnumId(id());
        value->setOrder(enumValues_.prevFractionalIndex());
        context().addObject(value);
        addValue(value);
    });
    return value;
}

void DataEnumCustom::nameChanged(const std::string&, const std::string&) {
    nameNotifier_.notifyListeners();
    changedNotifier().notifyListeners();
}

void DataEnumCustom::onRemoved() {
    const auto values = enumValues_.values();
    for (const auto& value : values)
        if (context().isHolding(*value)) value->remove();
    DataEnumCustomBase::onRemoved();
}

// ---- Values ----

namespace {

// Received changes, syncs, loads and applied change sets: the sender clears
// its own references and sends those changes.
bool isApplyingOutsideChanges(const core::CoreContext& context) {
    if (!context.isRecording() || context.isApplyingLocalChangeSet()) return true;
    const auto* file = dynamic_cast<const KavoFile*>(&context);
    return file != nullptr && (file->isIncrementalSync() || file->isLoading());
}

// Sets the stored enum value of every `T` holding `id` to the zero id,
// journaled; bound and animated values are left alone.
template <class T, class Get, class Set>
void clearEnumReferences(const core::CoreContext& context, const core::Id& id, Get stored, Set clear) {
    std::vector<std::shared_ptr<T>> holders;
    for (const auto& holder : context.objectsOfType<T>())
        if (stored(*holder) == id) holders.push_back(holder);
    for (const auto& holder : holders) clear(*holder);
}

}  // namespace

std::shared_ptr<DataEnum> DataEnumValue::enumProperty() const {
    return context().resolve<DataEnum>(enumId());
}

void DataEnumValue::onAddedDirty() {
    auto owner = enumProperty();
    if (owner == nullptr) return;
    owner->addValue(std::static_pointer_cast<DataEnumValue>(shared_from_this()));
}

void DataEnumValue::clearReferences() const {
    auto& ctx = context();
    if (isApplyingOutsideChanges(ctx)) return;
    const auto storedValue = [](const auto& holder) { return holder.propertyValueCore(); };
    const auto clearValue = [](auto& holder) { holder.propertyValueCore(core::Id()); };
    clearEnumReferences<TransitionValueEnumComparator>(
        ctx, id(), [](const auto& holder) { return holder.value(); },
        [](auto& holder) { holder.setValue(core::Id()); });
    clearEnumReferences<BindablePropertyEnum>(ctx, id(), storedValue, clearValue);
    clearEnumReferences<ViewModelInstanceEnum>(ctx, id(), storedValue, clearValue);
    clearEnumReferences<CustomPropertyEnum>(ctx, id(), storedValue, clearValue);
}

void DataEnumValue::onRemoved() {
    if (auto* custom = dynamic_cast<DataEnumCustom*>(enumProperty().get())) custom->removeValue(*this);
    clearReferences();
    DataEnumValueBase::onRemoved();
}

void DataEnumValue::notifyEnumChanged() const {
    if (auto owner = enumProperty()) owner->changedNotifier().notifyListeners();
}

void DataEnumValue::keyChanged(const std::string&, const std::string&) { notifyEnumChanged(); }

void DataEnumValue::orderChanged(const fractional::FractionalIndex&, const fractional::FractionalIndex&) {
    notifyEnumChanged();
}

}  // namespace kavo::model
