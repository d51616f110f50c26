#pragma once

#include <functional>
#include <variant>

#include "kavo_core/animation/runtime/pointer_input.hpp"
#include "kavo_core/document/notifier.hpp"

namespace kavo::model {

class RuntimeMountedArtboard;

// A value of a state machine input as the native runtime sees it: a number,
// a bool, or nothing (a trigger, or no such input).
using NestedInputValue = std::variant<std::monostate, double, bool>;

// A state machine playing inside a mounted nested artboard, as the native
// runtime hands it over. The runtime reports input changes made inside it
// through `reportInputChanged`, on the UI thread.
class NestedStateMachineInstance {
public:
    using InputChanged = std::function<void(int index, const NestedInputValue& value)>;

    virtual ~NestedStateMachineInstance() = default;

    virtual NestedInputValue inputValue(int index) const = 0;
    // A double sets a number input, a bool a boolean one, true fires a
    // trigger; any other pairing is ignored by the runtime.
    virtual void setInputValue(int index, const NestedInputValue& value) = 0;
    // Advances and applies; answers whether the machine keeps running.
    virtual bool advanceAndApply(RuntimeMountedArtboard* mounted, bool newFrame, double seconds) = 0;
    virtual void dispose() = 0;

    bool isActive() const { return isActive_; }
    void setActive(bool active) {
        if (isActive_ == active) return;
        isActive_ = active;
        activeNotifier_.notify();
    }
    Notifier& activeNotifier() { return activeNotifier_; }
    void setInputChanged(InputChanged callback) { inputChanged_ = std::move(callback); }

    // ---- Pointer, scroll and gamepad input, in the nested artboard's space ----
    // An answer other than none keeps the nested machine advancing.
    HitResult pointerDown(const native::Vec2D& position, PointerButton button) {
        return activating(nativePointerDown(position, button));
    }
    HitResult pointerUp(const native::Vec2D& position, PointerButton button) {
        return activating(nativePointerUp(position, button));
    }
    HitResult pointerMove(const native::Vec2D& position, const PointerEvent* event) {
        return activating(nativePointerMove(position, timeStampSeconds(event)));
    }
    HitResult pointerExit(const native::Vec2D& position) { return activating(nativePointerExit(position)); }
    HitResult dragStart(const native::Vec2D& position, const PointerEvent* event, PointerButton button) {
        return activating(nativeDragStart(position, timeStampSeconds(event), button));
    }
    HitResult dragEnd(const native::Vec2D& position, const PointerEvent* event, PointerButton button) {
        return activating(nativeDragEnd(position, timeStampSeconds(event), button));
    }
    HitResult pointerScroll(const native::Vec2D& position, const ScrollEvent& event, int64_t timeStampMicros) {
        return activating(nativePointerScroll(position, event, static_cast<double>(timeStampMicros) / 1e6));
    }
    void dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) {
        nativeGamepadInvocation(invocation);
        setActive(true);
    }
    virtual bool hitTest(const native::Vec2D&) const { return false; }
    virtual bool listensToButtonAt(const native::Vec2D&, PointerButton) const { return false; }
    virtual bool wantsScroll(const native::Vec2D&, const ScrollEvent&) const { return false; }
    virtual bool scrollOccludedAt(const native::Vec2D&) const { return false; }
    virtual bool hasScrollTargetAt(const native::Vec2D&) const { return false; }
    virtual bool hasScrollLatch() const { return false; }
    virtual void cancelScroll() {}

    // A copy of the callback runs, so it may replace itself.
    void reportInputChanged(int index, const NestedInputValue& value) {
        if (auto callback = inputChanged_) callback(index, value);
        setActive(true);
    }

protected:
    // What the native machine answers; a runtime without pointer support
    // takes nothing.
    virtual HitResult nativePointerDown(const native::Vec2D&, PointerButton) { return HitResult::none; }
    virtual HitResult nativePointerUp(const native::Vec2D&, PointerButton) { return HitResult::none; }
    virtual HitResult nativePointerMove(const native::Vec2D&, double /*seconds*/) { return HitResult::none; }
    virtual HitResult nativePointerExit(const native::Vec2D&) { return HitResult::none; }
    virtual HitResult nativeDragStart(const native::Vec2D&, double, PointerButton) { return HitResult::none; }
    virtual HitResult nativeDragEnd(const native::Vec2D&, double, PointerButton) { return HitResult::none; }
    virtual HitResult nativePointerScroll(const native::Vec2D&, const ScrollEvent&, double /*seconds*/) {
        return HitResult::none;
    }
    virtual void nativeGamepadInvocation(const GamepadListenerInvocation&) {}

private:
    HitResult activating(HitResult result) {
        if (result != HitResult::none) setActive(true);
        return result;
    }

    bool isActive_ = false;
    Notifier activeNotifier_;
    InputChanged inputChanged_;
};

}  // namespace kavo::model
