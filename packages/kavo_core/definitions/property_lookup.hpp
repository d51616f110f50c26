#pragma once

#include <optional>
#include <string_view>

#include "kavo_core/definitions/property_definition.hpp"

// Answers about a property or type key that need no object and no context.
namespace kavo::model::lookup {

// The field kind of a key; none when the key names nothing.
std::optional<FieldKind> fieldKind(int propertyKey);

// "unknown" when the key names nothing.
std::string_view propertyKeyName(int propertyKey);
std::string_view propertyKeyGroupName(int propertyKey);
// The group number, 0 outside every group.
int propertyKeyGroupHashCode(int propertyKey);

// Unlisted keys: synced and runtime answer true, animates and binds false.
bool isCoopProperty(int propertyKey);
bool isRuntimeProperty(int propertyKey);
bool animates(int propertyKey);
bool binds(int propertyKey);

// The class name of a creatable type; "unknown" for abstract and unknown keys.
std::string_view objectName(int typeKey);
bool isCreatable(int typeKey);

}  // namespace kavo::model::lookup
