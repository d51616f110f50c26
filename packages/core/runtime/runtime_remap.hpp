#pragma once

#include "core/store/core_value.hpp"

namespace kavo::native {
class BinaryReader;
}

namespace kavo::core {

class AnyCoreFieldType;
class Core;

// Intercepts the properties of one field type while runtime objects are read
// (the importer collects id-valued properties to resolve later). Owned by the
// importer; UI thread only.
class RuntimeRemap {
public:
    virtual ~RuntimeRemap() = default;
    // The field type (instance) this remap intercepts.
    virtual const AnyCoreFieldType* fieldType() const = 0;
    // True when the remap took the property, having read its value itself.
    virtual bool add(Core& object, PropertyKey propertyKey, native::BinaryReader& reader) = 0;
};

}  // namespace kavo::core
