#include "kavo_core/definitions/property_lookup.hpp"

#include "kavo_core/definitions/model_tables.hpp"

namespace kavo::model::lookup {

std::optional<FieldKind> fieldKind(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    if (def == nullptr) {
        return std::nullopt;
    }
    return def->field;
}

std::string_view propertyKeyName(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def == nullptr ? std::string_view("unknown") : def->runtimeName;
}

std::string_view propertyKeyGroupName(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return propertyGroupName(def == nullptr ? 0 : def->group);
}

int propertyKeyGroupHashCode(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def == nullptr ? 0 : def->group;
}

bool isCoopProperty(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def == nullptr || def->isCoop();
}

bool isRuntimeProperty(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def == nullptr || def->isRuntime();
}

bool animates(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def != nullptr && def->animates();
}

bool binds(int propertyKey) {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    return def != nullptr && def->binds();
}

bool isCreatable(int typeKey) {
    const TypeDefinition* def = findTypeDefinition(typeKey);
    return def != nullptr && !def->isAbstract;
}

std::string_view objectName(int typeKey) {
    const TypeDefinition* def = findTypeDefinition(typeKey);
    return def == nullptr || def->isAbstract ? std::string_view("unknown") : def->name;
}

}  // namespace kavo::model::lookup
