#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"
#include "kavo_core/animation/state_machine_component.hpp"
#include "kavo_core/constraints/scrolling/scroll_event.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

// None for a stored ordinal outside the known types.
std::optional<ListenerType> listenerTypeAt(int64_t ordinal);
// Types that carry a pointer button.
bool isButtonListenerType(ListenerType type);
bool isPointerListenerType(ListenerType type);
// Delivered through the focus data of the target.
bool isFocusRoutedListenerType(ListenerType type);

enum class PointerButton : uint8_t { primary = 0, secondary = 1, middle = 2 };
// Stored values past the last button clamp to it.
PointerButton pointerButtonAt(int64_t value);

// In order of strength: an opaque hit hides what lies below.
enum class HitResult : uint8_t { none = 0, hit = 1, hitOpaque = 2 };
inline HitResult strongerHit(HitResult a, HitResult b) { return a < b ? b : a; }

// What the toolkit's pointer event tells the listeners: its time stamp.
struct PointerEvent {
    std::optional<int64_t> timeStampMicros;
};
// Microseconds to seconds; 0 without an event or a stamp.
double timeStampSeconds(const PointerEvent* event);

struct PointerListenerInvocation {
    native::Vec2D position;
    native::Vec2D previousPosition;
    int64_t hitType = 0;
    double timeStamp = 0;
};
struct KeyboardListenerInvocation {
    int64_t key = 0;
    int64_t modifiers = 0;  // shift 1, ctrl 2, alt 4, meta 8
    bool isPressed = false;
    bool isRepeat = false;
};
struct TextInputListenerInvocation {
    std::string text;
};
struct FocusListenerInvocation {
    bool focused = false;
};
struct ReportedEventListenerInvocation {
    double delay = 0;
};
struct ViewModelChangeListenerInvocation {};
struct NoneListenerInvocation {};

// What happened when a listener fired, handed to each of its actions.
using ListenerInvocation =
    std::variant<NoneListenerInvocation, PointerListenerInvocation, KeyboardListenerInvocation,
                 TextInputListenerInvocation, FocusListenerInvocation, GamepadListenerInvocation,
                 ReportedEventListenerInvocation, ViewModelChangeListenerInvocation>;

}  // namespace kavo::model
