#pragma once

#include "core/store/core_value.hpp"
#include "kavo_core/definitions/property_definition.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {

// Whether a timeline can drive `propertyKey` of `object` with keyframes of
// `kind`: the object's class has the key, the key is of that field kind and
// carries a key state (callback keys included). Keys from files, peers and
// re-targeted parts are checked with it before anything is written.
bool animatesKey(const core::Core& object, core::PropertyKey propertyKey, FieldKind kind);

}  // namespace kavo::model
