#pragma once

// The setter logic of the generated bases, written once for every property
// kind. Included only by the generated sources.

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "kavo_core/base/model_object.hpp"
#include "kavo_core/base/property_slots.hpp"

namespace kavo::model::detail {

enum SetterOption : unsigned {
    editorNotified = 1,
    unjournaled = 2,
};

// Lists compare as sets: same length and every stored id in the new list.
bool setEquals(const core::IdList& stored, const core::IdList& value);

template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
inline bool sameValue(const IdListRef& a, const IdListRef& b) {
    return a == b || setEquals(*a, *b);
}
inline bool sameValue(const BytesRef& a, const BytesRef& b) {
    return a == b || *a == *b;
}

// Whether a stored value differs from the default for the export rules: NaN
// differs, a list differs unless it is the shared default itself.
template <class T>
bool differs(const T& value, const T& dflt) {
    if constexpr (std::is_same_v<T, double>) {
        if (std::isnan(value)) return true;
    }
    return !(value == dflt);
}
inline bool differs(const IdListRef& value, const IdListRef& dflt) {
    return value != dflt;
}
inline bool differs(const BytesRef& value, const BytesRef& dflt) {
    return value != dflt;
}

template <class T>
core::CoreValue toValue(const T& value) {
    return core::CoreValue(value);
}
inline core::CoreValue toValue(const IdListRef& value) {
    return core::CoreValue(*value);
}
inline core::CoreValue toValue(const BytesRef& value) {
    return core::CoreValue(*value);
}
template <class T>
core::CoreValue toValue(const std::optional<T>& value) {
    return value ? toValue(*value) : core::CoreValue{};
}

// Reads a by-key value as the property's type.
template <class T>
T fromValue(const core::CoreValue& value, core::PropertyKey key) {
    if constexpr (std::is_same_v<T, IdListRef>) {
        if (const auto* v = std::get_if<core::IdList>(&value))
            return std::make_shared<const core::IdList>(*v);
    } else if constexpr (std::is_same_v<T, BytesRef>) {
        if (const auto* v = std::get_if<core::Bytes>(&value))
            return std::make_shared<const core::Bytes>(*v);
    } else {
        if (const auto* v = std::get_if<T>(&value)) return *v;
    }
    throw std::invalid_argument("value of the wrong kind for property key " + std::to_string(key));
}

void notifyEditor(core::Core& self, core::PropertyKey key, const core::CoreValue& value);

template <class T>
void announceStored(core::Core& self, core::PropertyKey key, const T& from, const T& to,
                    bool journal) {
    if constexpr (std::is_same_v<T, double>) {
        self.onDoublePropertyChanged(key, from, to, journal);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        self.onIntPropertyChanged(key, from, to, journal);
    } else {
        self.onPropertyChanged(key, toValue(from), toValue(to), journal);
    }
}

template <class T>
void announceAnimated(core::Core& self, core::PropertyKey key, bool autoKey, const T& from,
                      const T& to) {
    if constexpr (std::is_same_v<T, double>) {
        self.onAnimatedDoublePropertyChanged(key, autoKey, from, to);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        self.onAnimatedIntPropertyChanged(key, autoKey, from, to);
    } else {
        self.onAnimatedPropertyChanged(key, autoKey, toValue(from), toValue(to));
    }
}

// A non-owning reference to a callable, so that the setter logic below is
// compiled once per value type rather than once per property.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    FunctionRef(F&& function)  // NOLINT: implicit from any callable
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(function)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// Through type_identity so that only the value and the slot decide T.
template <class T>
using HookRef = typename std::type_identity<FunctionRef<void(const T&, const T&)>>::type;
template <class T>
using GetterRef = typename std::type_identity<FunctionRef<T()>>::type;

// Plain setter of a stored value: equal values are ignored, NaN is refused,
// the change is announced and the hook runs once the object is valid.
template <class T>
void setStored(core::Core& self, core::PropertyKey key, T& stored, T value, unsigned options,
               HookRef<T> hook);

// Sets or clears the animated value; the hook runs whether or not the object is valid.
template <class T, bool A, bool B>
void animate(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
             std::optional<T> value, bool autoKey, GetterRef<T> get, HookRef<T> hook);

// Sets or clears the bound value; the hook runs whether or not the object is valid.
template <class T, bool A, bool B>
void bind(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
          std::optional<T> value, GetterRef<T> get, HookRef<T> hook);

template <class T, bool A, bool B>
void setKeyState(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
                 KeyState state);
void setKeyState(core::Core& self, core::PropertyKey key, CallbackSlot& slot, KeyState state);

// The part of the public setter before the stored value: ignores a value
// equal to the effective one while nothing is bound, drops the bound value,
// and sets the animated value while animating. False when the caller must
// store the value (through a stored-value setter the model class may replace).
template <class T, bool A, bool B>
bool routePublic(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
                 const T& value, GetterRef<T> get, HookRef<T> hook);

// Public setter of an animatable or bound-only property: drops the bound
// value, then goes to the animated value while animating, else the stored one.
template <class T, bool A, bool B>
void setPublic(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, T value,
               unsigned options, GetterRef<T> get, HookRef<T> hook);

// A view on bits of a stored word: the new word, the view's own change
// announced unjournaled and unsent, then the word's public setter.
inline int64_t replaceBits(int64_t word, uint32_t mask, int64_t value) {
    const int shift = std::countr_zero(mask);
    return (word & ~static_cast<int64_t>(mask)) | ((value << shift) & static_cast<int64_t>(mask));
}
// A value held to what the field's bits can carry, so that an out-of-range
// channel saturates instead of wrapping into its neighbours' range.
inline int64_t clampBits(int64_t value, uint32_t mask) {
    const int64_t top = static_cast<int64_t>(mask >> std::countr_zero(mask));
    return value < 0 ? 0 : (value > top ? top : value);
}
// Int properties travel and are written in 32 bits: a wider value is held to
// the int32 range here rather than changed by the encoding.
inline int64_t clampInt32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : value);
}
inline std::optional<int64_t> clampInt32(std::optional<int64_t> value) {
    if (value) value = clampInt32(*value);
    return value;
}
inline int64_t readBits(int64_t word, uint32_t mask) {
    return (word & static_cast<int64_t>(mask)) >> std::countr_zero(mask);
}

// A channel of a colour: the byte of the colour word under its mask. An edit
// of the channel splices the byte into the stored colour (into the animated
// one while animating), never into a bound colour, which stays bound; the
// colour's change is heard before the channel's own report.
void setColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                     const AnimatableSlot<int64_t>& color, int64_t value,
                     FunctionRef<void(int64_t)> storeColor,
                     FunctionRef<void(std::optional<int64_t>, bool)> animateChannel);
// The channel's animated byte: spliced into the animated colour (or the
// stored one), which is set without auto-keying; the channel's own report
// carries the caller's auto-key. Clearing puts the stored byte back.
void animateColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                         const AnimatableSlot<int64_t>& color, std::optional<int64_t> value,
                         bool autoKey,
                         FunctionRef<void(std::optional<int64_t>, bool)> animateColor);
// The channel's bound byte: spliced into the bound colour (or the colour
// under it). Clearing puts the byte under it back; a bound colour equal to the
// one under it is dropped.
void bindColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                      const AnimatableSlot<int64_t>& color, std::optional<int64_t> value,
                      FunctionRef<void(std::optional<int64_t>)> bindColor);

}  // namespace kavo::model::detail

#include <span>

#include "kavo_core/base/packed_word.hpp"

namespace kavo::model::detail {

// The view's value in a word: 0 or 1 for a bool view, else its bits shifted down.
int64_t viewBits(int64_t word, const WordView& view);
core::CoreValue viewValue(int64_t word, const WordView& view);

// The word's own setter: drops the overlay, stores the word, announces it and
// then every view whose value changed (unjournaled, unsent), then the hook.
void setPackedWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word, int64_t value,
                   std::span<const WordView> views, HookRef<int64_t> hook);
// The stored-word setter of an animatable word (collaborators, undo, reads by
// key): stores and announces, keeping the animated and bound bits on top.
void storePackedWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word, int64_t value,
                     std::span<const WordView> views, HookRef<int64_t> hook);
// A view's stored value: the view (unjournaled, unsent), then the word, then the hook.
void setViewCore(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 const WordView& view, int64_t value, HookRef<int64_t> hook);
// To the animated value while animating, else the stored one; the overlay stays.
void setViewPublic(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                   const WordView& view, int64_t value, HookRef<int64_t> hook);
// The animated or bound bits of a view: reported as the view's animated or
// bound change, and to the word's listeners as a change that is neither
// journaled nor sent (playback does this every frame).
void animateView(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 const WordView& view, std::optional<int64_t> value, bool autoKey,
                 HookRef<int64_t> hook);
void bindView(core::Core& self, core::PropertyKey wordKey, PackedWord& word, const WordView& view,
              std::optional<int64_t> value, HookRef<int64_t> hook);
void setViewKeyState(core::Core& self, const PackedWord& word, const WordView& view,
                     KeyState& stored, KeyState state);

// A word that is itself animatable keeps its animated and bound value in the
// same overlay; its views learn of each change through their own keys.
void animateWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 std::span<const WordView> views, std::optional<int64_t> value, bool autoKey,
                 HookRef<int64_t> hook);
void bindWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
              std::span<const WordView> views, std::optional<int64_t> value, HookRef<int64_t> hook);
// To the overlay while animating, else the stored word.
void setWordPublic(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                   std::span<const WordView> views, int64_t value, HookRef<int64_t> hook);
void setWordKeyState(core::Core& self, core::PropertyKey wordKey, const PackedWord& word,
                     KeyState& stored, KeyState state);

// Tells each view whose bits differ between the two words of one layer:
// stored (unjournaled, unsent), animated (no auto-key) or bound.
enum class ViewLayer { stored, animated, bound };
void announceChangedViews(core::Core& self, std::span<const WordView> views, int64_t before,
                          int64_t after, ViewLayer layer);

}  // namespace kavo::model::detail
