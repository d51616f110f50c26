#pragma once

#include <cstdint>

#include <QPointF>
#include <Qt>

#include "kavo_widgets/framework/clock.hpp"

namespace kavo::ui {

constexpr int kPrimaryButton = 1;
constexpr int kSecondaryButton = 2;
constexpr int kMiddleButton = 4;

enum class PointerEventKind {
    down,
    move,  // moved while a button is pressed
    up,
    hover,  // moved with no button pressed
    cancel,
    signal,  // wheel scroll
    panZoomStart,
    panZoomUpdate,
    panZoomEnd,
    enter,  // mouse regions only
    exit,   // mouse regions only
};

// One pointer event as a view sees it. Every view on the path of one dispatch
// gets a copy with the same eventId, positioned in its own coordinates.
struct PointerEvent {
    PointerEventKind kind = PointerEventKind::hover;
    std::uint64_t eventId = 0;
    int pointer = 0;
    Duration timeStamp{};
    QPointF position;       // in the view tree's root coordinates
    QPointF localPosition;  // in the receiving view's coordinates
    QPointF delta;          // movement since the previous event of this pointer
    QPointF scrollDelta;    // signal: positive y scrolls down
    QPointF panDelta;       // pan-zoom update: movement since the previous update
    int buttons = 0;        // bit set of kPrimaryButton, kSecondaryButton, kMiddleButton
    Qt::KeyboardModifiers modifiers;
};

}  // namespace kavo::ui
