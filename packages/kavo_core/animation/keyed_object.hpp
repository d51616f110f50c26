#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/document/removal_link.hpp"
#include "kavo_core/generated/keyed_object_base.hpp"

namespace kavo::model {

class KavoCoreContext;
class KeyedCallbackReporter;
class KeyedProperty;
class LinearAnimation;
class LinearAnimationInstance;

// The keyed properties of one animated object in one timeline, one per
// property key. Goes with its object. UI thread only.
class KeyedObject : public KeyedObjectBase, public DocumentHooks {
public:
    using KeyedProperties = std::map<core::PropertyKey, std::shared_ptr<KeyedProperty>>;

    const KeyedProperties& keyedProperties() const { return keyedProperties_; }
    std::shared_ptr<LinearAnimation> animation() const;
    KeyedProperty* getKeyed(core::PropertyKey propertyKey) const;
    // Adds a new keyed property for the key to the document.
    std::shared_ptr<KeyedProperty> makeKeyed(core::PropertyKey propertyKey);

    bool isValidKeyedProperty(const KeyedProperty& keyedProperty) const;
    bool internalAddKeyedProperty(KeyedProperty& keyedProperty);
    bool internalRemoveKeyedProperty(KeyedProperty& keyedProperty);
    void internalKeyFramesChanged();
    void internalKeyFrameValueChanged();
    void internalKeyFramesMoved() { keyframesMoved_.notify(); }
    Notifier& keyframesMoved() { return keyframesMoved_; }

    // Applies every keyed property to the object `objectId` names in `core`;
    // nothing when it names none. Properties whose key the object cannot
    // take are skipped.
    void apply(KavoCoreContext& core, const LinearAnimationInstance* instance, double time,
               double mix);
    void reportKeyedCallbacks(bool isAtStartFrame, KeyedCallbackReporter& reporter,
                              double fromSeconds, double toSeconds) const;

    bool validate() override;
    void onAdded() override;
    void onRemoved() override;

protected:
    void objectIdChanged(const core::Id& from, const core::Id& to) override;
    void animationIdChanged(const core::Id& from, const core::Id& to) override;

private:
    // Logs the keyed properties the current target cannot take.
    void warnUnanimatableKeys() const;

    KeyedProperties keyedProperties_;
    // Bumped by every change of the map, so a walk notices a change made
    // from inside it.
    uint64_t revision_ = 0;
    RemovalLink targetLink_;
    Notifier keyframesMoved_;
};

}  // namespace kavo::model
