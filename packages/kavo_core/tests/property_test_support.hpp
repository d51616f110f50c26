#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"

namespace kavo::model::property_test {

inline std::shared_ptr<ModelObject> makeObject(int typeKey) {
    auto object = KavoCoreDefinitions::shared()->makeCoreInstance(typeKey);
    return std::static_pointer_cast<ModelObject>(object);
}

// The declaring type of a key (the aliased key's for 9 and 10).
inline int declaringType(const PropertyDefinition& def) {
    if (def.setter == SetterKind::alias) return findPropertyDefinition(def.aliasOf)->ownerType;
    return def.ownerType;
}

// The first creatable type whose chain holds the key's declaring type, read
// from the type table; 0 when none.
inline int holderOf(const PropertyDefinition& def) {
    const int owner = declaringType(def);
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        if (std::find(type.coreTypes.begin(), type.coreTypes.end(), owner) != type.coreTypes.end())
            return type.key;
    }
    return 0;
}

// A creatable type that does not have the key; 0 when every one has it.
inline int strangerTo(const PropertyDefinition& def) {
    const int owner = declaringType(def);
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        if (std::find(type.coreTypes.begin(), type.coreTypes.end(), owner) == type.coreTypes.end())
            return type.key;
    }
    return 0;
}

// A value of the key's kind that differs from `current`, fits a field of
// any width (a bit of a packed word included) and survives every encoding.
inline core::CoreValue otherValueThan(FieldKind kind, const core::CoreValue& current) {
    switch (kind) {
        case FieldKind::boolean:
            return !std::get<bool>(current);
        case FieldKind::doubleValue:
            return std::get<double>(current) == 3.5 ? 4.25 : 3.5;
        case FieldKind::color:
        case FieldKind::intValue:
        case FieldKind::uint:
            return std::get<int64_t>(current) == 1 ? int64_t{0} : int64_t{1};
        case FieldKind::string:
            return std::get<std::string>(current) + "x";
        case FieldKind::id: {
            const core::Id id = std::get<core::Id>(current);
            return core::Id(id.client() + 1, id.object() + 2);
        }
        case FieldKind::fractionalIndex: {
            const auto index = std::get<fractional::FractionalIndex>(current);
            return fractional::FractionalIndex(index.numerator() + 2, index.denominator() + 5);
        }
        case FieldKind::listId: {
            auto ids = std::get<core::IdList>(current);
            ids.push_back(core::Id(7, static_cast<int64_t>(ids.size()) + 9));
            return ids;
        }
        case FieldKind::bytes: {
            auto bytes = std::get<core::Bytes>(current);
            bytes.push_back(0x5A);
            return bytes;
        }
        case FieldKind::callback:
            break;
    }
    return {};
}

}  // namespace kavo::model::property_test
