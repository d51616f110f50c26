#pragma once

#include <functional>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/generated/view_model_base.hpp"
#include "kavo_core/viewmodel/naming_convention.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_property.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class ViewModelInstanceValue;
class ViewModelPropertyViewModel;

using PropertyRef = std::shared_ptr<ViewModelProperty>;
using InstanceRef = std::shared_ptr<ViewModelInstance>;

class ViewModelProperties : public fractional::FractionallyIndexedList<PropertyRef> {
public:
    fractional::FractionalIndex orderOf(const PropertyRef& p) const override { return p->propertyOrder(); }
    void setOrderOf(PropertyRef& p, const fractional::FractionalIndex& index) override {
        p->setPropertyOrder(index);
    }
};

// Instances are held shared: the default instance stays listed after it left
// the document and must stay reachable.
class ViewModelInstances : public fractional::FractionallyIndexedList<InstanceRef> {
public:
    fractional::FractionalIndex orderOf(const InstanceRef& i) const override { return i->order(); }
    void setOrderOf(InstanceRef& i, const fractional::FractionalIndex& index) override {
        i->setOrder(index);
    }
};

// The view-model components leading to a property, and the property.
using PropertyPath = std::vector<std::shared_ptr<core::Core>>;

// A named, ordered set of typed properties and the instances holding a
// value for each. The document owns all of them; the lists only refer.
class ViewModel : public ViewModelBase, public DocumentHooks {
public:
    ViewModel() = default;

    const ViewModelProperties& viewModelProperties() const { return properties_; }
    const ViewModelInstances& instances() const { return instances_; }
    utilities::ChangeNotifier& orderNotifier() { return orderNotifier_; }
    utilities::ChangeNotifier& propertiesNotifier() { return propertiesNotifier_; }
    utilities::ChangeNotifier& instancesNotifier() { return instancesNotifier_; }
    utilities::ChangeNotifier& nameNotifier() { return nameNotifier_; }

    // ---- Lookups ----
    InstanceRef instance(const core::Id& id) const;
    InstanceRef defaultInstance() const { return instance(defaultInstanceId()); }
    InstanceRef editingInstance() const;
    std::vector<InstanceRef> userInstances() const;
    template <class T = ViewModelProperty>
    std::shared_ptr<T> property(const core::Id& id) const {
        return firstProperty<T>([&](const ViewModelProperty& p) { return p.id() == id; });
    }
    template <class T = ViewModelProperty>
    std::shared_ptr<T> propertyByName(const std::string& name) const {
        return firstProperty<T>([&](const ViewModelProperty& p) { return p.name() == name; });
    }
    PropertyRef propertyByPropertySymbol(int64_t symbol) const;
    bool canAddSymbol() const;

    // ---- List upkeep ----
    void addInstance(const InstanceRef& instance);
    bool removeInstance(const ViewModelInstance& instance);
    void instanceOrderChanged();
    virtual void internalAddProperty(const PropertyRef& property) { addProperty(property); }
    void addProperty(const PropertyRef& property);
    void removeProperty(const ViewModelProperty& property);
    void propertyOrderChanged();
    void childChanged() { propertiesNotifier_.notifyListeners(); }
    void movePropertyRelative(PropertyRef property, const PropertyRef& target, int offset);
    void moveInstanceRelative(InstanceRef instance, const InstanceRef& target, int offset);
    void replaceViewModelPropertyInstanceId(const core::Id& oldId, const core::Id& newId);

    // ---- Creating properties: each adds the property and its values in one
    // journal entry; a given `property` brings its own name and order ----
    PropertyRef addPropertyNumber(PropertyRef property = nullptr);
    PropertyRef addPropertyString(PropertyRef property = nullptr);
    PropertyRef addPropertyBoolean(PropertyRef property = nullptr);
    PropertyRef addPropertyColor(PropertyRef property = nullptr);
    PropertyRef addPropertyEnum(PropertyRef property = nullptr);
    PropertyRef addPropertyTrigger(PropertyRef property = nullptr);
    PropertyRef addPropertyList(PropertyRef property = nullptr);
    PropertyRef addPropertyImage(PropertyRef property = nullptr);
    PropertyRef addPropertyFont(PropertyRef property = nullptr);
    PropertyRef addPropertyBlob(PropertyRef property = nullptr);
    PropertyRef addPropertyArtboard(PropertyRef property = nullptr);
    PropertyRef addPropertyAttributeListIndex(PropertyRef property = nullptr);
    // Adds nothing unless `referenced` has a default instance.
    PropertyRef addPropertyViewModel(const ViewModel& referenced, PropertyRef property = nullptr);
    PropertyRef addPropertyViewModelEmpty(const PropertyRef& property);

    // ---- Creating values ----
    void createInstanceValues(const ViewModelProperty& property,
                              const ViewModelProperty* referenceProperty = nullptr);
    std::shared_ptr<ViewModelInstanceValue> createInstanceValue(
        const ViewModelProperty& property, ViewModelInstance& instance,
        const ViewModelProperty* referenceProperty = nullptr);

    // ---- Naming ----
    std::string defaultPropertyName(const std::string& base,
                                    const std::optional<std::string>& second = std::nullopt) const;
    std::string firstFreePropertyName(const std::string& name) const;

    // ---- Definitions and walks ----
    bool hasValidDefinition();
    virtual bool internalCheckValidDefinition();
    // The callback answers whether to descend into a referenced view model;
    // each view model is walked once, so a reference loop ends.
    using ReferencedDataCallback =
        std::function<bool(const std::shared_ptr<core::Core>& referenced, ViewModelProperty& property)>;
    void forEachReferencedDataObject(const ReferencedDataCallback& callback);
    // Every property reachable from here, each view model expanded once per
    // path so a reference loop ends.
    std::vector<PropertyPath> getPathProperties(const PropertyPath& prefix = {});

    void viewModelNameChanged() { nameNotifier_.notifyListeners(); }
    std::string toString() const override;
    void onRemoved() override;

protected:
    void viewModelOrderChanged(const fractional::FractionalIndex& from,
                               const fractional::FractionalIndex& to) override;
    void nameChanged(const std::string& from, const std::string& to) override;

    template <class T>
    PropertyRef addPropertyOfKind(PropertyRef property, const char* base);
    void attachProperty(const PropertyRef& property);
    fractional::FractionalIndex topPropertyOrder() const;

private:
    template <class T, class Matches>
    std::shared_ptr<T> firstProperty(Matches&& matches) const {
        for (const auto& p : properties_)
            if (matches(*p))
                if (auto typed = std::dynamic_pointer_cast<T>(p)) return typed;
        return nullptr;
    }
    void walkReferenced(const ReferencedDataCallback& callback,
                        std::unordered_set<const ViewModel*>& visited);
    void collectPaths(const PropertyPath& prefix, std::vector<PropertyPath>& paths,
                      std::unordered_set<const ViewModel*>& onPath);

    ViewModelProperties properties_;
    ViewModelInstances instances_;
    utilities::ChangeNotifier orderNotifier_;
    utilities::ChangeNotifier propertiesNotifier_;
    utilities::ChangeNotifier instancesNotifier_;
    utilities::ChangeNotifier nameNotifier_;
    bool isCheckingDefinition_ = false;
};

// Free operations over view models and instances.
namespace view_model_helpers {
std::vector<std::shared_ptr<ViewModelInstanceValue>> filterAndSortInstanceProperties(
    const ViewModelInstance& instance, const std::vector<PropertyRef>& properties);
std::unordered_map<core::Id, core::Id> matchInstancesByName(const ViewModel* source, const ViewModel* target);
}  // namespace view_model_helpers

}  // namespace kavo::model
