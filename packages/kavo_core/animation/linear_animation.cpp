#include "kavo_core/animation/linear_animation.hpp"

#include <cmath>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/key_frame.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& linearAnimationLog() {
    static const auto& log = utilities::Logger::get("animation");
    return log;
}

bool refusesFps(int64_t value, const core::Id& id) {
    if (value >= LinearAnimation::minFps) return false;
    linearAnimationLog().warning("Refused frame rate " + std::to_string(value) + " of timeline " +
                                 id.toString());
    return true;
}

}  // namespace

void LinearAnimation::setFps(int64_t value) {
    if (refusesFps(value, id())) return;
    LinearAnimationBase::setFps(value);
}

bool LinearAnimation::setPropertyCore(core::PropertyKey propertyKey, const core::CoreValue& value) {
    if (propertyKey == fpsPropertyKey) {
        if (const auto* fps = std::get_if<int64_t>(&value); fps != nullptr && refusesFps(*fps, id())) {
            return true;
        }
    }
    return LinearAnimationBase::setPropertyCore(propertyKey, value);
}

Loop LinearAnimation::loop() const { return storedEnum<Loop>(loopValue(), 3); }

TimelineTagDisplay LinearAnimation::tagDisplay() const {
    return storedEnum<TimelineTagDisplay>(displayOptions() & tagDisplayMask, 3);
}

int64_t LinearAnimation::normalizedDuration() const {
    const double speed = this->speed() == 0.0 ? 1.0 : std::abs(this->speed());
    return static_cast<int64_t>(std::round(durationSeconds() * 60.0 / speed));
}

KeyedObject* LinearAnimation::getKeyed(const core::Id& objectId) const {
    const auto it = keyedObjects_.find(objectId);
    return it == keyedObjects_.end() ? nullptr : it->second.get();
}

std::shared_ptr<KeyedObject> LinearAnimation::makeKeyed(const core::Core& object) {
    auto keyed = std::make_shared<KeyedObject>();
    keyed->setObjectId(object.id());
    keyed->setAnimationId(id());
    context().addObject(keyed);
    internalAddKeyedObject(*keyed);
    return keyed;
}

bool LinearAnimation::internalCheckAddKeyedObject(const KeyedObject& keyedObject) const {
    const auto it = keyedObjects_.find(keyedObject.objectId());
    return it == keyedObjects_.end() || it->second.get() == &keyedObject;
}

bool LinearAnimation::internalAddKeyedObject(KeyedObject& keyedObject) {
    if (!internalCheckAddKeyedObject(keyedObject)) return false;
    auto& slot = keyedObjects_[keyedObject.objectId()];
    if (slot.get() != &keyedObject) {
        slot = std::static_pointer_cast<KeyedObject>(keyedObject.shared_from_this());
        revision_++;
    }
    return true;
}

bool LinearAnimation::remapInternalKeyedObject(const core::Id& fromId, KeyedObject& keyedObject) {
    if (!internalCheckAddKeyedObject(keyedObject)) return false;
    const auto it = keyedObjects_.find(fromId);
    if (it != keyedObjects_.end() && it->second.get() == &keyedObject) keyedObjects_.erase(it);
    keyedObjects_[keyedObject.objectId()] =
        std::static_pointer_cast<KeyedObject>(keyedObject.shared_from_this());
    revision_++;
    return true;
}

bool LinearAnimation::internalRemoveKeyedObject(KeyedObject& keyedObject) {
    auto it = keyedObjects_.find(keyedObject.objectId());
    if (it == keyedObjects_.end() || it->second.get() != &keyedObject) {
        // Its target may have changed since it joined.
        it = keyedObjects_.begin();
        while (it != keyedObjects_.end() && it->second.get() != &keyedObject) ++it;
        if (it == keyedObjects_.end()) return false;
    }
    keyedObjects_.erase(it);
    revision_++;
    internalKeyFramesChanged();
    return true;
}

bool LinearAnimation::removeObjectKeys(const core::Id& objectId) {
    const auto it = keyedObjects_.find(objectId);
    if (it == keyedObjects_.end()) return false;
    const std::shared_ptr<KeyedObject> keyed = it->second;
    std::vector<std::shared_ptr<KeyFrame>> keyframes;
    for (const auto& [key, property] : keyed->keyedProperties()) {
        keyframes.insert(keyframes.end(), property->keyframes().begin(),
                         property->keyframes().end());
    }
    for (const auto& keyframe : keyframes) context().removeObject(*keyframe);
    return !keyframes.empty();
}

void LinearAnimation::apply(KavoCoreContext& core, double time, double mix,
                            const LinearAnimationInstance* instance) {
    if (quantize()) {
        const auto rate = static_cast<double>(playFps());
        time = std::floor(time * rate) / rate;
    }
    const uint64_t revision = revision_;
    for (auto it = keyedObjects_.begin(); it != keyedObjects_.end(); ++it) {
        const std::shared_ptr<KeyedObject> keyed = it->second;
        keyed->apply(core, instance, time, mix);
        if (revision_ != revision) throw fractional::ConcurrentModificationError();
    }
}

void LinearAnimation::reportKeyedCallbacks(KeyedCallbackReporter& reporter, int speedDirection,
                                           double fromSeconds, double toSeconds,
                                           bool fromPong) const {
    const double startingPoint =
        speed() * speedDirection >= 0 ? startSeconds() : endSeconds();
    const bool isAtStartFrame = fromSeconds == startingPoint;
    if (isAtStartFrame && fromPong) return;
    std::vector<std::shared_ptr<KeyedObject>> keyed;
    keyed.reserve(keyedObjects_.size());
    for (const auto& [objectId, object] : keyedObjects_) keyed.push_back(object);
    for (const auto& object : keyed) {
        object->reportKeyedCallbacks(isAtStartFrame, reporter, fromSeconds, toSeconds);
    }
}

void LinearAnimation::onRemoved() {
    auto keyed = std::move(keyedObjects_);
    keyedObjects_.clear();
    revision_++;
    if (nullableContext() != nullptr) {
        for (const auto& [objectId, object] : keyed) context().removeObject(*object);
    }
    keyframesChanged_.dispose();
    keyframeValuesChanged_.dispose();
    LinearAnimationBase::onRemoved();
}

}  // namespace kavo::model
