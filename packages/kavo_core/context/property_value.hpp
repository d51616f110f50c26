#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/store/core_value.hpp"

namespace kavo::model {

// What a read by key answers for a key the object does not have. One value,
// equal only to itself; it is none of the values of any field type, so every
// type test fails on it and every write by key ignores it.
struct NoPropertyValue {
    friend constexpr bool operator==(NoPropertyValue, NoPropertyValue) { return true; }
};
inline constexpr NoPropertyValue noPropertyValue{};

// A text or list of an object, by reference; compares by value.
template <class T>
class ValueRef {
public:
    explicit ValueRef(const T& value) : value_(&value) {}
    const T& get() const { return *value_; }
    friend bool operator==(const ValueRef& a, const ValueRef& b) { return *a.value_ == *b.value_; }

private:
    const T* value_;
};

// A property's value as a read by key answers it. Texts and lists are the
// object's own, by reference: valid until the property changes or the object
// goes, and never to be changed through. Every integer kind (uint, int,
// colour, a passthrough field wider than a bit) is an int64_t; a callback key
// answers the object's operation.
using PropertyValue =
    std::variant<NoPropertyValue, bool, int64_t, double, ValueRef<std::string>, core::Id,
                 fractional::FractionalIndex, ValueRef<core::IdList>, ValueRef<core::Bytes>,
                 core::CoreCallable>;

inline bool isNoPropertyValue(const PropertyValue& value) {
    return std::holds_alternative<NoPropertyValue>(value);
}

// The same value as a CoreValue (texts and lists copied); the marker gives
// monostate.
core::CoreValue toCoreValue(const PropertyValue& value);

}  // namespace kavo::model
