#include "kavo_core/data_bind/data_context.hpp"

#include <string>

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"

namespace kavo::model {

namespace {

ViewModelInstance* linkInstance(const DataContext& link) {
    return dynamic_cast<ViewModelInstance*>(link.viewModelInstance().get());
}

// The instance a nested value stands for: its playback instance, else the one
// its bound-else-stored id names.
std::shared_ptr<ViewModelInstance> nestedInstanceOf(
    const std::shared_ptr<ViewModelInstanceValue>& value) {
    auto* nested = dynamic_cast<ViewModelInstanceViewModel*>(value.get());
    if (nested == nullptr) return nullptr;
    if (auto playback = nested->playbackInstance()) return playback;
    return nested->referencedInstance();
}

// The name of the property the id denotes in the instance's file; empty when
// it denotes none.
std::string dataContextPropertyName(const ViewModelInstance& instance, const core::Id& id) {
    core::CoreContext* file = instance.nullableContext();
    if (file == nullptr) return {};
    auto property = file->resolve<ViewModelProperty>(id);
    return property ? property->name() : std::string();
}

// Steps from `start` through path[1] .. path[end - 1]; null when a step fails.
std::shared_ptr<ViewModelInstance> stepThroughPath(const std::shared_ptr<ViewModelInstance>& start,
                                                   const core::IdList& path, std::size_t end,
                                                   bool byName) {
    auto instance = start;
    for (std::size_t i = 1; i < end && instance; ++i) {
        const auto value = byName ? instance->propertyValueByPropertyName(
                                        dataContextPropertyName(*instance, path[i]))
                                  : instance->propertyValueByPropertyId(path[i]);
        instance = nestedInstanceOf(value);
    }
    return instance;
}

std::shared_ptr<ViewModelInstance> sharedLinkInstance(const DataContext& link) {
    return std::dynamic_pointer_cast<ViewModelInstance>(link.viewModelInstance());
}

bool linkMatchesPath(const ViewModelInstance* instance, const core::IdList& path) {
    return instance != nullptr && !path.empty() && instance->viewModelId() == path.front();
}

}  // namespace

DataContext::~DataContext() {
    auto link = std::move(parent_);
    while (link && link.use_count() == 1) link = std::move(link->parent_);
}

std::shared_ptr<DataContext> DataContext::fromInstances(
    const std::vector<std::shared_ptr<ViewModelInstance>>& instances) {
    std::shared_ptr<DataContext> link;
    for (const auto& instance : instances) link = std::make_shared<DataContext>(instance, link);
    return link;
}

std::shared_ptr<ViewModelInstance> DataContext::getViewModelInstance(
    const core::IdList& path) const {
    for (const DataContext* link = this; link != nullptr; link = link->parent_.get()) {
        if (!linkMatchesPath(linkInstance(*link), path)) continue;
        if (auto found = stepThroughPath(sharedLinkInstance(*link), path, path.size(), false)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<ViewModelInstance> DataContext::getRelativeViewModelInstance(
    const core::IdList& path) const {
    if (path.empty()) return nullptr;
    for (const DataContext* link = this; link != nullptr; link = link->parent_.get()) {
        auto start = sharedLinkInstance(*link);
        if (!start) continue;
        if (auto found = stepThroughPath(start, path, path.size(), true)) return found;
    }
    return nullptr;
}

std::shared_ptr<ViewModelInstanceValue> DataContext::getViewModelProperty(
    const core::IdList& path) const {
    for (const DataContext* link = this; link != nullptr; link = link->parent_.get()) {
        if (!linkMatchesPath(linkInstance(*link), path)) continue;
        // The view model itself names no value, and no outer link is asked.
        if (path.size() == 1) return nullptr;
        auto reached = stepThroughPath(sharedLinkInstance(*link), path, path.size() - 1, false);
        if (!reached) continue;
        return reached->propertyValueByPropertyId(path.back());
    }
    return nullptr;
}

std::shared_ptr<ViewModelInstanceValue> DataContext::getRelativeViewModelProperty(
    const core::IdList& path) const {
    if (path.size() < 2) return nullptr;
    for (const DataContext* link = this; link != nullptr; link = link->parent_.get()) {
        auto start = sharedLinkInstance(*link);
        if (!start) continue;
        auto reached = stepThroughPath(start, path, path.size() - 1, true);
        if (!reached) continue;
        if (auto value = reached->propertyValueByPropertyName(
                dataContextPropertyName(*reached, path.back()))) {
            return value;
        }
    }
    return nullptr;
}

}  // namespace kavo::model
