#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/store/id.hpp"
#include "fractional/fractional_index.hpp"

namespace kavo::core {

class AnyCoreFieldType;
class Core;
struct CallbackData;

using PropertyKey = int;
using TypeKey = int;

using Bytes = std::vector<uint8_t>;
using IdList = std::vector<Id>;
using UintList = std::vector<int64_t>;

// Calling a callable whose object is gone (or was never held by a shared_ptr).
class ExpiredCallableError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What a read of a callback property answers: the object's operation for that
// key, bound to the object. The object is held weakly, so a callable kept past
// its object fails with ExpiredCallableError instead of reaching freed memory.
// Callables are never stored, journaled or sent. Two are equal when bound to
// the same object and key.
class CoreCallable {
public:
    using Operation = std::function<void(Core& object, const CallbackData& data)>;

    CoreCallable() = default;
    CoreCallable(const Core& object, PropertyKey propertyKey, Operation operation);

    // Runs the operation on the object; ExpiredCallableError once it is gone.
    void operator()(const CallbackData& data) const;

    PropertyKey propertyKey() const;
    explicit operator bool() const { return binding_ != nullptr; }
    friend bool operator==(const CoreCallable& a, const CoreCallable& b);

private:
    struct Binding;
    // Shared so that copying a value stays cheap and the variant stays small.
    std::shared_ptr<const Binding> binding_;
};

// A property value of any field type. Every integer kind (int, uint, colour,
// callback, type keys) is held as int64_t; reads of callback properties
// answer a CoreCallable, which no codec encodes. monostate is the placeholder
// for "no such property"; it is never an Id.
using CoreValue = std::variant<std::monostate, bool, int64_t, double, std::string, Id,
                               fractional::FractionalIndex, IdList, Bytes, UintList, CoreCallable>;

// The property keys that record the life of an object in every change record.
inline constexpr PropertyKey addedPropertyKey = 1;
inline constexpr PropertyKey removedPropertyKey = 2;

// Property key -> field type: every property written to a runtime file, or
// the field types a file declares.
using PropertyToField = std::unordered_map<PropertyKey, const AnyCoreFieldType*>;

std::string toString(const CoreValue& value);

}  // namespace kavo::core
