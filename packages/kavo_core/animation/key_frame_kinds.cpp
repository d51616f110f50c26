#include "kavo_core/animation/key_frame_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::model {

namespace {

// Each field kind has one keyframe class, so comparing kinds is the class test.
template <class Kind>
const Kind& sameKind(const Kind& self, const KeyFrame& next) {
    if (next.fieldKind() != self.fieldKind()) throw std::bad_cast();
    return static_cast<const Kind&>(next);
}

double colorChannel(int64_t color, int shift) {
    return static_cast<double>((color >> shift) & 0xFF) / 255.0;
}

int64_t packColorChannel(double fraction, int shift) {
    const double scaled = std::clamp(std::round(fraction * 255.0), 0.0, 255.0);
    return static_cast<int64_t>(scaled) << shift;
}

}  // namespace

double mixValue(double current, double value, double mix) {
    if (mix == 1.0) return value;
    return current * (1.0 - mix) + value * mix;
}

int64_t lerpColor(int64_t from, int64_t to, double t) {
    int64_t result = 0;
    for (const int shift : {24, 16, 8, 0}) {
        const double a = colorChannel(from, shift);
        const double b = colorChannel(to, shift);
        result |= packColorChannel(a + (b - a) * t, shift);
    }
    return result;
}

int64_t roundUint(double value) {
    if (!(value > 0.0)) return 0;
    return static_cast<int64_t>(std::floor(value + 0.5));
}

bool isBlendingUintKey(core::PropertyKey propertyKey) {
    switch (propertyKey) {
        case 118:
        case 136:
        case 210:
        case 218:
        case 450:
        case 452:
            return true;
        default:
            return false;
    }
}

// ---- KeyFrameDouble ----

double KeyFrameDouble::valueAt(const KeyFrameDouble& next, double seconds) const {
    const double t = progressTo(next, seconds);
    const double from = value();
    const double to = next.value();
    if (Interpolator* curve = interpolator()) return curve->transformValue(from, to, t);
    return from + (to - from) * t;
}

void KeyFrameDouble::apply(core::Core& object, core::PropertyKey propertyKey,
                           const LinearAnimationInstance* instance, double mix) {
    double value = effectiveValue(instance);
    if (mix != 1.0) value = mixValue(KavoCoreContext::getDouble(object, propertyKey), value, mix);
    KavoCoreContext::animateDouble(object, propertyKey, value);
}

void KeyFrameDouble::applyInterpolation(core::Core& object, core::PropertyKey propertyKey,
                                        double seconds, const KeyFrame& next, double mix,
                                        const LinearAnimationInstance* instance) {
    const auto& to = sameKind(*this, next);
    const double t = progressTo(to, seconds);
    const double a = effectiveValue(instance);
    const double b = to.effectiveValue(instance);
    Interpolator* curve = effectiveInterpolator(instance);
    double value = curve != nullptr ? curve->transformValue(a, b, t) : a + (b - a) * t;
    if (mix != 1.0) value = mixValue(KavoCoreContext::getDouble(object, propertyKey), value, mix);
    KavoCoreContext::animateDouble(object, propertyKey, value);
}

// ---- KeyFrameColor ----

void KeyFrameColor::write(core::Core& object, core::PropertyKey propertyKey, int64_t color,
                          double mix) {
    if (mix != 1.0) color = lerpColor(KavoCoreContext::getColor(object, propertyKey), color, mix);
    KavoCoreContext::animateColor(object, propertyKey, color);
}

void KeyFrameColor::apply(core::Core& object, core::PropertyKey propertyKey,
                          const LinearAnimationInstance* instance, double mix) {
    write(object, propertyKey, effectiveValue(instance), mix);
}

void KeyFrameColor::applyInterpolation(core::Core& object, core::PropertyKey propertyKey,
                                       double seconds, const KeyFrame& next, double mix,
                                       const LinearAnimationInstance* instance) {
    const auto& to = sameKind(*this, next);
    double t = progressTo(to, seconds);
    if (Interpolator* curve = effectiveInterpolator(instance)) t = curve->transform(t);
    write(object, propertyKey, lerpColor(effectiveValue(instance), to.effectiveValue(instance), t),
          mix);
}

// ---- KeyFrameUint ----

bool KeyFrameUint::canInterpolate() const {
    auto property = keyedProperty();
    return property != nullptr && isBlendingUintKey(static_cast<int>(property->propertyKey()));
}

void KeyFrameUint::write(core::Core& object, core::PropertyKey propertyKey, double value,
                         double mix) {
    if (mix != 1.0) {
        value = mixValue(static_cast<double>(KavoCoreContext::getUint(object, propertyKey)), value,
                         mix);
    }
    KavoCoreContext::animateUint(object, propertyKey, roundUint(value));
}

void KeyFrameUint::apply(core::Core& object, core::PropertyKey propertyKey,
                         const LinearAnimationInstance*, double mix) {
    if (!isBlendingUintKey(propertyKey)) {
        KavoCoreContext::animateUint(object, propertyKey, value());
        return;
    }
    write(object, propertyKey, static_cast<double>(value()), mix);
}

void KeyFrameUint::applyInterpolation(core::Core& object, core::PropertyKey propertyKey,
                                      double seconds, const KeyFrame& next, double mix,
                                      const LinearAnimationInstance* instance) {
    const auto& to = sameKind(*this, next);
    if (!isBlendingUintKey(propertyKey)) {
        KavoCoreContext::animateUint(object, propertyKey, value());
        return;
    }
    const double t = progressTo(to, seconds);
    const double a = static_cast<double>(value());
    const double b = static_cast<double>(to.value());
    Interpolator* curve = effectiveInterpolator(instance);
    const double blended = curve != nullptr ? curve->transformValue(a, b, t) : a + (b - a) * t;
    write(object, propertyKey, static_cast<double>(roundUint(blended)), mix);
}

// ---- Kinds that hold their value ----

void animateHeld(core::Core& object, core::PropertyKey propertyKey, bool value) {
    KavoCoreContext::animateBool(object, propertyKey, value);
}

void animateHeld(core::Core& object, core::PropertyKey propertyKey, const std::string& value) {
    KavoCoreContext::animateString(object, propertyKey, value);
}

void animateHeld(core::Core& object, core::PropertyKey propertyKey, const core::Id& value) {
    KavoCoreContext::animateId(object, propertyKey, value);
}

void animateHeld(core::Core& object, core::PropertyKey propertyKey, int64_t value) {
    KavoCoreContext::animateInt(object, propertyKey, value);
}

}  // namespace kavo::model
