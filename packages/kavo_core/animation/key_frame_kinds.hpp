#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "kavo_core/animation/interpolating_key_frame.hpp"
#include "kavo_core/generated/key_frame_bool_base.hpp"
#include "kavo_core/generated/key_frame_callback_base.hpp"
#include "kavo_core/generated/key_frame_color_base.hpp"
#include "kavo_core/generated/key_frame_double_base.hpp"
#include "kavo_core/generated/key_frame_id_base.hpp"
#include "kavo_core/generated/key_frame_int_base.hpp"
#include "kavo_core/generated/key_frame_string_base.hpp"
#include "kavo_core/generated/key_frame_uint_base.hpp"

namespace kavo::model {

// The blend of the shown value and the animated one; a mix of exactly 1
// never reads the shown value.
double mixValue(double current, double value, double mix);
// ARGB colours blended channel by channel at `t`.
int64_t lerpColor(int64_t from, int64_t to, double t);
// At or below 0 gives 0, else the nearest integer, halves away from zero.
int64_t roundUint(double value);
// The uint keys whose keyframes blend: colour channels and additive amounts.
bool isBlendingUintKey(core::PropertyKey propertyKey);

class KeyFrameDouble : public KeyFrameDoubleBase {
public:
    FieldKind fieldKind() const override { return FieldKind::doubleValue; }
    bool canInterpolate() const override { return true; }
    double effectiveValue(const LinearAnimationInstance*) const { return value(); }
    // The value at `seconds` towards `next`, through the interpolator when
    // one is linked, whatever the type; not clamped.
    double valueAt(const KeyFrameDouble& next, double seconds) const;
    void apply(core::Core& object, core::PropertyKey propertyKey,
               const LinearAnimationInstance* instance, double mix) override;
    void applyInterpolation(core::Core& object, core::PropertyKey propertyKey, double seconds,
                            const KeyFrame& next, double mix,
                            const LinearAnimationInstance* instance) override;

protected:
    void valueChanged(double, double) override { internalValueChanged(); }
};

class KeyFrameColor : public KeyFrameColorBase {
public:
    FieldKind fieldKind() const override { return FieldKind::color; }
    bool canInterpolate() const override { return true; }
    int64_t effectiveValue(const LinearAnimationInstance*) const { return value(); }
    void apply(core::Core& object, core::PropertyKey propertyKey,
               const LinearAnimationInstance* instance, double mix) override;
    void applyInterpolation(core::Core& object, core::PropertyKey propertyKey, double seconds,
                            const KeyFrame& next, double mix,
                            const LinearAnimationInstance* instance) override;

protected:
    void valueChanged(int64_t, int64_t) override { internalValueChanged(); }

private:
    static void write(core::Core& object, core::PropertyKey propertyKey, int64_t color, double mix);
};

class KeyFrameUint : public KeyFrameUintBase {
public:
    FieldKind fieldKind() const override { return FieldKind::uint; }
    bool canInterpolate() const override;
    void apply(core::Core& object, core::PropertyKey propertyKey,
               const LinearAnimationInstance* instance, double mix) override;
    void applyInterpolation(core::Core& object, core::PropertyKey propertyKey, double seconds,
                            const KeyFrame& next, double mix,
                            const LinearAnimationInstance* instance) override;

protected:
    void valueChanged(int64_t, int64_t) override { internalValueChanged(); }

private:
    static void write(core::Core& object, core::PropertyKey propertyKey, double value, double mix);
};

// Writes a held value as the animated value of its kind's key.
void animateHeld(core::Core& object, core::PropertyKey propertyKey, bool value);
void animateHeld(core::Core& object, core::PropertyKey propertyKey, const std::string& value);
void animateHeld(core::Core& object, core::PropertyKey propertyKey, const core::Id& value);
void animateHeld(core::Core& object, core::PropertyKey propertyKey, int64_t value);

// The kinds that hold their value until the next keyframe: it is written as
// it stands, whatever the mix.
template <class Base, FieldKind Kind>
class HoldingKeyFrame : public Base {
    using Value = std::decay_t<decltype(std::declval<const Base&>().value())>;
    using Arg = std::conditional_t<std::is_scalar_v<Value>, Value, const Value&>;

public:
    FieldKind fieldKind() const override { return Kind; }
    void apply(core::Core& object, core::PropertyKey propertyKey, const LinearAnimationInstance*,
               double) override {
        animateHeld(object, propertyKey, this->value());
    }

protected:
    void valueChanged(Arg, Arg) override { this->internalValueChanged(); }
};

class KeyFrameBool : public HoldingKeyFrame<KeyFrameBoolBase, FieldKind::boolean> {};
class KeyFrameString : public HoldingKeyFrame<KeyFrameStringBase, FieldKind::string> {};
class KeyFrameId : public HoldingKeyFrame<KeyFrameIdBase, FieldKind::id> {};
class KeyFrameInt : public HoldingKeyFrame<KeyFrameIntBase, FieldKind::intValue> {};

// Marks a frame at which a callback property fires; it has no value, and
// playback reports it instead of applying it.
class KeyFrameCallback : public KeyFrameCallbackBase {
public:
    FieldKind fieldKind() const override { return FieldKind::callback; }
    void apply(core::Core&, core::PropertyKey, const LinearAnimationInstance*, double) override {}
};

}  // namespace kavo::model
