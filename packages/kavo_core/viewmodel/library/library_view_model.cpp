#include "kavo_core/viewmodel/library/library_view_model.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/viewmodel/data_enum.hpp"
#include "kavo_core/generated/library_view_model_property_view_model.hpp"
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

namespace kavo::model {

namespace {

constexpr core::TypeKey libraryComponentTypeKey = 560;

bool isLibraryViewModelComponent(const ModelObject& object) {
    const auto types = object.coreTypes();
    return std::find(types.begin(), types.end(), libraryComponentTypeKey) != types.end();
}

}  // namespace

bool LibraryViewModel::validate() {
    if (asset() == nullptr) return false;
    return std::all_of(viewModelProperties().begin(), viewModelProperties().end(),
                       [](const auto& p) { return isLibraryViewModelComponent(*p); });
}

bool LibraryViewModel::internalCheckValidDefinition() {
    const auto properties = viewModelProperties().values();
    for (const auto& property : properties) {
        if (const auto* slot = dynamic_cast<const ViewModelPropertyViewModel*>(property.get())) {
            auto referenced = context().resolve<ViewModel>(slot->viewModelReferenceId());
            if (referenced == nullptr || !referenced->hasValidDefinition()) return false;
        } else if (const auto* custom = dynamic_cast<const ViewModelPropertyEnumCustom*>(property.get())) {
            if (context().resolve<DataEnum>(custom->enumId()) == nullptr) return false;
        }
    }
    return true;
}

void LibraryViewModel::internalAddProperty(const PropertyRef& property) {
    if (isLibraryViewModelComponent(*property)) addProperty(property);
}

bool LibraryViewModel::addPropertyToInstances(const PropertyRef& property,
                                              const std::optional<core::Id>& referencedComponentId) {
    const ViewModelProperty* p = property.get();
    if (dynamic_cast<const ViewModelPropertyViewModel*>(p) != nullptr) {
        auto libraryAsset = asset();
        auto cached = referencedComponentId.has_value() && libraryAsset != nullptr
                          ? libraryAsset->cachedViewModel(*referencedComponentId)
                          : nullptr;
        if (cached != nullptr) addPropertyViewModel(*cached, property);
        else addPropertyViewModelEmpty(property);
    } else if (dynamic_cast<const ViewModelPropertyTrigger*>(p)) addPropertyTrigger(property);
    else if (dynamic_cast<const ViewModelPropertySymbolListIndex*>(p)) addPropertyAttributeListIndex(property);
    else if (dynamic_cast<const ViewModelPropertyString*>(p)) addPropertyString(property);
    else if (dynamic_cast<const ViewModelPropertyNumber*>(p)) addPropertyNumber(property);
    else if (dynamic_cast<const ViewModelPropertyList*>(p)) addPropertyList(property);
    else if (dynamic_cast<const ViewModelPropertyEnumCustom*>(p) ||
             dynamic_cast<const ViewModelPropertyEnumSystem*>(p)) addPropertyEnum(property);
    else if (dynamic_cast<const ViewModelPropertyColor*>(p)) addPropertyColor(property);
    else if (dynamic_cast<const ViewModelPropertyBoolean*>(p)) addPropertyBoolean(property);
    else if (dynamic_cast<const ViewModelPropertyAssetImage*>(p)) addPropertyImage(property);
    else if (dynamic_cast<const ViewModelPropertyAssetFont*>(p)) addPropertyFont(property);
    // Blobs attach like the other assets; left out they were never added.
    else if (dynamic_cast<const ViewModelPropertyAssetBlob*>(p)) addPropertyBlob(property);
    else if (dynamic_cast<const ViewModelPropertyArtboard*>(p)) addPropertyArtboard(property);
    else return false;
    return true;
}

std::vector<PropertyRef> LibraryViewModel::dependentLibraryComponents() const {
    std::vector<PropertyRef> result;
    for (const auto& property : viewModelProperties())
        if (isLibraryViewModelComponent(*property)) result.push_back(property);
    return result;
}

}  // namespace kavo::model
