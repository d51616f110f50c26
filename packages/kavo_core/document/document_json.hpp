#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "core/store/core_definitions.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {

class KavoFile;

// A document as JSON for inspection (maps keep their insertion order): "fileId" and "objects", one map per
// object ("id", "coreType", "name", "properties"), ordered by id.
nlohmann::ordered_json kavoToMap(const KavoFile& file);
// The same, as text indented by one blank per level.
std::string kavoToJson(const KavoFile& file);

// The properties of keys 0 to 254 that the object has, by name in key order;
// a key the name table does not know reads "unknown(<key>)".
nlohmann::ordered_json getProperties(const core::Core& object);
// One property by its field kind: ids as {"client", "object"}, lists of ids
// as lists, bytes as the list of byte values, fractional indices in their
// JSON form; int and callback fields (and unknown keys) are null.
nlohmann::ordered_json getProperty(const core::Core& object, core::PropertyKey propertyKey);

}  // namespace kavo::model
