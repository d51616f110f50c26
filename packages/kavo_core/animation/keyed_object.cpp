#include "kavo_core/animation/keyed_object.hpp"

#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& keyedObjectLog() {
    static const auto& log = utilities::Logger::get("animation");
    return log;
}

const Artboard* artboardOfTarget(const Component& target) {
    if (const auto* board = dynamic_cast<const Artboard*>(&target)) return board;
    return target.artboard();
}

}  // namespace

std::shared_ptr<LinearAnimation> KeyedObject::animation() const {
    core::CoreContext* context = nullableContext();
    if (context == nullptr || animationId() == core::Id::zero) return nullptr;
    return context->resolve<LinearAnimation>(animationId());
}

KeyedProperty* KeyedObject::getKeyed(core::PropertyKey propertyKey) const {
    const auto it = keyedProperties_.find(propertyKey);
    return it == keyedProperties_.end() ? nullptr : it->second.get();
}

std::shared_ptr<KeyedProperty> KeyedObject::makeKeyed(core::PropertyKey propertyKey) {
    auto property = std::make_shared<KeyedProperty>();
    property->setKeyedObjectId(id());
    property->setPropertyKey(propertyKey);
    context().addObject(property);
    internalAddKeyedProperty(*property);
    return property;
}

bool KeyedObject::isValidKeyedProperty(const KeyedProperty& keyedProperty) const {
    const auto it = keyedProperties_.find(static_cast<core::PropertyKey>(keyedProperty.propertyKey()));
    if (it == keyedProperties_.end() || it->second.get() == &keyedProperty) return true;
    keyedObjectLog().severe(
        "Trying to add a KeyedProperty for a propertythat's already keyed in this "
        "LinearAnimation?!");
    return false;
}

bool KeyedObject::internalAddKeyedProperty(KeyedProperty& keyedProperty) {
    if (!isValidKeyedProperty(keyedProperty)) return false;
    auto& slot = keyedProperties_[static_cast<core::PropertyKey>(keyedProperty.propertyKey())];
    if (slot.get() != &keyedProperty) {
        slot = std::static_pointer_cast<KeyedProperty>(keyedProperty.shared_from_this());
        revision_++;
    }
    return true;
}

bool KeyedObject::internalRemoveKeyedProperty(KeyedProperty& keyedProperty) {
    // Found by identity: its key may have changed since it joined.
    auto it = keyedProperties_.begin();
    while (it != keyedProperties_.end() && it->second.get() != &keyedProperty) ++it;
    if (it == keyedProperties_.end()) return false;
    keyedProperties_.erase(it);
    revision_++;
    internalKeyFramesChanged();
    if (keyedProperties_.empty() && nullableContext() != nullptr) context().removeObject(*this);
    return true;
}

void KeyedObject::internalKeyFramesChanged() {
    if (auto timeline = animation()) timeline->internalKeyFramesChanged();
}

void KeyedObject::internalKeyFrameValueChanged() {
    if (auto timeline = animation()) timeline->internalKeyFrameValueChanged();
}

void KeyedObject::apply(KavoCoreContext& core, const LinearAnimationInstance* instance,
                        double time, double mix) {
    auto target = core.resolve<core::Core>(objectId());
    if (target == nullptr) return;
    const uint64_t revision = revision_;
    for (auto it = keyedProperties_.begin(); it != keyedProperties_.end(); ++it) {
        const std::shared_ptr<KeyedProperty> property = it->second;
        property->apply(*target, instance, time, mix);
        if (revision_ != revision) throw fractional::ConcurrentModificationError();
    }
}

void KeyedObject::reportKeyedCallbacks(bool isAtStartFrame, KeyedCallbackReporter& reporter,
                                       double fromSeconds, double toSeconds) const {
    std::vector<std::shared_ptr<KeyedProperty>> properties;
    for (const auto& [key, property] : keyedProperties_) {
        if (property->isCallback()) properties.push_back(property);
    }
    for (const auto& property : properties) {
        property->reportKeyedCallbacks(objectId(), isAtStartFrame, reporter, fromSeconds,
                                       toSeconds);
    }
}

bool KeyedObject::validate() {
    auto timeline = animation();
    if (timeline == nullptr) return false;
    auto target = context().resolve<Component>(objectId());
    if (target == nullptr) return false;
    if (!timeline->internalCheckAddKeyedObject(*this)) {
        keyedObjectLog().fine("Animation already keyed this " + target->toString() + ".");
        return false;
    }
    const Artboard* board = artboardOfTarget(*target);
    if (board == nullptr || board->id() != timeline->artboardId()) {
        keyedObjectLog().fine("Removing KeyedObject as it referred to an object in another artboard.");
        return false;
    }
    return true;
}

void KeyedObject::onAdded() {
    if (auto timeline = animation()) timeline->internalAddKeyedObject(*this);
    targetLink_.follow(*this, objectId());
}

void KeyedObject::onRemoved() {
    targetLink_.release();
    if (auto timeline = animation()) timeline->internalRemoveKeyedObject(*this);
    auto properties = std::move(keyedProperties_);
    keyedProperties_.clear();
    revision_++;
    if (nullableContext() != nullptr) {
        for (const auto& [key, property] : properties) context().removeObject(*property);
    }
    keyframesMoved_.dispose();
    KeyedObjectBase::onRemoved();
}

void KeyedObject::objectIdChanged(const core::Id& from, const core::Id& to) {
    if (auto timeline = animation()) timeline->remapInternalKeyedObject(from, *this);
    targetLink_.follow(*this, to);
    warnUnanimatableKeys();
}

void KeyedObject::animationIdChanged(const core::Id& from, const core::Id& to) {
    if (from != core::Id::zero) {
        if (auto timeline = context().resolve<LinearAnimation>(from)) {
            timeline->internalRemoveKeyedObject(*this);
        }
    }
    if (to != core::Id::zero) {
        if (auto timeline = context().resolve<LinearAnimation>(to)) {
            timeline->internalAddKeyedObject(*this);
        }
    }
}

void KeyedObject::warnUnanimatableKeys() const {
    auto target = context().resolve<core::Core>(objectId());
    if (target == nullptr) return;
    for (const auto& [key, property] : keyedProperties_) {
        if (!property->animates(*target)) {
            keyedObjectLog().warning("Keyed object " + id().toString() + " now names " +
                                     objectId().toString() + ", which cannot animate key " +
                                     std::to_string(key) + "; that key is skipped");
        }
    }
}

}  // namespace kavo::model
