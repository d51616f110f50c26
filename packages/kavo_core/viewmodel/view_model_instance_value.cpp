#include "kavo_core/viewmodel/view_model_instance_value.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"

namespace kavo::model {

std::shared_ptr<ViewModelInstance> ViewModelInstanceValue::instance() const {
    return context().resolve<ViewModelInstance>(viewModelInstanceId());
}

std::shared_ptr<ViewModelProperty> ViewModelInstanceValue::viewModelProperty() const {
    return context().resolve<ViewModelProperty>(viewModelPropertyId());
}

void ViewModelInstanceValue::addDataBindContextDependent(
    const std::shared_ptr<ViewModelValueDependent>& dependent) {
    for (const auto& held : dependents_)
        if (held.lock() == dependent) return;
    dependents_.push_back(dependent);
}

void ViewModelInstanceValue::removeDependent(const ViewModelValueDependent& dependent) {
    std::erase_if(dependents_, [&](const auto& held) {
        auto live = held.lock();
        return live == nullptr || live.get() == &dependent;
    });
}

void ViewModelInstanceValue::addDirt(int64_t dirt) {
    // A dependent may add or remove dependents while told; walk a copy.
    const auto snapshot = dependents_;
    bool expired = false;
    for (const auto& held : snapshot) {
        if (auto dependent = held.lock()) dependent->addDirt(dirt);
        else expired = true;
    }
    if (expired) std::erase_if(dependents_, [](const auto& held) { return held.expired(); });
}

void ViewModelInstanceValue::useInLayer(const ViewModelLayerController& controller) {
    if (!isUsedInLayer(controller)) usedInLayers_.push_back(&controller);
}

bool ViewModelInstanceValue::isUsedInLayer(const ViewModelLayerController& controller) const {
    return std::find(usedInLayers_.begin(), usedInLayers_.end(), &controller) != usedInLayers_.end();
}

void ViewModelInstanceValue::advanced() {
    VisitedInstances visited;
    advanced(visited);
}

void ViewModelInstanceValue::advanced(VisitedInstances& /*visited*/) {
    usedInLayers_.clear();
    hasChanged_ = false;
}

void ViewModelInstanceValue::afterPlaybackChange(bool writeBack, bool marksChanged) {
    addDirt(bindingsDirt);
    if (writeBack) writeBackToBound();
    if (changeCallback) changeCallback();
    if (marksChanged) onValueChanged();
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstanceValue::duplicate(const core::Id& instanceId,
                                                                          bool recursive,
                                                                          bool sendsToCoop) {
    InstanceCopies copies;
    return duplicate(instanceId, recursive, sendsToCoop, copies);
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstanceValue::duplicate(const core::Id& instanceId,
                                                                          bool /*recursive*/,
                                                                          bool sendsToCoop,
                                                                          InstanceCopies& /*copies*/) {
    auto copy = std::dynamic_pointer_cast<ViewModelInstanceValue>(context().makeCoreInstance(coreType()));
    copy->copy(*this);
    copy->setSendsToCoop(sendsToCoop);
    copy->setViewModelInstanceId(instanceId);
    copy->setParentId(instanceId);
    return context().addObject(std::move(copy));
}

bool ViewModelInstanceValue::validate() {
    auto property = viewModelProperty();
    if (property == nullptr || property->viewModel() == nullptr) return false;
    return ViewModelInstanceValueBase::validate();
}

void ViewModelInstanceValue::onAddedDirty() {
    ViewModelInstanceValueBase::onAddedDirty();
    if (auto owner = instance()) owner->addPropertyValue(*this);
}

void ViewModelInstanceValue::onRemoved() {
    if (auto owner = instance()) owner->removePropertyValue(*this);
    ViewModelInstanceValueBase::onRemoved();
}

}  // namespace kavo::model
