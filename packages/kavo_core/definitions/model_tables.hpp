#pragma once

#include <span>
#include <string_view>

#include "kavo_core/definitions/property_definition.hpp"

// The generated tables of the model, one row per property key and per type key.
namespace kavo::model {

// Highest property key and type key in use.
inline constexpr int maxPropertyKey = 1102;
inline constexpr int maxTypeKey = 1088;
inline constexpr int propertyGroupCount = 17;

// Ordered by key.
std::span<const PropertyDefinition> propertyDefinitions();
std::span<const TypeDefinition> typeDefinitions();

// Null for a key that names nothing.
const PropertyDefinition* findPropertyDefinition(int propertyKey);
const TypeDefinition* findTypeDefinition(int typeKey);

// "unknown" outside 1 to propertyGroupCount.
std::string_view propertyGroupName(int group);

}  // namespace kavo::model
