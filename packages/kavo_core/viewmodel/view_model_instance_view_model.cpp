#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"

namespace kavo::model {

std::shared_ptr<ViewModelInstance> ViewModelInstanceViewModel::referencedInstance() const {
    return context().resolve<ViewModelInstance>(propertyValue());
}

void ViewModelInstanceViewModel::setPlaybackInstance(const std::shared_ptr<ViewModelInstance>& instance) {
    if (playbackInstance_.lock() == instance) return;
    playbackInstance_ = instance;
    playbackInstanceNotifier_.notifyListeners();
}

void ViewModelInstanceViewModel::updateViewModel(const std::shared_ptr<ViewModelInstance>& instance) {
    setPlaybackInstance(instance);
    if (changeCallback) changeCallback();
}

void ViewModelInstanceViewModel::advanced(VisitedInstances& visited) {
    auto current = playbackInstance();
    if (current == nullptr) current = referencedInstance();
    if (current == nullptr || current->id() == viewModelInstanceId()) return;
    current->advanced(visited);
}

std::shared_ptr<ViewModelInstanceValue> ViewModelInstanceViewModel::duplicate(
    const core::Id& instanceId, bool recursive, bool sendsToCoop, InstanceCopies& copies) {
    auto copy = std::static_pointer_cast<ViewModelInstanceViewModel>(
        ViewModelInstanceValue::duplicate(instanceId, recursive, sendsToCoop, copies));
    if (!recursive) return copy;
    if (auto target = referencedInstance()) {
        auto targetCopy = target->duplicate(std::nullopt, recursive, sendsToCoop, copies);
        copy->setPropertyValue(targetCopy->id());
    }
    return copy;
}

}  // namespace kavo::model
