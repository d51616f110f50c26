#include "kavo_core/viewmodel/view_model_instance.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/store/core_context.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"

namespace kavo::model {

namespace {

// Walks a list that must not change meanwhile.
template <class List, class F>
void walkUnchanged(const List& list, F&& visit) {
    const auto size = list.size();
    const auto* data = list.data();
    for (std::size_t i = 0; i < size; ++i) {
        if (list.size() != size || list.data() != data) throw fractional::ConcurrentModificationError();
        visit(list[i]);
    }
    if (list.size() != size) throw fractional::ConcurrentModificationError();
}

}  // namespace

template <class F>
void ViewModelInstance::forEachNestedInstance(F&& visit) const {
    for (const auto& value : propertyValues_) {
        if (auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(value.get())) {
            if (auto target = nested->referencedInstance()) visit(target);
        } else if (auto* list = dynamic_cast<ViewModelInstanceList*>(value.get())) {
            const auto items = list->listItems().values();
            for (const auto& item : items)
                if (auto target = item->viewModelInstance()) visit(target);
        }
    }
}

void ViewModelInstance::addPropertyValue(ViewModelInstanceValue& value) {
    auto held = std::static_pointer_cast<ViewModelInstanceValue>(value.shared_from_this());
    if (std::find(propertyValues_.begin(), propertyValues_.end(), held) == propertyValues_.end())
        propertyValues_.push_back(held);
    if (value.parent() != this) appendChild(value);
    propertiesChanged_.notifyListeners();
}

bool ViewModelInstance::removePropertyValue(const ViewModelInstanceValue& value) {
    auto it = std::find_if(propertyValues_.begin(), propertyValues_.end(),
                           [&](const auto& held) { return held.get() == &value; });
    if (it == propertyValues_.end()) return false;
    Component* child = it->get();
    propertyValues_.erase(it);
    children().remove(child);
    propertiesChanged_.notifyListeners();
    return true;
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::propertyValueByPropertyId(
    const core::Id& id) const {
    for (const auto& value : propertyValues_)
        if (value->viewModelPropertyId() == id) return value;
    return nullptr;
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::propertyValueByPropertyName(
    const std::string& name) const {
    for (const auto& value : propertyValues_) {
        auto property = value->viewModelProperty();
        if (property != nullptr && property->name() == name) return value;
    }
    return nullptr;
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::propertyValueByPropertySymbol(
    int64_t symbol) const {
    auto owner = viewModel();
    if (owner == nullptr) return nullptr;
    auto property = owner->propertyByPropertySymbol(symbol);
    return property == nullptr ? nullptr : propertyValueByPropertyId(property->id());
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::property(const core::Id& id) const {
    if (auto value = propertyValueByPropertyId(id)) return value;
    throw std::out_of_range("no element");
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::propertyFromPath(
    const std::vector<core::Id>& ids, std::size_t index) const {
    // Iterative, so a path through a loop of instances costs its length only.
    const ViewModelInstance* current = this;
    std::shared_ptr<const ViewModelInstance> hold;
    for (; index < ids.size(); ++index) {
        auto value = current->property(ids[index]);
        if (index + 1 == ids.size()) return value;
        auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(value.get());
        hold = nested == nullptr ? nullptr : nested->referencedInstance();
        if (hold == nullptr) return nullptr;
        current = hold.get();
    }
    return nullptr;
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstance::symbol() const {
    for (const auto& value : propertyValues_)
        if (value->coreType() == 566) return value;
    return nullptr;
}

std::shared_ptr<ViewModelInstance> ViewModelInstance::duplicate(std::optional<std::string> name,
                                                                bool recursive, bool sendsToCoop) {
    InstanceCopies copies;
    return duplicate(std::move(name), recursive, sendsToCoop, copies);
}

std::shared_ptr<ViewModelInstance> ViewModelInstance::duplicate(std::optional<std::string> name,
                                                                bool recursive, bool sendsToCoop,
                                                                InstanceCopies& copies) {
    if (auto made = copies.find(this); made != copies.end()) return made->second;
    auto copy = std::dynamic_pointer_cast<ViewModelInstance>(context().makeCoreInstance(coreType()));
    copy->copy(*this);
    copy->setSendsToCoop(sendsToCoop);
    copy->setName(name.value_or(displayName() + " copy"));
    auto owner = viewModel();
    if (owner != nullptr) copy->setOrder(owner->instances().prevFractionalIndex());
    // Listed before its values are walked, so a loop back here finds the copy.
    copies.emplace(this, copy);
    context().addObject(copy);
    copy->setViewModel(owner);
    walkUnchanged(propertyValues_, [&](const std::shared_ptr<ViewModelInstanceValue>& value) {
        auto valueCopy = value->duplicate(copy->id(), recursive, sendsToCoop, copies);
        copy->addPropertyValue(*valueCopy);
    });
    return copy;
}

void ViewModelInstance::markStatefulRecursive() {
    // Iterative over a work list: each instance is marked and walked once.
    std::vector<std::shared_ptr<ViewModelInstance>> pending{
        std::static_pointer_cast<ViewModelInstance>(shared_from_this())};
    VisitedInstances visited;
    while (!pending.empty()) {
        auto next = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(next.get()).second) continue;
        next->stateful_ = true;
        std::vector<std::shared_ptr<ViewModelInstance>> nested;
        next->forEachNestedInstance([&](const auto& target) { nested.push_back(target); });
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
}

void ViewModelInstance::removeVMITree() {
    // Nested instances first (depth first), each once; then this one.
    std::vector<std::shared_ptr<ViewModelInstance>> order;
    VisitedInstances visited;
    std::function<void(const std::shared_ptr<ViewModelInstance>&)> collect =
        [&](const std::shared_ptr<ViewModelInstance>& at) {
            if (!visited.insert(at.get()).second) return;
            at->forEachNestedInstance([&](const auto& target) { collect(target); });
            order.push_back(at);
        };
    collect(std::static_pointer_cast<ViewModelInstance>(shared_from_this()));
    for (const auto& instance : order)
        if (context().isHolding(*instance)) instance->remove();
}

void ViewModelInstance::replaceViewModelPropertyInstanceId(const core::Id& oldId,
                                                           const core::Id& newId) {
    const auto values = propertyValues_;
    for (const auto& value : values) {
        if (auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(value.get())) {
            if (nested->propertyValue() == oldId) nested->setPropertyValue(newId);
        } else if (auto* list = dynamic_cast<ViewModelInstanceList*>(value.get())) {
            list->replaceViewModelPropertyInstanceId(oldId, newId);
        }
    }
}

void ViewModelInstance::advanced() {
    VisitedInstances visited;
    advanced(visited);
}

void ViewModelInstance::advanced(VisitedInstances& visited) {
    if (!visited.insert(this).second) return;
    walkUnchanged(propertyValues_, [&](const auto& value) { value->advanced(visited); });
}

std::string ViewModelInstance::timelineName() const {
    if (auto* owner = parent()) return owner->name();
    return jsonName();
}

bool ViewModelInstance::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {
    if (propertyKey == namePropertyKey) return false;
    return ViewModelInstanceBase::exports(propertyKey, scope);
}

void ViewModelInstance::writeRuntimeProperties(native::BinaryWriter& writer,
                                               core::PropertyToField& propertyToField,
                                               core::RuntimeIdConverter& idConverter,
                                               const core::ExportScope& scope) const {
    ViewModelInstanceBase::writeRuntimeProperties(writer, propertyToField, idConverter, scope);
    KavoStringType::instance().writeRuntimeProperty(namePropertyKey, writer, jsonName(), propertyToField);
}

void ViewModelInstance::writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const {
    ViewModelInstanceBase::writeBackup(object, scope);
    // Only runtime files take the name last; snapshots keep it as stored.
    if (ViewModelInstanceBase::exports(namePropertyKey, scope))
        detail::writeBackup(object, namePropertyKey, FieldKind::string, core::CoreValue(name()), scope);
}

void ViewModelInstance::onAddedDirty() {
    ViewModelInstanceBase::onAddedDirty();
    viewModel_ = context().resolve<ViewModel>(viewModelId());
}

void ViewModelInstance::onAdded() {
    ViewModelInstanceBase::onAdded();
    auto owner = viewModel();
    if (sendsToCoop_ && owner != nullptr)
        owner->addInstance(std::static_pointer_cast<ViewModelInstance>(shared_from_this()));
}

void ViewModelInstance::onRemoved() {
    const auto values = propertyValues_;
    for (const auto& value : values)
        if (context().isHolding(*value)) value->remove();
    if (auto owner = viewModel()) owner->removeInstance(*this);
    ViewModelInstanceBase::onRemoved();
}

void ViewModelInstance::viewModelIdChanged(const core::Id& from, const core::Id& /*to*/) {
    if (auto previous = context().resolve<ViewModel>(from)) previous->removeInstance(*this);
    viewModel_ = context().resolve<ViewModel>(viewModelId());
    if (auto next = viewModel(); next != nullptr && sendsToCoop_)
        next->addInstance(std::static_pointer_cast<ViewModelInstance>(shared_from_this()));
}

void ViewModelInstance::orderChanged(const fractional::FractionalIndex&,
                                     const fractional::FractionalIndex&) {
    if (auto owner = viewModel()) owner->instanceOrderChanged();
}

}  // namespace kavo::model
