#include "kavo_core/base/property_setters.hpp"

#include <algorithm>

#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::model::detail {

bool setEquals(const core::IdList& stored, const core::IdList& value) {
    if (stored.size() != value.size()) return false;
    return std::all_of(stored.begin(), stored.end(), [&](const core::Id& id) {
        return std::find(value.begin(), value.end(), id) != value.end();
    });
}

void notifyEditor(core::Core& self, core::PropertyKey key, const core::CoreValue& value) {
    if (auto* context = dynamic_cast<KavoCoreContext*>(self.nullableContext())) {
        context->editorPropertyChanged(self, key, value);
    }
}

// Plain setter of a stored value: equal values are ignored, NaN is refused,
// the change is announced and the hook runs once the object is valid.
template <class T>
void setStored(core::Core& self, core::PropertyKey key, T& stored, T value, unsigned options,
               HookRef<T> hook) {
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
void animate(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
             std::optional<T> value, bool autoKey, GetterRef<T> get, HookRef<T> hook) {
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
void bind(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
          std::optional<T> value, GetterRef<T> get, HookRef<T> hook) {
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
void setKeyState(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
                 KeyState state) {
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
bool routePublic(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot,
                 const T& value, GetterRef<T> get, HookRef<T> hook) {
    bool hasBound = false;
    if constexpr (B) hasBound = slot.bound.has_value();
    if (sameValue(get(), value) && !hasBound) return true;
    slot.bound.reset();
    if constexpr (A) {
        if (self.isAnimating().value_or(false)) {
            animate(self, key, slot, std::optional<T>(value), true, get, hook);
            return true;
        }
    }
    return false;
}

template <class T, bool A, bool B>
void setPublic(core::Core& self, core::PropertyKey key, PropertySlot<T, A, B>& slot, T value,
               unsigned options, GetterRef<T> get, HookRef<T> hook) {
    if (routePublic(self, key, slot, value, get, hook)) return;
    setStored(self, key, slot.stored, std::move(value), options, hook);
}

#define KAVO_SLOT_SETTERS(T, A, B)                                                              \
    template void animate<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&,      \
                                   std::optional<T>, bool, GetterRef<T>, HookRef<T>);           \
    template void bind<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&,         \
                                std::optional<T>, GetterRef<T>, HookRef<T>);                    \
    template void setKeyState<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&,  \
                                       KeyState);                                               \
    template void setPublic<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&, T, \
                                     unsigned, GetterRef<T>, HookRef<T>);                       \
    template bool routePublic<T, A, B>(core::Core&, core::PropertyKey, PropertySlot<T, A, B>&,  \
                                       const T&, GetterRef<T>, HookRef<T>);
#define KAVO_SETTERS(T)                                                                      \
    template void setStored<T>(core::Core&, core::PropertyKey, T&, T, unsigned, HookRef<T>); \
    KAVO_SLOT_SETTERS(T, true, true)                                                         \
    KAVO_SLOT_SETTERS(T, true, false)                                                        \
    KAVO_SLOT_SETTERS(T, false, true)

KAVO_SETTERS(bool)
KAVO_SETTERS(int64_t)
KAVO_SETTERS(double)
KAVO_SETTERS(std::string)
KAVO_SETTERS(core::Id)
KAVO_SETTERS(fractional::FractionalIndex)
template void setStored<IdListRef>(core::Core&, core::PropertyKey, IdListRef&, IdListRef, unsigned,
                                   HookRef<IdListRef>);
template void setStored<BytesRef>(core::Core&, core::PropertyKey, BytesRef&, BytesRef, unsigned,
                                  HookRef<BytesRef>);

#undef KAVO_SETTERS
#undef KAVO_SLOT_SETTERS

void setColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                     const AnimatableSlot<int64_t>& color, int64_t value,
                     FunctionRef<void(int64_t)> storeColor,
                     FunctionRef<void(std::optional<int64_t>, bool)> animateChannel) {
    value = clampBits(value, mask);
    if (readBits(color.effective(), mask) == value) return;
    if (self.isAnimating().value_or(false)) {
        animateChannel(value, true);
        return;
    }
    const int64_t stored = color.stored;
    const int64_t word = replaceBits(stored, mask, value);
    if (word == stored) return;
    storeColor(word);
    self.onIntPropertyChanged(key, readBits(stored, mask), value, false, false);
}

void animateColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                         const AnimatableSlot<int64_t>& color, std::optional<int64_t> value,
                         bool autoKey,
                         FunctionRef<void(std::optional<int64_t>, bool)> animateColor) {
    const int64_t old = readBits(color.effective(), mask);
    if (!value) {
        if (!color.animated) return;
        const int64_t result = replaceBits(*color.animated, mask, readBits(color.stored, mask));
        animateColor(result == color.stored ? std::nullopt : std::optional<int64_t>(result), false);
    } else {
        const int64_t base = color.animated.value_or(color.stored);
        animateColor(replaceBits(base, mask, clampBits(*value, mask)), false);
    }
    const int64_t now = readBits(color.effective(), mask);
    if (now != old) self.onAnimatedIntPropertyChanged(key, autoKey, old, now);
}

void bindColorChannel(core::Core& self, core::PropertyKey key, uint32_t mask,
                      const AnimatableSlot<int64_t>& color, std::optional<int64_t> value,
                      FunctionRef<void(std::optional<int64_t>)> bindColor) {
    const int64_t under = color.animated.value_or(color.stored);
    if (!value) {
        if (!color.bound) return;
        const int64_t result = replaceBits(*color.bound, mask, readBits(under, mask));
        bindColor(result == under ? std::nullopt : std::optional<int64_t>(result));
        const core::CoreValue now(readBits(color.effective(), mask));
        self.onBoundPropertyChanged(key, now, now);
        return;
    }
    const int64_t byte = clampBits(*value, mask);
    bindColor(replaceBits(color.bound.value_or(under), mask, byte));
    self.onBoundPropertyChanged(key, core::CoreValue(byte), core::CoreValue(byte));
}

}  // namespace kavo::model::detail

namespace kavo::model::detail {

namespace {

int64_t splice(int64_t word, const WordView& view, int64_t value) {
    const auto mask = static_cast<int64_t>(view.mask);
    const int64_t bits =
        view.isBool ? (value != 0 ? mask : 0) : ((value << std::countr_zero(view.mask)) & mask);
    return (word & ~mask) | bits;
}

void announceView(core::Core& self, const WordView& view, int64_t from, int64_t to) {
    if (view.isBool) {
        self.onPropertyChanged(view.key, core::CoreValue(from != 0), core::CoreValue(to != 0),
                               false, false);
    } else {
        self.onIntPropertyChanged(view.key, from, to, false, false);
    }
}

// Steps shared by animate and bind: the overlay with the view's bits set to
// the value, or restored from the stored word (dropped when nothing differs).
bool changeOverlay(PackedWord& word, const WordView& view, const std::optional<int64_t>& value) {
    if (!value) {
        if (!word.overlay) return false;
        const int64_t restored = splice(*word.overlay, view, viewBits(word.stored, view));
        if (restored == word.stored) {
            word.overlay.reset();
        } else {
            word.overlay = restored;
        }
        return true;
    }
    word.overlay = splice(word.overlay.value_or(word.stored), view, *value);
    return true;
}

// A view's value as announced: its bits as the word would hold them, so a
// byte view given a wider value announces the byte it keeps.
core::CoreValue optionalViewValue(const std::optional<int64_t>& value, const WordView& view) {
    if (!value) return {};
    return viewValue(splice(0, view, *value), view);
}

}  // namespace

int64_t viewBits(int64_t word, const WordView& view) {
    const auto masked = word & static_cast<int64_t>(view.mask);
    return view.isBool ? (masked != 0 ? 1 : 0) : masked >> std::countr_zero(view.mask);
}

core::CoreValue viewValue(int64_t word, const WordView& view) {
    const int64_t bits = viewBits(word, view);
    return view.isBool ? core::CoreValue(bits != 0) : core::CoreValue(bits);
}

void announceChangedViews(core::Core& self, std::span<const WordView> views, int64_t before,
                          int64_t after, ViewLayer layer) {
    for (const auto& view : views) {
        const int64_t from = viewBits(before, view);
        const int64_t to = viewBits(after, view);
        if (from == to) continue;
        switch (layer) {
            case ViewLayer::stored:
                announceView(self, view, from, to);
                break;
            case ViewLayer::animated:
                self.onAnimatedIntPropertyChanged(view.key, false, from, to);
                break;
            case ViewLayer::bound:
                self.onBoundPropertyChanged(view.key, core::CoreValue(from), core::CoreValue(to));
                break;
        }
    }
}

void setPackedWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word, int64_t value,
                   std::span<const WordView> views, HookRef<int64_t> hook) {
    const int64_t before = word.effective();
    const int64_t oldStored = word.stored;
    word.overlay.reset();
    word.stored = value;
    // A stored change is recorded from the old stored word; the effective
    // change is what the views and the hook see. Dropping an overlay alone
    // changes nothing to journal or send, but the word's listeners hear it.
    if (oldStored != value) {
        self.onIntPropertyChanged(wordKey, oldStored, value);
    } else if (before != value) {
        self.onIntPropertyChanged(wordKey, before, value, false, false);
    }
    if (before == value) return;
    announceChangedViews(self, views, before, value, ViewLayer::stored);
    if (self.isValidated()) hook(before, value);
}

void storePackedWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word, int64_t value,
                     std::span<const WordView> views, HookRef<int64_t> hook) {
    if (word.stored == value) return;
    const int64_t before = word.effective();
    const int64_t oldStored = word.stored;
    word.stored = value;
    self.onIntPropertyChanged(wordKey, oldStored, value);
    announceChangedViews(self, views, before, word.effective(), ViewLayer::stored);
    if (self.isValidated()) hook(oldStored, value);
}

void setViewCore(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 const WordView& view, int64_t value, HookRef<int64_t> hook) {
    const int64_t old = word.stored;
    const int64_t next = splice(old, view, value);
    if (next == old) return;
    word.stored = next;
    announceView(self, view, viewBits(old, view), viewBits(next, view));
    self.onIntPropertyChanged(wordKey, old, next);
    if (self.isValidated()) hook(old, next);
}

void setViewPublic(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                   const WordView& view, int64_t value, HookRef<int64_t> hook) {
    if (viewBits(splice(0, view, value), view) == viewBits(word.effective(), view)) return;
    if (self.isAnimating().value_or(false)) {
        animateView(self, wordKey, word, view, value, true, hook);
    } else {
        setViewCore(self, wordKey, word, view, value, hook);
    }
}

void animateView(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 const WordView& view, std::optional<int64_t> value, bool autoKey,
                 HookRef<int64_t> hook) {
    const int64_t before = word.effective();
    if (!changeOverlay(word, view, value)) return;
    const int64_t after = word.effective();
    const int64_t from = viewBits(before, view);
    const int64_t to = viewBits(after, view);
    if (from == to) return;
    if (view.isBool) {
        self.onAnimatedPropertyChanged(view.key, autoKey, core::CoreValue(from != 0),
                                       core::CoreValue(to != 0));
    } else {
        self.onAnimatedIntPropertyChanged(view.key, autoKey, from, to);
    }
    self.onIntPropertyChanged(wordKey, before, after, false, false);
    hook(before, after);
}

void bindView(core::Core& self, core::PropertyKey wordKey, PackedWord& word, const WordView& view,
              std::optional<int64_t> value, HookRef<int64_t> hook) {
    const int64_t before = word.effective();
    if (!changeOverlay(word, view, value)) return;
    const int64_t after = word.effective();
    const core::CoreValue bound = optionalViewValue(value, view);
    self.onBoundPropertyChanged(view.key, bound, bound);
    if (before != after) self.onIntPropertyChanged(wordKey, before, after, false, false);
    hook(before, after);
}

void setViewKeyState(core::Core& self, const PackedWord& word, const WordView& view,
                     KeyState& stored, KeyState state) {
    if (stored == state) return;
    stored = state;
    const core::CoreValue value =
        word.overlay ? optionalViewValue(viewBits(*word.overlay, view), view) : core::CoreValue{};
    self.onAnimatedPropertyChanged(view.key, false, value, value);
}

namespace {

enum class Layer { animated, bound };

// Announces the views whose value differs between two effective words.
void announceViews(core::Core& self, std::span<const WordView> views, int64_t before, int64_t after,
                   Layer layer) {
    for (const auto& view : views) {
        const int64_t from = viewBits(before, view);
        const int64_t to = viewBits(after, view);
        if (from == to) continue;
        if (layer == Layer::bound) {
            self.onBoundPropertyChanged(view.key, viewValue(before, view), viewValue(after, view));
        } else if (view.isBool) {
            self.onAnimatedPropertyChanged(view.key, false, core::CoreValue(from != 0),
                                           core::CoreValue(to != 0));
        } else {
            self.onAnimatedIntPropertyChanged(view.key, false, from, to);
        }
    }
}

}  // namespace

void animateWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                 std::span<const WordView> views, std::optional<int64_t> value, bool autoKey,
                 HookRef<int64_t> hook) {
    if (word.overlay == value) return;
    const int64_t before = word.effective();
    word.overlay = value;
    const int64_t after = word.effective();
    self.onAnimatedIntPropertyChanged(wordKey, autoKey, before, after);
    announceViews(self, views, before, after, Layer::animated);
    hook(before, after);
}

void bindWord(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
              std::span<const WordView> views, std::optional<int64_t> value,
              HookRef<int64_t> hook) {
    if (word.overlay == value) return;
    const int64_t before = word.effective();
    word.overlay = value;
    const int64_t after = word.effective();
    const core::CoreValue bound = value ? core::CoreValue(*value) : core::CoreValue{};
    self.onBoundPropertyChanged(wordKey, bound, bound);
    announceViews(self, views, before, after, Layer::bound);
    hook(before, after);
}

void setWordPublic(core::Core& self, core::PropertyKey wordKey, PackedWord& word,
                   std::span<const WordView> views, int64_t value, HookRef<int64_t> hook) {
    if (self.isAnimating().value_or(false)) {
        if (value != word.effective()) animateWord(self, wordKey, word, views, value, true, hook);
        return;
    }
    setPackedWord(self, wordKey, word, value, views, hook);
}

void setWordKeyState(core::Core& self, core::PropertyKey wordKey, const PackedWord& word,
                     KeyState& stored, KeyState state) {
    if (stored == state) return;
    stored = state;
    const core::CoreValue overlay =
        word.overlay ? core::CoreValue(*word.overlay) : core::CoreValue{};
    self.onAnimatedPropertyChanged(wordKey, false, overlay, overlay);
}

}  // namespace kavo::model::detail
