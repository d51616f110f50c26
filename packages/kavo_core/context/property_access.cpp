#include "kavo_core/context/property_access.hpp"

#include <utility>

#include "core/codec/core_field_types.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::model {

namespace access {

const KeyEntry* const accessChunks[accessChunkCount] = {
    accessChunk0, accessChunk1, accessChunk2, accessChunk3, accessChunk4,
    accessChunk5, accessChunk6, accessChunk7, accessChunk8,
};

}  // namespace access

core::CoreValue toCoreValue(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> core::CoreValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, NoPropertyValue>) {
                return {};
            } else if constexpr (std::is_same_v<V, ValueRef<std::string>> ||
                                 std::is_same_v<V, ValueRef<core::IdList>> ||
                                 std::is_same_v<V, ValueRef<core::Bytes>>) {
                return core::CoreValue(v.get());
            } else {
                return core::CoreValue(v);
            }
        },
        value);
}

PropertyClassError::PropertyClassError(core::PropertyKey propertyKey, core::TypeKey typeKey)
    : message_("an object of type " + std::to_string(typeKey) + " has no property key " +
               std::to_string(propertyKey)) {}

namespace {

using access::Arg;
using access::KeyEntry;
using access::Ops;
using access::Read;
using access::TypedOps;

template <FieldKind K>
using ValueT = access::ValueOf<K>;

// The accessors of a key of field kind K on the object, when the member asked
// for exists: null for another kind, a key without it or (when not `strict`)
// an object of another class; PropertyClassError for that object when strict.
template <FieldKind K, class Member>
const TypedOps<ValueT<K>>* typedOpsOn(const core::Core& object, core::PropertyKey key,
                                      Member TypedOps<ValueT<K>>::*member, bool strict) {
    const KeyEntry* entry = access::entryOf(key);
    if (entry == nullptr || entry->field != K) return nullptr;
    using Typed = TypedOps<ValueT<K>>;
    if (static_cast<const Typed*>(entry->ops)->*member == nullptr) return nullptr;
    const Ops* ops = access::opsOn(*entry, object);
    if (ops == nullptr) {
        if (strict) throw PropertyClassError(key, object.coreType());
        return nullptr;
    }
    return static_cast<const Typed*>(ops);
}

template <FieldKind K>
Read<ValueT<K>> readTyped(const core::Core& object, core::PropertyKey key,
                          Read<ValueT<K>> fallback) {
    const auto* ops = typedOpsOn<K>(object, key, &TypedOps<ValueT<K>>::read, true);
    return ops == nullptr ? fallback : ops->read(object);
}

// Runs one write member (set, setCore, animate, bind) of a key of kind K.
template <FieldKind K>
void writeTyped(core::Core& object, core::PropertyKey key, Arg<ValueT<K>> value,
                void (*TypedOps<ValueT<K>>::*member)(core::Core&, Arg<ValueT<K>>), bool strict) {
    if (const auto* ops = typedOpsOn<K>(object, key, member, strict)) (ops->*member)(object, value);
}

// Calls `f` with the field kind as a compile-time constant.
template <class F>
void withKind(FieldKind kind, F&& f) {
    switch (kind) {
        case FieldKind::boolean:
            return f(std::integral_constant<FieldKind, FieldKind::boolean>{});
        case FieldKind::bytes:
            return f(std::integral_constant<FieldKind, FieldKind::bytes>{});
        case FieldKind::color:
            return f(std::integral_constant<FieldKind, FieldKind::color>{});
        case FieldKind::doubleValue:
            return f(std::integral_constant<FieldKind, FieldKind::doubleValue>{});
        case FieldKind::fractionalIndex:
            return f(std::integral_constant<FieldKind, FieldKind::fractionalIndex>{});
        case FieldKind::id:
            return f(std::integral_constant<FieldKind, FieldKind::id>{});
        case FieldKind::intValue:
            return f(std::integral_constant<FieldKind, FieldKind::intValue>{});
        case FieldKind::listId:
            return f(std::integral_constant<FieldKind, FieldKind::listId>{});
        case FieldKind::string:
            return f(std::integral_constant<FieldKind, FieldKind::string>{});
        case FieldKind::uint:
            return f(std::integral_constant<FieldKind, FieldKind::uint>{});
        case FieldKind::callback:
            return;
    }
}

// The value of kind T a PropertyValue holds, or null.
template <class T>
const T* propertyValueAs(const PropertyValue& value) {
    if constexpr (access::byReference<T>) {
        const auto* held = std::get_if<ValueRef<T>>(&value);
        return held == nullptr ? nullptr : &held->get();
    } else {
        return std::get_if<T>(&value);
    }
}

void writeValue(core::Core& object, core::PropertyKey key, const PropertyValue& value,
                bool core) {
    const KeyEntry* entry = access::entryOf(key);
    if (entry == nullptr) return;
    withKind(entry->field, [&](auto kind) {
        constexpr FieldKind K = decltype(kind)::value;
        using T = ValueT<K>;
        const T* typed = propertyValueAs<T>(value);
        if (typed == nullptr) return;
        writeTyped<K>(object, key, *typed, core ? &TypedOps<T>::setCore : &TypedOps<T>::set,
                      false);
    });
}

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

template <FieldKind K>
const core::CoreFieldType<ValueT<K>>& codecOf() {
    return static_cast<const core::CoreFieldType<ValueT<K>>&>(fieldType(K));
}

}  // namespace

PropertyValue KavoCoreContext::getPropertyValue(const core::Core& object,
                                                core::PropertyKey propertyKey) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr) return noPropertyValue;
    const Ops* ops = access::opsOn(*entry, object);
    return ops == nullptr ? PropertyValue(noPropertyValue) : ops->get(object);
}

#define KAVO_TYPED_READ(Name, Kind, Result, fallback)                                     \
    Result KavoCoreContext::get##Name(const core::Core& object, core::PropertyKey propertyKey) { \
        return readTyped<FieldKind::Kind>(object, propertyKey, fallback);                   \
    }

KAVO_TYPED_READ(Double, doubleValue, double, 0.0)
KAVO_TYPED_READ(Uint, uint, int64_t, 0)
KAVO_TYPED_READ(Color, color, int64_t, 0)
KAVO_TYPED_READ(Int, intValue, int64_t, 0)
KAVO_TYPED_READ(Bool, boolean, bool, false)
KAVO_TYPED_READ(Id, id, core::Id, core::Id::zero)
KAVO_TYPED_READ(String, string, const std::string&, emptyText())
KAVO_TYPED_READ(ListId, listId, const core::IdList&, *defaultIdList())
KAVO_TYPED_READ(FractionalIndex, fractionalIndex, fractional::FractionalIndex,
                fractional::FractionalIndex::invalid())
KAVO_TYPED_READ(Bytes, bytes, const core::Bytes&, *defaultBytes())

#undef KAVO_TYPED_READ

void KavoCoreContext::setPropertyValue(core::Core& object, core::PropertyKey propertyKey,
                                       const PropertyValue& value) {
    writeValue(object, propertyKey, value, false);
}
void KavoCoreContext::setPropertyValueCore(core::Core& object, core::PropertyKey propertyKey,
                                           const PropertyValue& value) {
    writeValue(object, propertyKey, value, true);
}

#define KAVO_TYPED_WRITES(Name, Kind, Param)                                                   \
    void KavoCoreContext::set##Name(core::Core& object, core::PropertyKey propertyKey,         \
                                    Param value) {                                             \
        writeTyped<FieldKind::Kind>(object, propertyKey, value,                                \
                                    &TypedOps<ValueT<FieldKind::Kind>>::setCore, false);       \
    }
#define KAVO_OVERRIDE_WRITES(Name, Kind, Param)                                                \
    KAVO_TYPED_WRITES(Name, Kind, Param)                                                       \
    void KavoCoreContext::animate##Name(core::Core& object, core::PropertyKey propertyKey,     \
                                        Param value) {                                         \
        writeTyped<FieldKind::Kind>(object, propertyKey, value,                                \
                                    &TypedOps<ValueT<FieldKind::Kind>>::animate, true);        \
    }                                                                                          \
    void KavoCoreContext::bind##Name(core::Core& object, core::PropertyKey propertyKey,        \
                                     Param value) {                                            \
        writeTyped<FieldKind::Kind>(object, propertyKey, value,                                \
                                    &TypedOps<ValueT<FieldKind::Kind>>::bind, true);           \
    }

KAVO_OVERRIDE_WRITES(Double, doubleValue, double)
KAVO_OVERRIDE_WRITES(Uint, uint, int64_t)
KAVO_OVERRIDE_WRITES(Color, color, int64_t)
KAVO_OVERRIDE_WRITES(Int, intValue, int64_t)
KAVO_OVERRIDE_WRITES(Bool, boolean, bool)
KAVO_OVERRIDE_WRITES(Id, id, const core::Id&)
KAVO_OVERRIDE_WRITES(String, string, const std::string&)
KAVO_TYPED_WRITES(ListId, listId, const core::IdList&)
KAVO_TYPED_WRITES(FractionalIndex, fractionalIndex, const fractional::FractionalIndex&)
KAVO_TYPED_WRITES(Bytes, bytes, const core::Bytes&)

#undef KAVO_OVERRIDE_WRITES
#undef KAVO_TYPED_WRITES

std::optional<KeyState> KavoCoreContext::getKeyState(const core::Core& object,
                                                     core::PropertyKey propertyKey) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || entry->ops->keyState == nullptr) return std::nullopt;
    const Ops* ops = access::opsOn(*entry, object);
    if (ops == nullptr) throw PropertyClassError(propertyKey, object.coreType());
    return ops->keyState(object);
}

void KavoCoreContext::setKeyState(core::Core& object, core::PropertyKey propertyKey,
                                  KeyState state) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || entry->ops->setKeyState == nullptr) return;
    if (const Ops* ops = access::opsOn(*entry, object)) ops->setKeyState(object, state);
}

bool resetAnimatedByKey(core::Core& object, core::PropertyKey propertyKey) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || entry->ops->resetAnimated == nullptr) return false;
    const Ops* ops = access::opsOn(*entry, object);
    if (ops == nullptr) return false;
    // The animated value goes before the key state.
    ops->resetAnimated(object);
    if (ops->setKeyState != nullptr) ops->setKeyState(object, KeyState::none);
    return true;
}

bool resetBoundByKey(core::Core& object, core::PropertyKey propertyKey) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || entry->ops->resetBound == nullptr) return false;
    const Ops* ops = access::opsOn(*entry, object);
    if (ops == nullptr) return false;
    ops->resetBound(object);
    return true;
}

// ---- Collaboration changes ----

std::optional<core::ChangeValue> KavoCoreContext::makeCoopChange(core::PropertyKey propertyKey,
                                                                 const core::CoreValue& value) {
    if (propertyKey == core::addedPropertyKey || propertyKey == core::removedPropertyKey) {
        return CoopContext::makeCoopChange(propertyKey, value);
    }
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || !entry->made()) return std::nullopt;
    std::optional<core::ChangeValue> bytes;
    withKind(entry->field, [&](auto kind) {
        constexpr FieldKind K = decltype(kind)::value;
        // Kinds stay apart: an integer is no double and a double no integer.
        // The collaboration form never narrows a double, whatever an export
        // running meanwhile writes.
        if (const auto* typed = std::get_if<ValueT<K>>(&value)) {
            bytes = codecOf<K>().serializeChange(*typed);
        }
    });
    return bytes;
}

void KavoCoreContext::applyCoopChanges(const core::ObjectChanges& changes) {
    auto object = resolve(changes.objectId);
    if (!object) return;
    for (const auto& change : changes.changes) {
        if (change.key == core::addedPropertyKey) continue;
        if (change.key == core::removedPropertyKey) {
            // Nothing touches the object once the store let it go.
            removeObject(*object);
            return;
        }
        if (change.key < 0 || change.key > maxPropertyKey) continue;
        applyCoopValue(*object, static_cast<core::PropertyKey>(change.key), change.value.bytes());
    }
}

void KavoCoreContext::applyCoopProperty(core::Core& object, core::PropertyKey propertyKey,
                                        const core::Bytes& value) {
    applyCoopValue(object, propertyKey, value);
}

void KavoCoreContext::applyCoopValue(core::Core& object, core::PropertyKey propertyKey,
                                     std::span<const uint8_t> payload) {
    const KeyEntry* entry = access::entryOf(propertyKey);
    if (entry == nullptr || !entry->applied()) return;
    withKind(entry->field, [&](auto kind) {
        constexpr FieldKind K = decltype(kind)::value;
        native::BinaryReader reader(payload);
        const ValueT<K> decoded = codecOf<K>().deserialize(reader);
        writeTyped<K>(object, propertyKey, decoded, &TypedOps<ValueT<K>>::setCore, false);
    });
}

}  // namespace kavo::model
