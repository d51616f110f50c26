#include "kavo_core/viewmodel/view_model.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/viewmodel/data_enum.hpp"
#include "kavo_core/generated/view_model_instance_asset_blob.hpp"
#include "kavo_core/generated/view_model_instance_asset_font.hpp"
#include "kavo_core/generated/view_model_instance_asset_image.hpp"
#include "kavo_core/generated/view_model_property_artboard.hpp"
#include "kavo_core/generated/view_model_property_asset_blob.hpp"
#include "kavo_core/generated/view_model_property_asset_font.hpp"
#include "kavo_core/generated/view_model_property_asset_image.hpp"
#include "kavo_core/generated/view_model_property_boolean.hpp"
#include "kavo_core/generated/view_model_property_color.hpp"
#include "kavo_core/generated/view_model_property_enum_system.hpp"
#include "kavo_core/viewmodel/view_model_property_enum_custom.hpp"
#include "kavo_core/generated/view_model_property_list.hpp"
#include "kavo_core/generated/view_model_property_number.hpp"
#include "kavo_core/generated/view_model_property_string.hpp"
#include "kavo_core/generated/view_model_property_symbol_list_index.hpp"
#include "kavo_core/generated/view_model_property_trigger.hpp"
#include "kavo_core/generated/view_model_property_view_model.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
#include "kavo_core/viewmodel/view_model_instance_list.hpp"
#include "kavo_core/viewmodel/view_model_instance_view_model.hpp"
#include "utilities/files/numbered_names.hpp"

namespace kavo::model {

namespace {

constexpr int64_t opaqueBlack = 0xFF000000;
constexpr const char* initialStringValue = "Initial value";

NamingConvention namingConventionOf(NameCase nameCase) {
    switch (nameCase) {
        case NameCase::pascal: return NamingConvention::pascalCase;
        case NameCase::snake: return NamingConvention::snakeCase;
        case NameCase::camel: break;
    }
    return NamingConvention::camelCase;
}

// The value a reference value starts a copy with: its effective design value.
template <class Value>
auto referenceOr(const ViewModelInstanceValue* reference, auto fallback) {
    if (const auto* typed = dynamic_cast<const Value*>(reference)) return decltype(fallback)(typed->propertyValue());
    return fallback;
}

// Makes a value of kind `Value` with the initial design value `initial`.
template <class Value, class T>
std::shared_ptr<ViewModelInstanceValue> makeViewModelValue(core::CoreContext& context,
                                                           const ViewModelInstanceValue* reference,
                                                           T initial) {
    auto value = std::make_shared<Value>();
    if constexpr (!std::is_same_v<T, std::nullptr_t>) {
        // Kinds without animation or binds store through the plain setter.
        if constexpr (requires { value->propertyValueCore(initial); })
            value->propertyValueCore(referenceOr<Value>(reference, initial));
        else
            value->setPropertyValue(initial);
    }
    (void)context;
    return value;
}

}  // namespace

// ---- Lookups ----

InstanceRef ViewModel::instance(const core::Id& id) const {
    for (const auto& instance : instances_)
        if (instance->id() == id) return instance;
    return nullptr;
}

InstanceRef ViewModel::editingInstance() const {
    if (auto editing = instance(editingInstanceId())) return editing;
    return defaultInstance();
}

std::vector<InstanceRef> ViewModel::userInstances() const {
    std::vector<InstanceRef> result;
    for (const auto& instance : instances_)
        if (!instance->stateful() && !instance->isOverride()) result.push_back(instance);
    return result;
}

PropertyRef ViewModel::propertyByPropertySymbol(int64_t symbol) const {
    for (const auto& property : properties_)
        if (property->symbolTypeValue() == symbol) return property;
    return nullptr;
}

bool ViewModel::canAddSymbol() const {
    return std::none_of(properties_.begin(), properties_.end(),
                        [](const auto& p) { return p->coreType() == ViewModelPropertySymbolListIndex::typeKey; });
}

// ---- List upkeep ----

void ViewModel::addInstance(const InstanceRef& instance) {
    if (std::find(instances_.begin(), instances_.end(), instance) != instances_.end()) return;
    instances_.add(instance);
    instances_.sortFractional();
    instancesNotifier_.notifyListeners();
}

bool ViewModel::removeInstance(const ViewModelInstance& instance) {
    if (instance.id() == defaultInstanceId()) return false;
    auto it = std::find_if(instances_.begin(), instances_.end(),
                           [&](const auto& held) { return held.get() == &instance; });
    if (it == instances_.end()) return false;
    instances_.values().erase(it);
    return true;
}

void ViewModel::instanceOrderChanged() {
    instances_.sortFractional();
    instancesNotifier_.notifyListeners();
}

void ViewModel::addProperty(const PropertyRef& property) {
    if (std::find(properties_.begin(), properties_.end(), property) != properties_.end()) return;
    properties_.add(property);
    properties_.sortFractionalAndCheckForDuplicateOrder();
    propertiesNotifier_.notifyListeners();
}

void ViewModel::removeProperty(const ViewModelProperty& property) {
    auto it = std::find_if(properties_.begin(), properties_.end(),
                           [&](const auto& held) { return held.get() == &property; });
    if (it != properties_.end()) properties_.values().erase(it);
    const auto instances = instances_.values();
    for (const auto& instance : instances) {
        auto value = instance->propertyValueByPropertyId(property.id());
        if (value != nullptr && context().isHolding(*value)) value->remove();
    }
    propertiesNotifier_.notifyListeners();
}

void ViewModel::propertyOrderChanged() {
    properties_.sortFractionalAndCheckForDuplicateOrder();
    orderNotifier_.notifyListeners();
}

void ViewModel::movePropertyRelative(PropertyRef property, const PropertyRef& target, int offset) {
    properties_.moveRelative(property, target, offset);
    properties_.sortFractionalAndCheckForDuplicateOrder();
}

void ViewModel::moveInstanceRelative(InstanceRef instance, const InstanceRef& target, int offset) {
    instances_.moveRelative(instance, target, offset);
    instances_.sortFractional();
}

void ViewModel::replaceViewModelPropertyInstanceId(const core::Id& oldId, const core::Id& newId) {
    const auto instances = instances_.values();
    for (const auto& instance : instances) instance->replaceViewModelPropertyInstanceId(oldId, newId);
}

void ViewModel::viewModelOrderChanged(const fractional::FractionalIndex&,
                                      const fractional::FractionalIndex&) {
    orderNotifier_.notifyListeners();
}

void ViewModel::nameChanged(const std::string&, const std::string&) { viewModelNameChanged(); }

// ---- Creating properties ----

fractional::FractionalIndex ViewModel::topPropertyOrder() const { return properties_.prevFractionalIndex(); }

void ViewModel::attachProperty(const PropertyRef& property) {
    property->setViewModelId(id());
    context().batchSyncAndCapture([&] {
        context().addObject(property);
        createInstanceValues(*property);
    });
}

template <class T>
PropertyRef ViewModel::addPropertyOfKind(PropertyRef property, const char* base) {
    if (property == nullptr) {
        property = std::make_shared<T>();
        property->setPropertyOrder(topPropertyOrder());
        property->setName(base == nullptr ? std::string("listIndex") : defaultPropertyName(base));
    }
    attachProperty(property);
    return property;
}

PropertyRef ViewModel::addPropertyNumber(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyNumber>(std::move(p), "numberProperty");
}
PropertyRef ViewModel::addPropertyString(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyString>(std::move(p), "stringProperty");
}
PropertyRef ViewModel::addPropertyBoolean(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyBoolean>(std::move(p), "booleanProperty");
}
PropertyRef ViewModel::addPropertyColor(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyColor>(std::move(p), "colorProperty");
}
PropertyRef ViewModel::addPropertyEnum(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyEnumCustom>(std::move(p), "enumProperty");
}
PropertyRef ViewModel::addPropertyTrigger(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyTrigger>(std::move(p), "triggerProperty");
}
PropertyRef ViewModel::addPropertyList(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyList>(std::move(p), "listProperty");
}
PropertyRef ViewModel::addPropertyImage(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyAssetImage>(std::move(p), "imageProperty");
}
PropertyRef ViewModel::addPropertyFont(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyAssetFont>(std::move(p), "fontProperty");
}
PropertyRef ViewModel::addPropertyBlob(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyAssetBlob>(std::move(p), "blobProperty");
}
PropertyRef ViewModel::addPropertyArtboard(PropertyRef p) {
    return addPropertyOfKind<ViewModelPropertyArtboard>(std::move(p), "artboardProperty");
}
PropertyRef ViewModel::addPropertyAttributeListIndex(PropertyRef p) {
    // Always the fixed name, never numbered.
    return addPropertyOfKind<ViewModelPropertySymbolListIndex>(std::move(p), nullptr);
}

PropertyRef ViewModel::addPropertyViewModel(const ViewModel& referenced, PropertyRef property) {
    if (property == nullptr) {
        property = std::make_shared<ViewModelPropertyViewModel>();
        property->setPropertyOrder(topPropertyOrder());
        property->setName(defaultPropertyName("propertyOf", referenced.name()));
    }
    property->setViewModelId(id());
    if (auto* slot = dynamic_cast<ViewModelPropertyViewModel*>(property.get()))
        slot->setViewModelReferenceId(referenced.id());
    if (context().resolve<ViewModelInstance>(referenced.defaultInstanceId()) == nullptr) return property;
    attachProperty(property);
    return property;
}

PropertyRef ViewModel::addPropertyViewModelEmpty(const PropertyRef& property) {
    attachProperty(property);
    return property;
}

// ---- Creating values ----

void ViewModel::createInstanceValues(const ViewModelProperty& property,
                                     const ViewModelProperty* referenceProperty) {
    const auto& list = instances_.values();
    const auto size = list.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (list.size() != size) throw fractional::ConcurrentModificationError();
        if (!list[i]->isOverride()) createInstanceValue(property, *list[i], referenceProperty);
    }
}

std::shared_ptr<ViewModelInstanceValue> ViewModel::createInstanceValue(
    const ViewModelProperty& property, ViewModelInstance& instance,
    const ViewModelProperty* referenceProperty) {
    std::shared_ptr<ViewModelInstanceValue> reference;
    if (referenceProperty != nullptr) reference = instance.propertyValueByPropertyId(referenceProperty->id());
    const ViewModelInstanceValue* ref = reference.get();
    auto& ctx = context();
    std::shared_ptr<ViewModelInstanceValue> value;
    // Library twins derive from the plain kinds, so one test covers both.
    if (dynamic_cast<const ViewModelPropertyNumber*>(&property))
        value = makeViewModelValue<ViewModelInstanceNumber>(ctx, ref, 0.0);
    else if (dynamic_cast<const ViewModelPropertyString*>(&property))
        value = makeViewModelValue<ViewModelInstanceString>(ctx, ref, std::string(initialStringValue));
    else if (dynamic_cast<const ViewModelPropertyBoolean*>(&property))
        value = makeViewModelValue<ViewModelInstanceBoolean>(ctx, ref, false);
    else if (dynamic_cast<const ViewModelPropertyColor*>(&property))
        value = makeViewModelValue<ViewModelInstanceColor>(ctx, ref, opaqueBlack);
    else if (dynamic_cast<const ViewModelPropertyEnumCustom*>(&property) ||
             dynamic_cast<const ViewModelPropertyEnumSystem*>(&property))
        value = makeViewModelValue<ViewModelInstanceEnum>(ctx, ref, core::Id());
    else if (dynamic_cast<const ViewModelPropertyTrigger*>(&property))
        value = makeViewModelValue<ViewModelInstanceTrigger>(ctx, nullptr, nullptr);
    else if (dynamic_cast<const ViewModelPropertyList*>(&property))
        value = makeViewModelValue<ViewModelInstanceList>(ctx, nullptr, nullptr);
    else if (dynamic_cast<const ViewModelPropertyAssetImage*>(&property))
        value = makeViewModelValue<ViewModelInstanceAssetImage>(ctx, ref, core::Id());
    else if (dynamic_cast<const ViewModelPropertyAssetFont*>(&property))
        value = makeViewModelValue<ViewModelInstanceAssetFont>(ctx, ref, core::Id());
    else if (dynamic_cast<const ViewModelPropertyAssetBlob*>(&property))
        value = makeViewModelValue<ViewModelInstanceAssetBlob>(ctx, ref, core::Id());
    else if (dynamic_cast<const ViewModelPropertyArtboard*>(&property))
        value = makeViewModelValue<ViewModelInstanceArtboard>(ctx, ref, core::Id());
    else if (dynamic_cast<const ViewModelPropertySymbolListIndex*>(&property))
        value = makeViewModelValue<ViewModelInstanceSymbolListIndex>(ctx, nullptr, int64_t{0});
    else if (const auto* slot = dynamic_cast<const ViewModelPropertyViewModel*>(&property)) {
        auto referenced = ctx.resolve<ViewModel>(slot->viewModelReferenceId());
        auto nested = std::make_shared<ViewModelInstanceViewModel>();
        nested->propertyValueCore(referenceOr<ViewModelInstanceViewModel>(
            ref, referenced == nullptr ? core::Id() : referenced->defaultInstanceId()));
        value = nested;
    }
    if (value == nullptr) return nullptr;
    value->setViewModelInstanceId(instance.id());
    value->setViewModelPropertyId(property.id());
    ctx.addObject(value);
    instance.addPropertyValue(*value);
    return value;
}

// ---- Naming ----

std::string ViewModel::defaultPropertyName(const std::string& base,
                                           const std::optional<std::string>& second) const {
    NamingConvention convention = ViewModelNamingConventions{}.property;
    if (const auto* file = dynamic_cast<const KavoFile*>(&context()))
        convention = namingConventionOf(file->namingConventions().properties);
    if (convention == NamingConvention::none) convention = NamingConvention::camelCase;
    std::vector<std::string> parts{base};
    if (second.has_value()) parts.push_back(*second);
    return firstFreePropertyName(naming::format(convention, parts));
}

std::string ViewModel::firstFreePropertyName(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& property : properties_) names.push_back(property->name());
    return utilities::firstFreeNumberedName(name, names);
}

// ---- Definitions and walks ----

bool ViewModel::hasValidDefinition() {
    if (isCheckingDefinition_) return false;
    isCheckingDefinition_ = true;
    bool valid = false;
    try {
        valid = internalCheckValidDefinition();
    } catch (...) {
        isCheckingDefinition_ = false;
        throw;
    }
    isCheckingDefinition_ = false;
    return valid;
}

bool ViewModel::internalCheckValidDefinition() {
    const auto properties = properties_.values();
    for (const auto& property : properties) {
        const auto* slot = dynamic_cast<const ViewModelPropertyViewModel*>(property.get());
        if (slot == nullptr) continue;
        auto referenced = context().resolve<ViewModel>(slot->viewModelReferenceId());
        if (referenced == nullptr || !referenced->hasValidDefinition()) return false;
    }
    return true;
}

void ViewModel::forEachReferencedDataObject(const ReferencedDataCallback& callback) {
    std::unordered_set<const ViewModel*> visited;
    walkReferenced(callback, visited);
}

void ViewModel::walkReferenced(const ReferencedDataCallback& callback,
                               std::unordered_set<const ViewModel*>& visited) {
    visited.insert(this);
    const auto properties = properties_.values();
    for (const auto& property : properties) {
        if (const auto* custom = dynamic_cast<const ViewModelPropertyEnumCustom*>(property.get())) {
            callback(context().resolve<DataEnum>(custom->enumId()), *property);
        } else if (const auto* system = dynamic_cast<const ViewModelPropertyEnumSystem*>(property.get())) {
            callback(context().resolve<DataEnum>(system->enumId()), *property);
        } else if (const auto* slot = dynamic_cast<const ViewModelPropertyViewModel*>(property.get())) {
            auto referenced = context().resolve<ViewModel>(slot->viewModelReferenceId());
            // Each view model is entered once: a loop from a file or a peer ends.
            if (callback(referenced, *property) && referenced != nullptr &&
                !visited.contains(referenced.get()))
                referenced->walkReferenced(callback, visited);
        }
    }
}

std::vector<PropertyPath> ViewModel::getPathProperties(const PropertyPath& prefix) {
    std::vector<PropertyPath> paths;
    std::unordered_set<const ViewModel*> onPath;
    collectPaths(prefix, paths, onPath);
    return paths;
}

void ViewModel::collectPaths(const PropertyPath& prefix, std::vector<PropertyPath>& paths,
                             std::unordered_set<const ViewModel*>& onPath) {
    // A view model already on the current path is not expanded again, so a
    // loop gives each path once and ends; a view model reached by two
    // different paths is expanded under both.
    onPath.insert(this);
    const auto properties = properties_.values();
    for (const auto& property : properties) {
        PropertyPath path = prefix;
        path.push_back(property);
        paths.push_back(path);
        const auto* slot = dynamic_cast<const ViewModelPropertyViewModel*>(property.get());
        if (slot == nullptr) continue;
        auto referenced = context().resolve<ViewModel>(slot->viewModelReferenceId());
        if (referenced != nullptr && !onPath.contains(referenced.get()))
            referenced->collectPaths(path, paths, onPath);
    }
    onPath.erase(this);
}

std::string ViewModel::toString() const {
    return ViewModelBase::toString() + " (" + id().toString() + ") -> " + name();
}

void ViewModel::onRemoved() {
    const auto properties = properties_.values();
    for (const auto& property : properties)
        if (context().isHolding(*property)) property->remove();
    const auto instances = instances_.values();
    for (const auto& instance : instances)
        if (context().isHolding(*instance)) instance->remove();
    ViewModelBase::onRemoved();
}

// ---- Helpers ----

namespace view_model_helpers {

std::vector<std::shared_ptr<ViewModelInstanceValue>> filterAndSortInstanceProperties(
    const ViewModelInstance& instance, const std::vector<PropertyRef>& properties) {
    std::vector<std::shared_ptr<ViewModelInstanceValue>> result;
    for (const auto& property : properties)
        if (auto value = instance.propertyValueByPropertyId(property->id())) result.push_back(value);
    return result;
}

std::unordered_map<core::Id, core::Id> matchInstancesByName(const ViewModel* source, const ViewModel* target) {
    std::unordered_map<core::Id, core::Id> matches;
    if (source == nullptr || target == nullptr) return matches;
    std::unordered_set<const ViewModelInstance*> paired;
    for (const auto& from : source->instances()) {
        for (const auto& to : target->instances()) {
            if (paired.contains(to.get()) || from->jsonName() != to->jsonName()) continue;
            paired.insert(to.get());
            matches.emplace(from->id(), to->id());
            break;
        }
    }
    return matches;
}

}  // namespace view_model_helpers

}  // namespace kavo::model
