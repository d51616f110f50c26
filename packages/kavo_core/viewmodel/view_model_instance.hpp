#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/generated/view_model_instance_base.hpp"
#include "kavo_core/viewmodel/view_model_instance_value.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class ViewModel;

// One set of values for the properties of one view model. Also used for the
// stateful copies of nested artboards, their overrides and playback copies
// (which never join their view model's list).
class ViewModelInstance : public ViewModelInstanceBase {
public:
    static constexpr const char* unnamed = "Instance";
    using Values = std::vector<std::shared_ptr<ViewModelInstanceValue>>;

    const Values& propertyValues() const { return propertyValues_; }
    std::shared_ptr<ViewModel> viewModel() const { return viewModel_.lock(); }
    void setViewModel(const std::shared_ptr<ViewModel>& viewModel) { viewModel_ = viewModel; }
    bool sendsToCoop() const { return sendsToCoop_; }
    void setSendsToCoop(bool sends) { sendsToCoop_ = sends; }
    bool stateful() const { return stateful_; }
    utilities::ChangeNotifier& propertiesChanged() { return propertiesChanged_; }

    void addPropertyValue(ViewModelInstanceValue& value);
    bool removePropertyValue(const ViewModelInstanceValue& value);

    std::shared_ptr<ViewModelInstanceValue> propertyValueByPropertyId(const core::Id& id) const;
    std::shared_ptr<ViewModelInstanceValue> propertyValueByPropertyName(const std::string& name) const;
    std::shared_ptr<ViewModelInstanceValue> propertyValueByPropertySymbol(int64_t symbol) const;
    // std::out_of_range when the instance has no value for the property.
    std::shared_ptr<ViewModelInstanceValue> property(const core::Id& id) const;
    std::shared_ptr<ViewModelInstanceValue> propertyFromPath(const std::vector<core::Id>& ids,
                                                             std::size_t index = 0) const;
    std::shared_ptr<ViewModelInstanceValue> symbol() const;

    // A copy added to the document, listed first; with `recursive` every
    // nested instance is copied once (a loop points back at its copy).
    std::shared_ptr<ViewModelInstance> duplicate(std::optional<std::string> name = std::nullopt,
                                                 bool recursive = false, bool sendsToCoop = true);
    std::shared_ptr<ViewModelInstance> duplicate(std::optional<std::string> name, bool recursive,
                                                 bool sendsToCoop, InstanceCopies& copies);
    void markStatefulRecursive();
    void removeVMITree();
    void replaceViewModelPropertyInstanceId(const core::Id& oldId, const core::Id& newId);
    void advanced();
    void advanced(VisitedInstances& visited);

    std::string timelineName() const;
    std::string jsonName() const { return name().empty() ? unnamed : name(); }

    // The name is always written, last, and never empty.
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                core::RuntimeIdConverter& idConverter,
                                const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;

    bool canBeOrphaned() const override { return true; }
    void onAddedDirty() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void viewModelIdChanged(const core::Id& from, const core::Id& to) override;
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;

private:
    // Calls `visit` on each instance this one nests (bound-else-stored
    // nested values, then list items), in value order.
    template <class F>
    void forEachNestedInstance(F&& visit) const;

    Values propertyValues_;
    std::weak_ptr<ViewModel> viewModel_;
    bool sendsToCoop_ = true;
    bool stateful_ = false;
    utilities::ChangeNotifier propertiesChanged_;
};

}  // namespace kavo::model
