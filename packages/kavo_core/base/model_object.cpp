#include "kavo_core/base/model_object.hpp"

#include <algorithm>
#include <array>

#include "kavo_core/definitions/model_tables.hpp"

namespace kavo::model {

const IdListRef& defaultIdList() {
    static const IdListRef list = std::make_shared<const core::IdList>();
    return list;
}

const BytesRef& defaultBytes() {
    static const BytesRef bytes = std::make_shared<const core::Bytes>();
    return bytes;
}

namespace {

std::span<const int> chainOf(core::TypeKey typeKey) {
    const TypeDefinition* type = findTypeDefinition(typeKey);
    return type == nullptr ? std::span<const int>() : type->coreTypes;
}

}  // namespace

bool ModelObject::hasProperty(core::PropertyKey propertyKey) const {
    const PropertyDefinition* def = findPropertyDefinition(propertyKey);
    if (def == nullptr || def->ownerType == 0) {
        return false;
    }
    // The owner is the class itself, an ancestor, or a mixin one of them applies.
    for (int typeKey : chainOf(coreType())) {
        if (typeKey == def->ownerType) return true;
        const TypeDefinition* link = findTypeDefinition(typeKey);
        if (std::find(link->mixins.begin(), link->mixins.end(), def->ownerType) !=
            link->mixins.end())
            return true;
    }
    return false;
}

std::vector<core::PropertyKey> ModelObject::propertyKeys() const {
    std::vector<core::PropertyKey> keys;
    const TypeDefinition* type = findTypeDefinition(coreType());
    if (type == nullptr) {
        return keys;
    }
    for (int typeKey : type->coreTypes) {
        const TypeDefinition* link = findTypeDefinition(typeKey);
        // Mixins of ancestors are not the class's own; its own mixins come last.
        if (link->isMixin &&
            std::find(type->mixins.begin(), type->mixins.end(), typeKey) == type->mixins.end()) {
            continue;
        }
        keys.insert(keys.end(), link->ownPropertyKeys.begin(), link->ownPropertyKeys.end());
    }
    return keys;
}

std::vector<core::TypeKey> ModelObject::coreTypes() const {
    const auto chain = chainOf(coreType());
    return {chain.begin(), chain.end()};
}

const std::vector<core::PropertyKey>& ModelObject::idPropertyKeys() const {
    // Built once per type from the table, which also holds the id keys of the
    // mixins that ancestors apply (not listed by propertyKeys).
    static std::array<std::vector<core::PropertyKey>, maxTypeKey + 1> cache;
    static std::array<bool, maxTypeKey + 1> built{};
    static const std::vector<core::PropertyKey> none;
    const TypeDefinition* type = findTypeDefinition(coreType());
    if (type == nullptr) {
        return none;
    }
    auto index = static_cast<size_t>(type->key);
    if (!built[index]) {
        cache[index].assign(type->idPropertyKeys.begin(), type->idPropertyKeys.end());
        built[index] = true;
    }
    return cache[index];
}

}  // namespace kavo::model
