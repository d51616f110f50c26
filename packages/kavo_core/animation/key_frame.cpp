#include "kavo_core/animation/key_frame.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include "kavo_core/animation/cubic_interpolator.hpp"
#include "kavo_core/animation/interpolating_key_frame.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& keyFrameLog() {
    static const auto& log = utilities::Logger::get("animation");
    return log;
}

// At most one report of keyframes sharing a time every few seconds: a
// timeline playing over such a pair would otherwise log every frame.
void reportSharedKeyFrameTime(const KeyFrame& keyframe) {
    using Clock = std::chrono::steady_clock;
    static constexpr auto interval = std::chrono::seconds(10);
    static Clock::time_point lastReport;
    static bool reported = false;
    static int64_t suppressed = 0;
    const auto now = Clock::now();
    if (reported && now - lastReport < interval) {
        suppressed++;
        return;
    }
    std::string message = "Keyframes share a time in keyed property " +
                          keyframe.keyedPropertyId().toString() + " at frame " +
                          std::to_string(keyframe.frame());
    if (suppressed > 0) message += " (" + std::to_string(suppressed) + " more since the last report)";
    keyFrameLog().warning(message);
    reported = true;
    lastReport = now;
    suppressed = 0;
}

}  // namespace

// ---- KeyFrame ----

std::shared_ptr<KeyedProperty> KeyFrame::keyedProperty() const {
    core::CoreContext* context = nullableContext();
    if (context == nullptr || keyedPropertyId() == core::Id::zero) return nullptr;
    return context->resolve<KeyedProperty>(keyedPropertyId());
}

void KeyFrame::computeSeconds(const LinearAnimation& animation) {
    seconds_ = static_cast<double>(frame()) / static_cast<double>(animation.playFps());
}

void KeyFrame::updateSeconds() {
    auto property = keyedProperty();
    if (property == nullptr) return;
    auto keyedObject = property->keyedObject();
    if (keyedObject == nullptr) return;
    auto animation = keyedObject->animation();
    if (animation == nullptr) return;
    computeSeconds(*animation);
    property->internalKeyFrameMoved();
}

void KeyFrame::internalValueChanged() {
    if (auto property = keyedProperty()) property->internalKeyFrameValueChanged();
}

double KeyFrame::progressTo(const KeyFrame& next, double seconds) const {
    const double span = next.seconds_ - seconds_;
    if (span == 0.0 || !std::isfinite(span)) {
        reportSharedKeyFrameTime(*this);
        return 1.0;
    }
    return (seconds - seconds_) / span;
}

void KeyFrame::attachTo(const core::Id& id) {
    if (id == core::Id::zero) return;
    auto property = nullableContext() != nullptr ? context().resolve<KeyedProperty>(id) : nullptr;
    if (property == nullptr) {
        keyFrameLog().fine("Failed to resolve KeyedProperty with id " + id.toString());
        return;
    }
    if (!property->takes(*this)) {
        keyFrameLog().warning("Keyframe " + this->id().toString() + " cannot key property " +
                              std::to_string(property->propertyKey()) + " of keyed property " +
                              id.toString());
        return;
    }
    property->internalAddKeyFrame(*this);
}

void KeyFrame::onAddedDirty() { attachTo(keyedPropertyId()); }

bool KeyFrame::validate() {
    auto property = keyedProperty();
    return property != nullptr && property->takes(*this);
}

void KeyFrame::onAdded() { updateSeconds(); }

void KeyFrame::onRemoved() {
    if (auto property = keyedProperty()) property->internalRemoveKeyFrame(*this);
    KeyFrameBase::onRemoved();
}

void KeyFrame::frameChanged(int64_t, int64_t) {
    if (auto property = keyedProperty()) property->markKeyFrameOrderDirty();
    updateSeconds();
}

void KeyFrame::keyedPropertyIdChanged(const core::Id& from, const core::Id& to) {
    if (from == to) return;
    if (from != core::Id::zero) {
        if (auto property = context().resolve<KeyedProperty>(from)) {
            property->internalRemoveKeyFrame(*this);
        }
    }
    attachTo(to);
    updateSeconds();
}

// ---- InterpolatingKeyFrame ----

KeyFrameInterpolation InterpolatingKeyFrame::interpolation() const {
    return storedEnum<KeyFrameInterpolation>(interpolationType(), 6);
}

bool InterpolatingKeyFrame::link(const std::shared_ptr<core::Core>& object) {
    auto* next = object != nullptr ? dynamic_cast<Interpolator*>(object.get()) : nullptr;
    // Only number keyframes can use a value curve: the others ask for eased
    // fractions, which it refuses.
    if (next != nullptr && fieldKind() != FieldKind::doubleValue &&
        dynamic_cast<CubicValueInterpolator*>(next) != nullptr) {
        keyFrameLog().warning("Keyframe " + id().toString() +
                              " cannot use the cubic value interpolator " +
                              object->id().toString());
        next = nullptr;
    }
    if (next == interpolator_) return false;
    interpolatorSubscription_ =
        next != nullptr ? next->propertiesChanged().listen([this] { interpolationChanged(); })
                        : utilities::Subscription();
    interpolatorObject_ = next != nullptr ? object : nullptr;
    interpolator_ = next;
    return true;
}

void InterpolatingKeyFrame::setInterpolator(const std::shared_ptr<core::Core>& interpolator) {
    if (!link(interpolator)) return;
    setInterpolatorId(interpolatorObject_ != nullptr ? interpolatorObject_->id() : core::Id::zero);
    interpolationChanged();
}

Interpolator* InterpolatingKeyFrame::effectiveInterpolator(const LinearAnimationInstance*) const {
    return interpolator_;
}

void InterpolatingKeyFrame::interpolationChanged() {
    if (auto property = keyedProperty()) property->internalKeyFrameInterpolationChanged();
}

void InterpolatingKeyFrame::onAddedDirty() {
    KeyFrame::onAddedDirty();
    if (interpolatorId() != core::Id::zero) {
        auto object = context().resolve<core::Core>(interpolatorId());
        if (object == nullptr || dynamic_cast<Interpolator*>(object.get()) == nullptr) {
            keyFrameLog().fine("Failed to resolve interpolator with id " +
                               interpolatorId().toString());
        } else {
            link(object);
        }
    }
    const KeyFrameInterpolation type = interpolation();
    const bool cubicMissing = type == KeyFrameInterpolation::cubic &&
                              dynamic_cast<CubicInterpolator*>(interpolator_) == nullptr;
    const bool valueMissing = type == KeyFrameInterpolation::cubicValue &&
                              dynamic_cast<CubicValueInterpolator*>(interpolator_) == nullptr;
    if (cubicMissing || valueMissing) {
        setInterpolation(canInterpolate() ? KeyFrameInterpolation::linear
                                          : KeyFrameInterpolation::hold);
    }
}

void InterpolatingKeyFrame::onAdded() {
    // A value curve the link refused still stands in the stored id: drop it.
    if (interpolator_ == nullptr && interpolatorId() != core::Id::zero &&
        fieldKind() != FieldKind::doubleValue &&
        context().resolve<CubicValueInterpolator>(interpolatorId()) != nullptr) {
        setInterpolatorId(core::Id::zero);
        if (auto* file = dynamic_cast<KavoFile*>(nullableContext())) file->objectPatched();
    }
    KeyFrame::onAdded();
}

void InterpolatingKeyFrame::onRemoved() {
    interpolatorSubscription_ = utilities::Subscription();
    interpolator_ = nullptr;
    interpolatorObject_ = nullptr;
    KeyFrame::onRemoved();
}

void InterpolatingKeyFrame::interpolationTypeChanged(int64_t, int64_t) { interpolationChanged(); }

void InterpolatingKeyFrame::interpolatorIdChanged(const core::Id&, const core::Id& to) {
    auto object = to != core::Id::zero ? context().resolve<core::Core>(to) : nullptr;
    if (link(object)) interpolationChanged();
}

}  // namespace kavo::model
