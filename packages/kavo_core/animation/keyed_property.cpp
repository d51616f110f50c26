#include "kavo_core/animation/keyed_property.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kavo_core/animation/animatable_key.hpp"
#include "kavo_core/animation/interpolating_key_frame.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/property_lookup.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& keyedPropertyLog() {
    static const auto& log = utilities::Logger::get("animation");
    return log;
}

KeyState keyStateNear(double keyframeSeconds, double time) {
    return std::abs(keyframeSeconds - time) >= KeyedProperty::precision ? KeyState::interpolated
                                                                        : KeyState::keyframe;
}

// Frame first; on one frame the greater id sorts last and so survives the merge.
bool keyFrameOrder(const std::shared_ptr<KeyFrame>& a, const std::shared_ptr<KeyFrame>& b) {
    if (a->frame() != b->frame()) return a->frame() < b->frame();
    const core::Id& x = a->id();
    const core::Id& y = b->id();
    return x.client() != y.client() ? x.client() < y.client() : x.object() < y.object();
}

}  // namespace

KeyedProperty::~KeyedProperty() = default;

std::shared_ptr<KeyedObject> KeyedProperty::keyedObject() const {
    core::CoreContext* context = nullableContext();
    if (context == nullptr || keyedObjectId() == core::Id::zero) return nullptr;
    return context->resolve<KeyedObject>(keyedObjectId());
}

bool KeyedProperty::animates(const core::Core& object) const {
    return kindOn(object).has_value();
}

bool KeyedProperty::isCallback() const {
    return lookup::fieldKind(static_cast<int>(propertyKey())) == FieldKind::callback;
}

bool KeyedProperty::takes(const KeyFrame& keyframe) const {
    return lookup::fieldKind(static_cast<int>(propertyKey())) == keyframe.fieldKind();
}

bool KeyedProperty::internalAddKeyFrame(KeyFrame& keyframe) {
    for (const auto& held : keyframes_) {
        if (held.get() == &keyframe) return false;
    }
    keyframes_.push_back(std::static_pointer_cast<KeyFrame>(keyframe.shared_from_this()));
    markKeyFrameOrderDirty();
    return true;
}

bool KeyedProperty::internalRemoveKeyFrame(KeyFrame& keyframe) {
    const auto it = std::find_if(keyframes_.begin(), keyframes_.end(),
                                 [&](const auto& held) { return held.get() == &keyframe; });
    if (it == keyframes_.end()) return false;
    keyframes_.erase(it);
    if (keyframes_.empty()) {
        queue(removeCheckStep_, &KeyedProperty::checkShouldRemove);
    } else {
        markKeyFrameOrderDirty();
    }
    queue(changedStep_, &KeyedProperty::notifyKeyFramesChanged);
    return true;
}

void KeyedProperty::markKeyFrameOrderDirty() {
    queue(sortStep_, &KeyedProperty::sortAndValidateKeyFrames);
}

void KeyedProperty::queue(std::shared_ptr<const std::function<void()>>& slot,
                          void (KeyedProperty::*step)()) {
    auto* file = dynamic_cast<KavoFile*>(nullableContext());
    if (file == nullptr) {
        (this->*step)();
        return;
    }
    if (slot == nullptr) {
        std::weak_ptr<core::Core> weak = weak_from_this();
        slot = std::make_shared<const std::function<void()>>([weak, step] {
            auto self = weak.lock();
            if (self == nullptr || self->nullableContext() == nullptr ||
                !self->context().isHolding(*self)) {
                return;
            }
            (static_cast<KeyedProperty&>(*self).*step)();
        });
    }
    file->dirty(slot);
}

void KeyedProperty::checkShouldRemove() {
    if (!keyframes_.empty() || nullableContext() == nullptr) return;
    context().removeObject(*this);
}

void KeyedProperty::notifyKeyFramesChanged() {
    if (auto object = keyedObject()) object->internalKeyFramesChanged();
}

void KeyedProperty::internalKeyFrameInterpolationChanged() { notifyKeyFramesChanged(); }

void KeyedProperty::internalKeyFrameMoved() {
    if (auto object = keyedObject()) object->internalKeyFramesMoved();
}

void KeyedProperty::internalKeyFrameValueChanged() {
    if (auto object = keyedObject()) object->internalKeyFrameValueChanged();
}

void KeyedProperty::sortKeyFrames() {
    std::stable_sort(keyframes_.begin(), keyframes_.end(), keyFrameOrder);
}

void KeyedProperty::sortAndValidateKeyFrames() {
    sortKeyFrames();
    if (!suppressValidation_ && nullableContext() != nullptr) {
        std::vector<std::shared_ptr<KeyFrame>> merged;
        for (std::size_t i = 0; i + 1 < keyframes_.size(); i++) {
            if (keyframes_[i]->frame() == keyframes_[i + 1]->frame()) {
                merged.push_back(keyframes_[i]);
            }
        }
        if (!merged.empty()) {
            context().batchSync([&] {
                for (const auto& keyframe : merged) context().removeObject(*keyframe);
            });
        }
    }
    notifyKeyFramesChanged();
}

int KeyedProperty::closestFrameIndex(double seconds, int exactOffset) const {
    const int count = static_cast<int>(keyframes_.size());
    if (count == 0) return 0;
    if (seconds > keyframes_.back()->seconds()) return count;
    int low = 0;
    int high = count - 1;
    while (high >= low) {
        const int mid = (low + high) / 2;
        const double at = keyframes_[mid]->seconds();
        if (seconds > at) {
            low = mid + 1;
        } else if (seconds < at) {
            high = mid - 1;
        } else {
            return mid + exactOffset;
        }
    }
    return low;
}

std::optional<FieldKind> KeyedProperty::kindOn(const core::Core& object) const {
    const auto key = static_cast<core::PropertyKey>(propertyKey());
    const auto kind = lookup::fieldKind(key);
    if (!kind.has_value() || !animatesKey(object, key, *kind)) return std::nullopt;
    return kind;
}

void KeyedProperty::apply(core::Core& object, const LinearAnimationInstance* instance,
                          double time, double mix) {
    if (keyframes_.empty()) return;
    const auto kind = kindOn(object);
    if (!kind.has_value()) return;
    if (*kind == FieldKind::callback) {
        markKeyState(object, time);
        return;
    }
    const auto key = static_cast<core::PropertyKey>(propertyKey());
    const int index = closestFrameIndex(time);
    const int count = static_cast<int>(keyframes_.size());
    // Held while applied: a listener of the written value may remove them.
    std::shared_ptr<KeyFrame> from;
    std::shared_ptr<KeyFrame> to;
    if (index == 0 || index == count) {
        to = keyframes_[index == 0 ? 0 : count - 1];
    } else {
        from = keyframes_[index - 1];
        to = keyframes_[index];
    }
    // A keyframe that joined before its key changed kind is left out.
    if (to->fieldKind() != *kind || (from != nullptr && from->fieldKind() != *kind)) return;
    if (from == nullptr || time == to->seconds()) {
        KavoCoreContext::setKeyState(object, key,
                                     from == nullptr ? keyStateNear(to->seconds(), time)
                                                     : KeyState::keyframe);
        to->apply(object, key, instance, mix);
        return;
    }
    KavoCoreContext::setKeyState(object, key, keyStateNear(to->seconds(), time));
    const auto& interpolating = static_cast<const InterpolatingKeyFrame&>(*from);
    if (interpolating.interpolation() != KeyFrameInterpolation::hold) {
        from->applyInterpolation(object, key, time, *to, mix, instance);
    } else {
        from->apply(object, key, instance, mix);
    }
}

void KeyedProperty::markCallbackKeyState(core::Core& object, double time) {
    if (!keyframes_.empty() && animates(object)) markKeyState(object, time);
}

void KeyedProperty::markKeyState(core::Core& object, double time) {
    const auto key = static_cast<core::PropertyKey>(propertyKey());
    const int index = closestFrameIndex(time);
    const int count = static_cast<int>(keyframes_.size());
    const KeyFrame& near = *keyframes_[index == count ? count - 1 : index];
    const bool between = index != 0 && index != count;
    KavoCoreContext::setKeyState(object, key,
                                 between && time == near.seconds()
                                     ? KeyState::keyframe
                                     : keyStateNear(near.seconds(), time));
}

void KeyedProperty::reportKeyedCallbacks(const core::Id& objectId, bool isAtStartFrame,
                                         KeyedCallbackReporter& reporter, double fromSeconds,
                                         double toSeconds) const {
    if (fromSeconds == toSeconds || keyframes_.empty()) return;
    const bool forward = fromSeconds < toSeconds;
    const int fromOffset = (forward && !isAtStartFrame) || (!forward && isAtStartFrame) ? 1 : 0;
    const int i1 = closestFrameIndex(fromSeconds, fromOffset);
    const int i2 = closestFrameIndex(toSeconds, forward ? 1 : 0);
    const auto key = static_cast<core::PropertyKey>(propertyKey());
    // Copied: the reporter fires callbacks, which may edit the timeline.
    const auto keyframes = keyframes_;
    const int end = std::min(std::max(i1, i2), static_cast<int>(keyframes.size()));
    for (int i = std::min(i1, i2); i < end; i++) {
        reporter.reportKeyedCallback(objectId, key, toSeconds - keyframes[i]->seconds());
    }
}

bool KeyedProperty::validate() {
    auto object = keyedObject();
    if (object == nullptr) return false;
    if (auto target = context().resolve<core::Core>(object->objectId())) {
        if (!animates(*target)) {
            keyedPropertyLog().warning("Dropping keyed property " + id().toString() +
                                       ": its object cannot animate key " +
                                       std::to_string(propertyKey()));
            return false;
        }
    }
    return object->isValidKeyedProperty(*this);
}

void KeyedProperty::onAdded() {
    if (auto object = keyedObject()) object->internalAddKeyedProperty(*this);
}

void KeyedProperty::onRemoved() {
    if (auto object = keyedObject()) object->internalRemoveKeyedProperty(*this);
    auto keyframes = std::move(keyframes_);
    keyframes_.clear();
    if (nullableContext() != nullptr) {
        for (const auto& keyframe : keyframes) context().removeObject(*keyframe);
    }
    KeyedPropertyBase::onRemoved();
}

void KeyedProperty::keyedObjectIdChanged(const core::Id& from, const core::Id& to) {
    if (from != core::Id::zero) {
        if (auto object = context().resolve<KeyedObject>(from)) {
            object->internalRemoveKeyedProperty(*this);
        }
    }
    auto object = to != core::Id::zero ? context().resolve<KeyedObject>(to) : nullptr;
    if (object == nullptr) return;
    object->internalAddKeyedProperty(*this);
    auto target = context().resolve<core::Core>(object->objectId());
    if (target != nullptr && !animates(*target)) {
        keyedPropertyLog().warning("Keyed property " + id().toString() +
                                   " moved to an object that cannot animate key " +
                                   std::to_string(propertyKey()) + "; it is skipped");
    }
}

}  // namespace kavo::model
