#pragma once

// The table of accessors by property key: one entry per key with the
// accessors of the class that declares it, generated for every key in nine
// shards of 128 keys. A lookup is one index and one class test against the
// generated ancestry; nothing allocates. Included by the context and the
// generated shards only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

#include "kavo_core/base/callback_data.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/property_value.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/definitions/property_definition.hpp"

namespace kavo::model::access {

// Texts and lists are read by reference, everything else by value.
template <class T>
inline constexpr bool byReference = std::is_same_v<T, std::string> ||
                                    std::is_same_v<T, core::IdList> ||
                                    std::is_same_v<T, core::Bytes>;
template <class T>
using Read = std::conditional_t<byReference<T>, const T&, T>;
template <class T>
using Arg = std::conditional_t<byReference<T>, const T&, T>;

template <class T>
PropertyValue toPropertyValue(Read<T> value) {
    if constexpr (byReference<T>) {
        return PropertyValue(ValueRef<T>(value));
    } else {
        return PropertyValue(value);
    }
}

// What every key has. A null accessor is one the property does not have.
struct Ops {
    FieldKind field = FieldKind::callback;
    PropertyValue (*get)(const core::Core&) = nullptr;
    void (*resetAnimated)(core::Core&) = nullptr;
    void (*resetBound)(core::Core&) = nullptr;
    KeyState (*keyState)(const core::Core&) = nullptr;
    void (*setKeyState)(core::Core&, KeyState) = nullptr;
};

// The accessors of one value type. `set` is the public setter (animates in
// animate mode), `setCore` the stored value's (null for a computed value),
// `animate` and `bind` the overrides.
template <class T>
struct TypedOps : Ops {
    Read<T> (*read)(const core::Core&) = nullptr;
    void (*set)(core::Core&, Arg<T>) = nullptr;
    void (*setCore)(core::Core&, Arg<T>) = nullptr;
    void (*animate)(core::Core&, Arg<T>) = nullptr;
    void (*bind)(core::Core&, Arg<T>) = nullptr;
};

// A second key of a property (9 and 10 of a node's position): reads and
// writes only, since the second key is neither animatable nor bindable.
template <class T>
constexpr TypedOps<T> withoutOverrides(TypedOps<T> ops) {
    ops.animate = nullptr;
    ops.bind = nullptr;
    ops.resetAnimated = nullptr;
    ops.resetBound = nullptr;
    ops.keyState = nullptr;
    ops.setKeyState = nullptr;
    return ops;
}

// The value type of a field kind's accessors, in the order of FieldKind; a
// callback has no value.
struct NoCallbackValue {};
template <FieldKind K>
using ValueOf = std::tuple_element_t<
    static_cast<size_t>(K),
    std::tuple<bool, core::Bytes, NoCallbackValue, int64_t, double, fractional::FractionalIndex,
               core::Id, int64_t, core::IdList, std::string, int64_t>>;

enum EntryFlag : uint8_t {
    // Collaboration: changes of the key are encoded, and applied on receipt.
    madeFlag = 1,
    appliedFlag = 2,
};

// A further class that has the key (the classes taking in a mixin).
struct Candidate {
    core::TypeKey owner;
    const Ops* ops;
};

struct KeyEntry {
    const Ops* ops = nullptr;  // null: the number names no key
    core::TypeKey owner = 0;
    FieldKind field = FieldKind::callback;
    uint8_t flags = 0;
    std::span<const Candidate> others = {};

    bool made() const { return (flags & madeFlag) != 0; }
    bool applied() const { return (flags & appliedFlag) != 0; }
};

inline constexpr int accessChunkCount = 9;
inline constexpr int accessChunkSize = 128;
extern const KeyEntry accessChunk0[accessChunkSize];
extern const KeyEntry accessChunk1[accessChunkSize];
extern const KeyEntry accessChunk2[accessChunkSize];
extern const KeyEntry accessChunk3[accessChunkSize];
extern const KeyEntry accessChunk4[accessChunkSize];
extern const KeyEntry accessChunk5[accessChunkSize];
extern const KeyEntry accessChunk6[accessChunkSize];
extern const KeyEntry accessChunk7[accessChunkSize];
extern const KeyEntry accessChunk8[accessChunkSize];
extern const KeyEntry* const accessChunks[accessChunkCount];

// Pre-order numbers of the class tree: a class's subclasses number from its
// `first` to its `last`; 0 for mixins and numbers that name no type.
struct TypeRank {
    uint16_t first = 0;
    uint16_t last = 0;
};
extern const TypeRank typeRanks[maxTypeKey + 1];

inline bool isKindOf(core::TypeKey type, core::TypeKey owner) {
    if (type < 0 || type > maxTypeKey) return false;
    const TypeRank rank = typeRanks[type];
    const TypeRank of = typeRanks[owner];
    return rank.first != 0 && of.first <= rank.first && rank.first <= of.last;
}

// The entry of a key; null for a number that names no key.
inline const KeyEntry* entryOf(core::PropertyKey key) {
    const int chunk = key / accessChunkSize;
    if (key < 0 || chunk >= accessChunkCount) return nullptr;
    const KeyEntry& entry = accessChunks[chunk][key - chunk * accessChunkSize];
    return entry.ops == nullptr ? nullptr : &entry;
}

// The accessors of the entry on this object; null when the object is of no
// class that has the key.
inline const Ops* opsOn(const KeyEntry& entry, const core::Core& object) {
    if (object.modelTag() != ModelObject::tag()) return nullptr;
    const core::TypeKey type = object.coreType();
    if (isKindOf(type, entry.owner)) return entry.ops;
    for (const Candidate& other : entry.others) {
        if (isKindOf(type, other.owner)) return other.ops;
    }
    return nullptr;
}

}  // namespace kavo::model::access

namespace kavo::model {

// Take away the animated value and key state, or the bound value, of a key;
// false when the key has none or the object's class does not have it.
bool resetAnimatedByKey(core::Core& object, core::PropertyKey propertyKey);
bool resetBoundByKey(core::Core& object, core::PropertyKey propertyKey);

}  // namespace kavo::model

// The accessors of one property on its declaring class C, as far as C has
// them. `plainIsCore`: the public setter is the stored value's setter.
#define KAVO_PROPERTY_ACCESS(Access, Kind, T, name, Name, plainIsCore)                           \
    template <class C>                                                                          \
    constexpr ::kavo::model::access::TypedOps<T> Access() {                                     \
        namespace ka = ::kavo::model::access;                                                   \
        using CoreObject = ::kavo::core::Core;                                                  \
        ka::TypedOps<T> ops{};                                                                  \
        ops.field = ::kavo::model::FieldKind::Kind;                                             \
        ops.read = [](const CoreObject& o) -> ka::Read<T> {                                     \
            return static_cast<const C&>(o).name();                                             \
        };                                                                                      \
        ops.get = [](const CoreObject& o) {                                                     \
            return ka::toPropertyValue<T>(static_cast<const C&>(o).name());                     \
        };                                                                                      \
        if constexpr (requires(C& c, T v) { c.set##Name(v); }) {                                \
            ops.set = [](CoreObject& o, ka::Arg<T> v) { static_cast<C&>(o).set##Name(v); };     \
        }                                                                                       \
        if constexpr (requires(C& c, T v) { c.name##Core(v); }) {                               \
            ops.setCore = [](CoreObject& o, ka::Arg<T> v) { static_cast<C&>(o).name##Core(v); }; \
        } else if constexpr (plainIsCore) {                                                     \
            ops.setCore = ops.set;                                                              \
        }                                                                                       \
        if constexpr (requires(C& c, T v) { c.name##Animate(std::optional<T>(v), false); }) {   \
            ops.animate = [](CoreObject& o, ka::Arg<T> v) {                                     \
                static_cast<C&>(o).name##Animate(std::optional<T>(v), false);                   \
            };                                                                                  \
            ops.resetAnimated = [](CoreObject& o) {                                             \
                static_cast<C&>(o).name##Animate(std::nullopt, false);                          \
            };                                                                                  \
        }                                                                                       \
        if constexpr (requires(C& c, T v) { c.name##Bind(std::optional<T>(v)); }) {             \
            ops.bind = [](CoreObject& o, ka::Arg<T> v) {                                        \
                static_cast<C&>(o).name##Bind(std::optional<T>(v));                             \
            };                                                                                  \
            ops.resetBound = [](CoreObject& o) { static_cast<C&>(o).name##Bind(std::nullopt); }; \
        }                                                                                       \
        if constexpr (requires(const C& c) { c.name##KeyState(); }) {                           \
            ops.keyState = [](const CoreObject& o) { return static_cast<const C&>(o).name##KeyState(); }; \
            ops.setKeyState = [](CoreObject& o, ::kavo::model::KeyState s) {                    \
                static_cast<C&>(o).set##Name##KeyState(s);                                      \
            };                                                                                  \
        }                                                                                       \
        return ops;                                                                             \
    }

// A callback key: no value; a read answers the object's operation bound to
// it, and the key has a key state.
#define KAVO_CALLBACK_ACCESS(Access, key, name, Name)                                           \
    template <class C>                                                                          \
    constexpr ::kavo::model::access::Ops Access() {                                             \
        using CoreObject = ::kavo::core::Core;                                                  \
        ::kavo::model::access::Ops ops{};                                                       \
        ops.get = [](const CoreObject& o) {                                                     \
            return ::kavo::model::PropertyValue(::kavo::core::CoreCallable(                     \
                o, key, [](CoreObject& self, const ::kavo::model::CallbackData& data) {         \
                    static_cast<C&>(self).name(data);                                           \
                }));                                                                            \
        };                                                                                      \
        ops.keyState = [](const CoreObject& o) { return static_cast<const C&>(o).name##KeyState(); }; \
        ops.setKeyState = [](CoreObject& o, ::kavo::model::KeyState s) {                        \
            static_cast<C&>(o).set##Name##KeyState(s);                                          \
        };                                                                                      \
        ops.resetAnimated = [](CoreObject& o) {                                                 \
            static_cast<C&>(o).set##Name##KeyState(::kavo::model::KeyState::none);              \
        };                                                                                      \
        return ops;                                                                             \
    }
