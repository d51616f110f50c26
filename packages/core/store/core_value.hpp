#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/store/id.hpp"
#include "fractional/fractional_index.hpp"

namespace kavo::core {

class AnyCoreFieldType;

using PropertyKey = int;
using TypeKey = int;

using Bytes = std::vector<uint8_t>;
using IdList = std::vector<Id>;
using UintList = std::vector<int64_t>;

// A property value of any field type. Every integer kind (int, uint, colour,
// callback, type keys) is held as int64_t. monostate is the placeholder for
// "no such property"; it is never an Id.
using CoreValue = std::variant<std::monostate, bool, int64_t, double, std::string, Id,
                               fractional::FractionalIndex, IdList, Bytes, UintList>;

// The property keys that record the life of an object in every change record.
inline constexpr PropertyKey addedPropertyKey = 1;
inline constexpr PropertyKey removedPropertyKey = 2;

// Property key -> field type: every property written to a runtime file, or
// the field types a file declares.
using PropertyToField = std::unordered_map<PropertyKey, const AnyCoreFieldType*>;

std::string toString(const CoreValue& value);

}  // namespace kavo::core
