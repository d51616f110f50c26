#include "kavo_widgets/framework/pointer_router.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::ui {

PointerRouter::PointerRouter(View& root) : root_(root) {}

PointerRouter::~PointerRouter() = default;

PointerRouter::Path PointerRouter::hitPath(QPointF position) const {
    HitTestResult result;
    hitTestWidget(&root_, result, position);
    Path path;
    for (const auto& e : result.path()) path.push_back(e.view);
    return path;
}

void PointerRouter::deliver(const Path& path, const PointerEvent& event) {
    for (const auto& view : path) {
        if (!view || !view->mounted()) continue;
        PointerEvent local = event;
        local.localPosition = view->mapFrom(&root_, event.position);
        view->handlePointerEvent(local);
    }
}

void PointerRouter::updateMouseRegions(const Path& path, const PointerEvent& event,
                                       bool sendHover) {
    Path regions;
    for (const auto& v : path) {
        if (v && dynamic_cast<MouseTrackerTarget*>(v.data()) != nullptr) regions.push_back(v);
    }
    auto localized = [&](View* v, PointerEventKind kind) {
        PointerEvent e = event;
        e.kind = kind;
        e.localPosition = v->mapFrom(&root_, event.position);
        return e;
    };
    const Path previous = std::exchange(hoveredRegions_, regions);
    for (const auto& old : previous) {
        if (!old || !old->mounted()) continue;
        if (std::find(regions.begin(), regions.end(), old) != regions.end()) continue;
        dynamic_cast<MouseTrackerTarget*>(old.data())
            ->mouseExit(localized(old, PointerEventKind::exit));
    }
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        const auto& fresh = *it;
        if (!fresh || !fresh->mounted()) continue;
        if (std::find(previous.begin(), previous.end(), fresh) != previous.end()) continue;
        dynamic_cast<MouseTrackerTarget*>(fresh.data())
            ->mouseEnter(localized(fresh, PointerEventKind::enter));
    }
    if (!sendHover) return;
    for (const auto& r : regions) {
        if (!r || !r->mounted()) continue;
        dynamic_cast<MouseTrackerTarget*>(r.data())->mouseHover(
            localized(r, PointerEventKind::hover));
    }
}

void PointerRouter::dispatch(PointerEvent event) {
    event.eventId = nextEventId_++;
    auto last = lastPositions_.find(event.pointer);
    if (event.kind == PointerEventKind::down || last == lastPositions_.end()) {
        event.delta = {};
    } else {
        event.delta = event.position - last->second;
    }
    if (event.kind != PointerEventKind::signal && event.kind != PointerEventKind::panZoomStart &&
        event.kind != PointerEventKind::panZoomUpdate &&
        event.kind != PointerEventKind::panZoomEnd) {
        lastPositions_[event.pointer] = event.position;
    }

    switch (event.kind) {
        case PointerEventKind::down: {
            auto path = hitPath(event.position);
            downPaths_[event.pointer] = path;
            deliver(path, event);
            break;
        }
        case PointerEventKind::move: {
            auto it = downPaths_.find(event.pointer);
            if (it != downPaths_.end()) {
                auto path = it->second;
                deliver(path, event);
            }
            updateMouseRegions(hitPath(event.position), event, false);
            break;
        }
        case PointerEventKind::up:
        case PointerEventKind::cancel: {
            auto it = downPaths_.find(event.pointer);
            if (it == downPaths_.end()) break;
            auto path = std::move(it->second);
            downPaths_.erase(it);
            deliver(path, event);
            if (event.kind == PointerEventKind::up)
                updateMouseRegions(hitPath(event.position), event, false);
            break;
        }
        case PointerEventKind::hover: {
            lastHover_ = event;
            auto path = hitPath(event.position);
            deliver(path, event);
            updateMouseRegions(path, event, true);
            break;
        }
        case PointerEventKind::signal:
            deliver(hitPath(event.position), event);
            break;
        case PointerEventKind::panZoomStart:
            panPath_ = hitPath(event.position);
            deliver(panPath_, event);
            break;
        case PointerEventKind::panZoomUpdate: {
            // A gesture whose start was missed goes where the pointer is.
            if (panPath_.empty()) panPath_ = hitPath(event.position);
            auto path = panPath_;
            deliver(path, event);
            break;
        }
        case PointerEventKind::panZoomEnd: {
            auto path = std::exchange(panPath_, {});
            deliver(path, event);
            break;
        }
        case PointerEventKind::enter:
        case PointerEventKind::exit:
            break;  // produced by mouse tracking only
    }
}

void PointerRouter::pointerLeft(Duration timeStamp) {
    PointerEvent e = lastHover_.value_or(PointerEvent{});
    e.timeStamp = timeStamp;
    lastHover_.reset();
    const Path previous = std::exchange(hoveredRegions_, {});
    for (const auto& old : previous) {
        if (!old || !old->mounted()) continue;
        PointerEvent local = e;
        local.kind = PointerEventKind::exit;
        local.localPosition = old->mapFrom(&root_, e.position);
        dynamic_cast<MouseTrackerTarget*>(old.data())->mouseExit(local);
    }
}

void PointerRouter::refreshHover() {
    if (!lastHover_ || !downPaths_.empty()) return;
    updateMouseRegions(hitPath(lastHover_->position), *lastHover_, false);
}

namespace {
int buttonsOf(Qt::MouseButtons b) {
    int out = 0;
    if (b & Qt::LeftButton) out |= kPrimaryButton;
    if (b & Qt::RightButton) out |= kSecondaryButton;
    if (b & Qt::MiddleButton) out |= kMiddleButton;
    return out;
}
}  // namespace

bool PointerRouter::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
                       type == QEvent::Wheel;
    if (!mouse && type != QEvent::Leave) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != &root_ && !root_.isAncestorOf(widget))) return false;
    if (type == QEvent::Leave) {
        if (widget == &root_) pointerLeft(Duration(0));
        return false;
    }
    auto* input = static_cast<QInputEvent*>(event);
    // An event ignored by a plain Qt widget travels on to its parents; route it once.
    if (lastQtEvent_ == event && lastQtTimestamp_ == input->timestamp() && lastQtType_ == type) {
        return dynamic_cast<View*>(widget) != nullptr;
    }
    lastQtEvent_ = event;
    lastQtTimestamp_ = input->timestamp();
    lastQtType_ = type;

    PointerEvent e;
    e.timeStamp =
        std::chrono::duration_cast<Duration>(std::chrono::milliseconds(input->timestamp()));
    e.modifiers = input->modifiers();
    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        e.position = root_.mapFromGlobal(wheel->globalPosition());
        e.buttons = buttonsOf(wheel->buttons());
        switch (wheel->phase()) {
            case Qt::ScrollBegin:
                e.kind = PointerEventKind::panZoomStart;
                break;
            case Qt::ScrollUpdate:
                e.kind = PointerEventKind::panZoomUpdate;
                e.panDelta = QPointF(wheel->pixelDelta());
                break;
            case Qt::ScrollEnd:
                e.kind = PointerEventKind::panZoomEnd;
                break;
            case Qt::ScrollMomentum:
                // Coasting is simulated from the measured pan velocity instead.
                return dynamic_cast<View*>(widget) != nullptr;
            case Qt::NoScrollPhase:
            default: {
                e.kind = PointerEventKind::signal;
                const QPointF pixels(wheel->pixelDelta());
                // One wheel notch (120) scrolls 20 logical pixels.
                e.scrollDelta = pixels.isNull() ? -QPointF(wheel->angleDelta()) / 6.0 : -pixels;
                break;
            }
        }
    } else {
        auto* m = static_cast<QMouseEvent*>(event);
        e.position = root_.mapFromGlobal(m->globalPosition());
        e.buttons = buttonsOf(m->buttons());
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                e.kind = PointerEventKind::down;
                break;
            case QEvent::MouseButtonRelease:
                e.kind = PointerEventKind::up;
                break;
            default:
                e.kind = isPressed(0) ? PointerEventKind::move : PointerEventKind::hover;
                break;
        }
    }
    dispatch(e);
    // Plain Qt widgets (text editors) keep their own handling.
    return dynamic_cast<View*>(widget) != nullptr;
}

}  // namespace kavo::ui
