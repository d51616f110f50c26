#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/collab/coop_context.hpp"
#include "core/store/core_definitions.hpp"
#include "kavo_core/base/callback_data.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/property_value.hpp"

namespace kavo::model {

// The object factory and property tables of the document model, shared by
// every context of the model. Stateless.
class KavoCoreDefinitions final : public core::CoreDefinitions {
public:
    static const std::shared_ptr<const KavoCoreDefinitions>& shared();

    std::shared_ptr<core::Core> makeCoreInstance(core::TypeKey typeKey) const override;
    const core::AnyCoreFieldType* coreType(core::PropertyKey propertyKey) const override;
    bool isCoopProperty(core::PropertyKey propertyKey) const override;
    // Keys 9 and 10 read and write Node's 13 and 14.
    core::CoreValue getObjectProperty(const core::Core& object,
                                      core::PropertyKey propertyKey) const override;
    void setObjectPropertyCore(core::Core& object, core::PropertyKey propertyKey,
                               const core::CoreValue& value) const override;
    void resetAnimated(core::Core& object, core::PropertyKey propertyKey) const override;
    void resetBinded(core::Core& object, core::PropertyKey propertyKey) const override;
};

// A typed read, an animate or bind operation or a key-state read by key on an
// object whose class does not have the key: a failed cast, before anything
// changed.
class PropertyClassError : public std::bad_cast {
public:
    PropertyClassError(core::PropertyKey propertyKey, core::TypeKey typeKey);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The document context of the model: the collaboration store over the
// model's definitions with the class-wide lookups by key. Documents extend it.
//
// Reads and writes by key go through one table of the accessors of every key
// on its declaring class: a key that names nothing, or is of another field
// type than the operation's, does nothing (a read gives its default); an
// object of another class does nothing too, except where noted.
class KavoCoreContext : public core::CoopContext {
public:
    KavoCoreContext();

    // ---- Reads by key ----
    // The effective value, as the property's getter gives it; noPropertyValue
    // for a key the object's class does not have. Texts and lists by reference.
    static PropertyValue getPropertyValue(const core::Core& object, core::PropertyKey propertyKey);
    // Typed reads: the default of the type for a key of another field type;
    // PropertyClassError for an object whose class does not have the key.
    static double getDouble(const core::Core& object, core::PropertyKey propertyKey);
    static int64_t getUint(const core::Core& object, core::PropertyKey propertyKey);
    static int64_t getColor(const core::Core& object, core::PropertyKey propertyKey);
    static int64_t getInt(const core::Core& object, core::PropertyKey propertyKey);
    static bool getBool(const core::Core& object, core::PropertyKey propertyKey);
    static core::Id getId(const core::Core& object, core::PropertyKey propertyKey);
    static const std::string& getString(const core::Core& object, core::PropertyKey propertyKey);
    static const core::IdList& getListId(const core::Core& object, core::PropertyKey propertyKey);
    static fractional::FractionalIndex getFractionalIndex(const core::Core& object,
                                                          core::PropertyKey propertyKey);
    static const core::Bytes& getBytes(const core::Core& object, core::PropertyKey propertyKey);

    // ---- Writes by key ----
    // Through the public setter (key-frames in animate mode) or the core
    // setter (the stored value only); a value of another kind than the key's
    // field type, the marker included, is ignored.
    static void setPropertyValue(core::Core& object, core::PropertyKey propertyKey,
                                 const PropertyValue& value);
    static void setPropertyValueCore(core::Core& object, core::PropertyKey propertyKey,
                                     const PropertyValue& value);
    // Typed core writes; a computed property takes nothing.
    static void setDouble(core::Core& object, core::PropertyKey propertyKey, double value);
    static void setUint(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void setColor(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void setInt(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void setBool(core::Core& object, core::PropertyKey propertyKey, bool value);
    static void setId(core::Core& object, core::PropertyKey propertyKey, const core::Id& value);
    static void setString(core::Core& object, core::PropertyKey propertyKey,
                          const std::string& value);
    static void setListId(core::Core& object, core::PropertyKey propertyKey,
                          const core::IdList& value);
    static void setFractionalIndex(core::Core& object, core::PropertyKey propertyKey,
                                   const fractional::FractionalIndex& value);
    static void setBytes(core::Core& object, core::PropertyKey propertyKey,
                         const core::Bytes& value);

    // ---- Animated and bound values, key states ----
    // The animated value (never auto-keyed) or the bound value of an
    // animatable or bindable key; PropertyClassError for an object whose class
    // does not have the key. Taken away again by resetAnimated and resetBinded.
    static void animateDouble(core::Core& object, core::PropertyKey propertyKey, double value);
    static void animateUint(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void animateColor(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void animateInt(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void animateBool(core::Core& object, core::PropertyKey propertyKey, bool value);
    static void animateId(core::Core& object, core::PropertyKey propertyKey, const core::Id& value);
    static void animateString(core::Core& object, core::PropertyKey propertyKey,
                              const std::string& value);
    static void bindDouble(core::Core& object, core::PropertyKey propertyKey, double value);
    static void bindUint(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void bindColor(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void bindInt(core::Core& object, core::PropertyKey propertyKey, int64_t value);
    static void bindBool(core::Core& object, core::PropertyKey propertyKey, bool value);
    static void bindId(core::Core& object, core::PropertyKey propertyKey, const core::Id& value);
    static void bindString(core::Core& object, core::PropertyKey propertyKey,
                           const std::string& value);
    // None for a key without a key state; PropertyClassError for an object
    // whose class does not have the key.
    static std::optional<KeyState> getKeyState(const core::Core& object,
                                               core::PropertyKey propertyKey);
    static void setKeyState(core::Core& object, core::PropertyKey propertyKey, KeyState state);

    // A change of an editor-notified property (per-user editor state); the
    // document forwards it to its delegates.
    virtual void editorPropertyChanged(core::Core& object, core::PropertyKey propertyKey,
                                       const core::CoreValue& value);

    static std::string_view propertyKeyName(core::PropertyKey propertyKey);
    static std::string_view propertyKeyGroupName(core::PropertyKey propertyKey);
    static int propertyKeyGroupHashCode(core::PropertyKey propertyKey);
    static bool isRuntimeProperty(core::PropertyKey propertyKey);
    static bool animates(core::PropertyKey propertyKey);
    static bool binds(core::PropertyKey propertyKey);
    static std::string_view objectName(core::TypeKey typeKey);
    // Fires the callback property of the object (Event.trigger, the triggers'
    // fire); any other key or class does nothing.
    static void setCallback(core::Core& object, core::PropertyKey propertyKey,
                            const CallbackData& data);

protected:
    // Collaboration changes of the model's keys by their field type; keys 1
    // and 2 as the store makes them.
    std::optional<core::ChangeValue> makeCoopChange(core::PropertyKey propertyKey,
                                                    const core::CoreValue& value) override;
    // Each change read over its own payload: key 2 removes the object and
    // ends the list, key 1 is skipped, a key that is applied on receipt goes
    // to the typed core write, any other is skipped unread. A malformed
    // payload throws and leaves the later changes unapplied.
    void applyCoopChanges(const core::ObjectChanges& changes) override;
    void applyCoopProperty(core::Core& object, core::PropertyKey propertyKey,
                           const core::Bytes& value) override;

private:
    static void applyCoopValue(core::Core& object, core::PropertyKey propertyKey,
                               std::span<const uint8_t> payload);
};

}  // namespace kavo::model
