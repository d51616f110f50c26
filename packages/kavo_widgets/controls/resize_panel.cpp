#include "kavo_widgets/controls/resize_panel.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "kavo_widgets/controls/click_listener.hpp"
#include "kavo_widgets/controls/cursor.hpp"
#include "kavo_widgets/framework/pointer_router.hpp"

namespace kavo::ui {

struct ResizeHandleSettings {
    ResizePanel* panel = nullptr;
};

// The grab area and divider line of a ResizePanel, on top of its content.
class ResizeHandle : public ConfiguredView<ResizeHandleSettings>, public MouseTrackerTarget {
public:
    bool hovered = false;
    QRectF grabRect;
    QRectF lineRect;

    void handlePointerEvent(const PointerEvent& event) override {
        auto* panel = settings().panel;
        if (panel == nullptr) return;
        switch (event.kind) {
            case PointerEventKind::down:
                panel->dragStart(event);
                break;
            case PointerEventKind::move:
                panel->dragUpdate(event);
                break;
            case PointerEventKind::up:
            case PointerEventKind::cancel:
                panel->dragEnd(event);
                break;
            default:
                break;
        }
    }
    void mouseEnter(const PointerEvent&) override { setHover(true); }
    void mouseHover(const PointerEvent&) override {}
    void mouseExit(const PointerEvent&) override { setHover(false); }

protected:
    bool hitTestSelf(QPointF local) const override { return grabRect.contains(local); }
    bool hitTest(HitTestResult& result, QPointF local) override {
        if (!hitTestSelf(local)) return false;
        result.add(this);
        return true;
    }
    void paintEvent(QPaintEvent*) override {
        auto* panel = settings().panel;
        if (panel == nullptr || lineRect.isEmpty()) return;
        const auto& s = panel->settings();
        QColor color = s.lineColor.value_or(QColor(0xFF2B2B2B));
        if (panel->hovered() || panel->dragging()) color = QColor(0xFF57A5FF);
        QPainter p(this);
        p.fillRect(lineRect, color);
    }

private:
    void setHover(bool value) {
        if (hovered == value) return;
        hovered = value;
        update();
    }
};

void ResizePanel::initState() {
    heldSize_ = settings().size.value_or(settings().initialSize);
}

void ResizePanel::didUpdate(const ResizePanelSettings& old) {
    (void)old;
    if (settings().size && *settings().size != heldSize_) heldSize_ = *settings().size;
    markNeedsLayout();
}

double ResizePanel::displaySize() const {
    return settings().fixedSize.value_or(heldSize_);
}

bool ResizePanel::hovered() const {
    if (handle_ == nullptr || !handle_->hovered) return false;
    // A hidden mouse cursor shows no hover state.
    const Cursor* cursor = CustomCursor::find(*this);
    return cursor == nullptr || !cursor->isHidden();
}

QSize ResizePanel::sizeHint() const {
    const int extent = static_cast<int>(std::lround(std::max(0.0, displaySize())));
    return settings().direction == ResizeDirection::horizontal ? QSize(extent, 0)
                                                               : QSize(0, extent);
}

void ResizePanel::build(Build& b) {
    b.add<IgnoreMouse>({.ignoring = dragging_, .child = settings().child});
    handle_ = &b.add<ResizeHandle>({.panel = this});
}

void ResizePanel::layoutChildren() {
    const auto& s = settings();
    const bool horizontal = s.direction == ResizeDirection::horizontal;
    const double extent = horizontal ? width() : height();
    const double cross = horizontal ? height() : width();
    // Along the axis, measured from the panel's start.
    // The grab area ends `placement` beyond the edge; the line starts there.
    auto grabSpan = [&](double placement, double thickness) {
        if (s.side == ResizeSide::end)
            return std::pair(extent + placement - thickness, extent + placement);
        return std::pair(-placement, -placement + thickness);
    };
    auto lineSpan = [&](double placement, double thickness) {
        if (s.side == ResizeSide::end)
            return std::pair(extent + placement, extent + placement + thickness);
        return std::pair(-placement - thickness, -placement);
    };
    auto toRect = [&](std::pair<double, double> span) {
        const double from = std::clamp(span.first, 0.0, extent);
        const double to = std::clamp(span.second, 0.0, extent);
        return horizontal ? QRectF(from, 0, to - from, cross) : QRectF(0, from, cross, to - from);
    };
    const QRectF grab = toRect(grabSpan(s.grabPlacement, s.grabThickness));
    const QRectF line = toRect(lineSpan(s.linePlacement, s.lineThickness));
    for (View* child : childViews()) {
        if (auto* h = dynamic_cast<ResizeHandle*>(child)) {
            const QRect area = grab.united(line).toAlignedRect();
            h->setGeometry(area);
            h->grabRect = grab.translated(-area.topLeft());
            h->lineRect = line.translated(-area.topLeft());
        } else {
            child->setGeometry(rect());
        }
    }
}

void ResizePanel::dragStart(const PointerEvent& event) {
    dragging_ = true;
    dragStartSize_ = heldSize_;
    dragStartPosition_ = event.position;
    dragLastPosition_ = event.position;
    markNeedsBuild();
}

void ResizePanel::dragUpdate(const PointerEvent& event) {
    if (!dragging_) return;
    const auto& s = settings();
    dragLastPosition_ = event.position;
    const bool horizontal = s.direction == ResizeDirection::horizontal;
    double delta = horizontal ? event.position.x() - dragStartPosition_.x()
                              : event.position.y() - dragStartPosition_.y();
    if (s.side == ResizeSide::start) delta = -delta;
    const QWidget* win = window();
    const double windowLimit = horizontal ? win->width() - 10.0 : win->height() - 140.0;
    const double upper = std::max(s.minSize, std::min(s.maxSize, windowLimit));
    const double size = std::round(std::clamp(dragStartSize_ + delta, s.minSize, upper));
    heldSize_ = size;
    markNeedsLayout();
    if (auto cb = s.onResize) cb(size, event.position);
}

void ResizePanel::dragEnd(const PointerEvent& event) {
    if (!dragging_) return;
    dragging_ = false;
    markNeedsBuild();
    const QPointF travel = event.position - dragStartPosition_;
    const bool still = std::hypot(travel.x(), travel.y()) < 3;
    const bool soon =
        lastDragEnd_ && event.timeStamp - *lastDragEnd_ < std::chrono::milliseconds(400);
    lastDragEnd_ = event.timeStamp;
    if (still && soon) {
        if (auto cb = settings().onDoubleClick) cb();
    }
}

}  // namespace kavo::ui
