#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kavo::model {

// The eleven kinds of property value of the document model.
enum class FieldKind : uint8_t {
    boolean,
    bytes,
    callback,
    color,
    doubleValue,
    fractionalIndex,
    id,
    intValue,
    listId,
    string,
    uint,
};
inline constexpr int fieldKindCount = 11;

// Flag bits of a property key: synced, runtime, animates, binds.
enum PropertyFlag : uint8_t {
    coopFlag = 1,
    runtimeFlag = 2,
    animatesFlag = 4,
    bindsFlag = 8,
};

// How the generated setters of a property behave.
enum class SetterKind : uint8_t {
    plain,             // doubles refuse NaN
    animatable,        // stored, animated and bound values with a key state
    animatableNoBind,  // stored and animated values with a key state
    boundOnly,         // stored and bound values
    computed,          // nothing stored, the hand-written class computes it
    callback,          // no value; its key names an event fired by timelines
    view,              // bits or bytes of another property's stored word
    alias,             // keys 9 and 10: generic reads and writes go to 13 and 14
};

// Which part of the runtime writer writes the property.
enum class RuntimeMode : uint8_t {
    none,
    runtime,
    editorOnly,   // only in the editor's own runtime-encoded copies
    conditional,  // only when the export asks for it
};

// One row of the property key table. Defaults are held as a number or a text,
// read by field kind (ids, lists and fractional indices have fixed defaults).
struct PropertyDefinition {
    int key;
    FieldKind field;
    uint8_t flags;
    uint8_t group;  // 0 for none
    SetterKind setter;
    RuntimeMode runtime;
    bool backup;
    bool hasHook;
    bool editorNotified;
    bool unjournaled;
    int ownerType;  // type key of the declaring type or mixin; 0 for keys 9 and 10
    int viewWord;   // key of the stored word of a view; -1 when the host type decides
    uint32_t viewMask;
    int aliasOf;
    double defaultNumber;
    std::string_view defaultText;
    std::string_view name;         // member name
    std::string_view runtimeName;  // answer of propertyKeyName
    int hiddenWhile;  // key of the bool that, while true, keeps this key out of every export; 0 for
                      // none
    int runtimeHiddenWhile;  // key of the bool that, while true, keeps this key out of runtime
                             // files; 0 for none
    int runtimeNeeds;        // key of the id that must name an object for this key to reach runtime
                             // files; 0 for none

    constexpr bool isCoop() const { return (flags & coopFlag) != 0; }
    constexpr bool isRuntime() const { return (flags & runtimeFlag) != 0; }
    constexpr bool animates() const { return (flags & animatesFlag) != 0; }
    constexpr bool binds() const { return (flags & bindsFlag) != 0; }
};

// One row of the type key table with its place in the class chain.
struct TypeDefinition {
    int key;
    std::string_view name;
    bool isAbstract;
    bool isMixin;
    int parent;  // type key of the parent type; 0 for a root extending Core
    std::span<const int> mixins;
    std::span<const int> ownPropertyKeys;  // declaration order
    std::span<const int> coreTypes;        // own key, ancestors nearest first, own mixins
    // Own id keys, then the parent's set (its mixins' included), then the own mixins'.
    std::span<const int> idPropertyKeys;
};

}  // namespace kavo::model
