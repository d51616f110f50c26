#pragma once

#include <memory>

#include "core/store/core_value.hpp"

namespace kavo::core {

class AnyCoreFieldType;
class Core;

// The object factory and property tables of a document model, by key: what
// the store needs of the generated core context. Stateless and shared by every
// context of one model (documents and detached stores alike); any thread may
// hold it, calls happen on the UI thread.
class CoreDefinitions {
public:
    virtual ~CoreDefinitions() = default;

    // A new detached object of the type with its defaults; null for an unknown key.
    virtual std::shared_ptr<Core> makeCoreInstance(TypeKey typeKey) const = 0;
    // The field type of a property key; null for a key this build does not know.
    virtual const AnyCoreFieldType* coreType(PropertyKey propertyKey) const = 0;
    // Whether changes of the key are sent to collaborators (keys 1 and 2 are).
    virtual bool isCoopProperty(PropertyKey propertyKey) const = 0;
    // The effective value (bound, else animated, else stored); monostate when
    // the object has no such property.
    virtual CoreValue getObjectProperty(const Core& object, PropertyKey propertyKey) const = 0;
    // Stores through the property's core setter (no animation routing).
    virtual void setObjectPropertyCore(Core& object, PropertyKey propertyKey,
                                       const CoreValue& value) const = 0;
    // Clears the animated value and sets the key state to none.
    virtual void resetAnimated(Core& object, PropertyKey propertyKey) const = 0;
    // Drops the data-bound value.
    virtual void resetBinded(Core& object, PropertyKey propertyKey) const = 0;
};

}  // namespace kavo::core
