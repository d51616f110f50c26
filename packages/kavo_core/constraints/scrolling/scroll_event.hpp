// Wheel, trackpad and pan-zoom input as the pointer dispatch hands it to a
// scrolling viewport.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

enum class ScrollPhase : uint8_t { begin, update, end, momentum, inertiaCancel };

// The phases in the order their positions cross to the runtime player;
// both directions read this one table.
inline constexpr std::array<ScrollPhase, 5> scrollPhaseOrder = {
    ScrollPhase::begin, ScrollPhase::update, ScrollPhase::end, ScrollPhase::momentum,
    ScrollPhase::inertiaCancel};

int scrollPhasePosition(ScrollPhase phase);
// None for a position the table does not hold.
std::optional<ScrollPhase> scrollPhaseAt(int position);

struct ScrollEvent {
    native::Vec2D delta;
    ScrollPhase phase = ScrollPhase::update;
    // Trackpad scrolls and pan-zoom gestures; false for mouse wheels.
    bool isTrackpad = false;

    // Remapping into nested content makes a new event with another delta.
    ScrollEvent withDelta(const native::Vec2D& value) const { return {value, phase, isTrackpad}; }
};

// The scroll side of a scroll viewport's drag proxy, as the state machine's
// scroll routing talks to it: whether it takes an event, the event itself,
// the gesture it runs and cancelling it. Track and thumb proxies have none.
class ScrollEventReceiver {
public:
    virtual ~ScrollEventReceiver() = default;
    virtual bool wantsScroll(const ScrollEvent& event) = 0;
    // True when the event was consumed; `timeStamp` in microseconds.
    virtual bool scroll(const ScrollEvent& event, double timeStamp) = 0;
    // Stops the physics, clears the velocity and ends the gesture.
    virtual void cancelScroll() = 0;
    // A gesture taken by this receiver is still under way.
    virtual bool isScrollGestureActive() const = 0;
    // Wheel and trackpad input reach it at all.
    virtual bool isWheelEnabled() const = 0;
};

}  // namespace kavo::model
