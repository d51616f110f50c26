#include "kavo_core/base/property_setters.hpp"

#include <algorithm>

#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::model::detail {

bool setEquals(const core::IdList& stored, const core::IdList& value) {
    if (stored.size() != value.size()) return false;
    return std::all_of(stored.begin(), stored.end(),
                       [&](const core::Id& id) { return std::find(value.begin(), value.end(), id) != value.end(); });
}

void notifyEditor(core::Core& self, core::PropertyKey key, const core::CoreValue& value) {
    if (auto* context = dynamic_cast<KavoCoreContext*>(self.nullableContext())) {
        context->editorPropertyChanged(self, key, value);
    }
}

// Plain setter of a stored value: equal values are ignored, NaN is refused,
// the change is announced and the hook runs once the object is valid.
template <class T>
void setStored(core::Core& self, core::PropertyKey key, T& stored, T value, unsigned options, HookRef<T> hook) {
    if (sameValue(stored, value)) return;
    if constexpr (std::is_same_v<T, double>) {
        if (!core::isValidDouble(value)) return;
    }
    T old = std::move(stored);
    stored = std::move(value);
    announceStored(self, key, old, stored, (options & unjournaled) == 0);
    if (options & editorNotified) notifyEditor(self, key, toValue(stored));
    if (self.isValidated()) hook(old, stored);
}

template <class T, bool A, bool B>
void animate(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, std::optional<T> value,
             bool autoKey, GetterRef<T> get, HookRef<T> hook) {
    const bool sameAnimated = slot.animated.has_value() == value.has_value() &&
                              (!value.has_value() || sameValue(*slot.animated, *value));
    if constexpr (B) {
        if (sameAnimated && !slot.bound) return;
        slot.bound.reset();
    } else {
        if (sameAnimated) return;
    }
    T from = get();
    slot.animated = std::move(value);
    T to = get();
    announceAnimated(self, key, autoKey, from, to);
    hook(from, to);
}

template <class T, bool A, bool B>
void bind(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, std::optional<T> value,
          GetterRef<T> get, HookRef<T> hook) {
    const bool same = slot.bound.has_value() == value.has_value() &&
                      (!value.has_value() || sameValue(*slot.bound, *value));
    if (same) return;
    T from = get();
    slot.bound = std::move(value);
    T to = get();
    self.onBoundPropertyChanged(key, toValue(slot.bound), toValue(slot.bound));
    hook(from, to);
}

template <class T, bool A, bool B>
void setKeyState(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, KeyState state) {
    if (slot.keyState == state) return;
    slot.keyState = state;
    self.onAnimatedPropertyChanged(key, false, toValue(slot.animated), toValue(slot.animated));
}

void setKeyState(core::Core& self, core::PropertyKey key, CallbackSlot& slot, KeyState state) {
    if (slot.keyState == state) return;
    slot.keyState = state;
    self.onAnimatedPropertyChanged(key, false, core::CoreValue{}, core::CoreValue{});
}

// Public setter of an animatable or bound-only property: drops the bound
// value, then goes to the animated value while animating, else the stored one.
template <class T, bool A, bool B>
void setPublic(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, T value, unsigned options,
               GetterRef<T> get, HookRef<T> hook) {
    bool hasBound = false;
    if constexpr (B) hasBound = slot.bound.has_value();
    if (sameValue(get(), value) && !hasBound) return;
    slot.bound.reset();
    if constexpr (A) {
        if (self.isAnimating().value_or(false)) {
            animate(self, key, slot, std::optional<T>(std::move(value)), true, get, hook);
            return;
        }
    }
    setStored(self, key, slot.stored, std::move(value), options, hook);
}


#define KAVO_SLOT_SETTERS(T, A, B)                                                                              \
    template void animate<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&, std::optional<T>, bool, \
                                   GetterRef<T>, HookRef<T>);                                                    \
    template void bind<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&, std::optional<T>,         \
                                GetterRef<T>, HookRef<T>);                                                       \
    template void setKeyState<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&, KeyState);         \
    template void setPublic<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&, T, unsigned,         \
                                     GetterRef<T>, HookRef<T>);
#define KAVO_SETTERS(T)                                                                                          \
    template void setStored<T>(core::Core&, core::PropertyKey, T&, T, unsigned, HookRef<T>);                     \
    KAVO_SLOT_SETTERS(T, true, true)                                                                             \
    KAVO_SLOT_SETTERS(T, true, false)                                                                            \
    KAVO_SLOT_SETTERS(T, false, true)

KAVO_SETTERS(bool)
KAVO_SETTERS(int64_t)
KAVO_SETTERS(double)
KAVO_SETTERS(std::string)
KAVO_SETTERS(core::Id)
KAVO_SETTERS(fractional::FractionalIndex)
template void setStored<IdListRef>(core::Core&, core::PropertyKey, IdListRef&, IdListRef, unsigned, HookRef<IdListRef>);
template void setStored<BytesRef>(core::Core&, core::PropertyKey, BytesRef&, BytesRef, unsigned, HookRef<BytesRef>);

#undef KAVO_SETTERS
#undef KAVO_SLOT_SETTERS

}  // namespace kavo::model::detail
