#include "editor/widgets/confirm_alert_panel.hpp"

#include <algorithm>

#include <QPainter>

#include "editor/kavo/alerts/confirm_alert.hpp"
#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/pointer_event.hpp"

namespace kavo::editor {

bool TapArea::hitTest(ui::HitTestResult& result, QPointF local) {
    return hitTestWithBehavior(ui::HitTestBehavior::opaque, result, local);
}

void TapArea::handlePointerEvent(const ui::PointerEvent& event) {
    if (event.kind == ui::PointerEventKind::down) {
        pressed_ = true;
    } else if (event.kind == ui::PointerEventKind::up) {
        const bool inside = rect().contains(event.localPosition.toPoint());
        if (std::exchange(pressed_, false) && inside && settings().onTap) {
            // A copy: the callback may rebuild this view away.
            auto onTap = settings().onTap;
            onTap();
        }
    } else if (event.kind == ui::PointerEventKind::cancel) {
        pressed_ = false;
    }
}

QSize DontShowAgainCheckbox::sizeHint() const {
    int labelWidth = 0;
    int labelHeight = kBoxSize;
    for (View* child : childViews()) {
        labelWidth = std::max(labelWidth, child->sizeHint().width());
        labelHeight = std::max(labelHeight, child->sizeHint().height());
    }
    return {kBoxSize + kGap + labelWidth, labelHeight};
}

void DontShowAgainCheckbox::flip() {
    checked_ = !checked_;
    update();
    if (settings().onChanged) settings().onChanged(checked_);
}

void DontShowAgainCheckbox::build(ui::Build& b) {
    // The tap area covers the whole row; its label starts after the box and the gap.
    b.add<TapArea>({[](ui::Build& row) {
                        row.add<ui::Padding>(
                            {QMargins(kBoxSize + kGap, 0, 0, 0), [](ui::Build& inner) {
                                 inner.add<ui::Label>({"Don't show again", QColor(0xCC, 0xCC, 0xCC),
                                                       12, 400, Qt::AlignLeft | Qt::AlignVCenter});
                             }});
                    },
                    [this] { flip(); }});
}

void DontShowAgainCheckbox::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, (height() - kBoxSize) / 2.0 + 0.5, kBoxSize - 1, kBoxSize - 1);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.setBrush(checked_ ? QColor(0x57, 0xA5, 0xE0) : Qt::transparent);
    painter.drawRoundedRect(box, 3, 3);
    if (checked_) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(
            QPolygonF({box.topLeft() + QPointF(3, 7), box.topLeft() + QPointF(6, 10),
                       box.topLeft() + QPointF(11, 4)}));
    }
}

QSize AlertButton::sizeHint() const {
    int w = 0;
    for (View* child : childViews()) w = std::max(w, child->sizeHint().width());
    return {w + 24, ConfirmAlertPanel::kButtonHeight};
}

void AlertButton::build(ui::Build& b) {
    const auto label = settings().label;
    b.add<TapArea>(
        {[label](ui::Build& inner) { inner.add<ui::Label>({label}); }, settings().onPressed});
}

void AlertButton::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(settings().primary ? QColor(0x57, 0xA5, 0xE0) : QColor(0x44, 0x44, 0x44));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

namespace {

enum ConfirmPanelPart : std::int64_t {
    titlePart,
    descriptionPart,
    checkboxPart,
    cancelPart,
    confirmPart
};

}  // namespace

void ConfirmAlertPanel::build(ui::Build& b) {
    const auto& alert = settings().alert;
    if (!alert) return;
    std::weak_ptr<ConfirmAlert> weak = alert;
    b.add<ui::Label>(
        {alert->title(), QColor(0xFF, 0xFF, 0xFF), 14, 600, Qt::AlignLeft | Qt::AlignVCenter},
        titlePart);
    b.add<ui::Label>(
        {alert->description(), QColor(0xAA, 0xAA, 0xAA), 12, 400, Qt::AlignLeft | Qt::AlignVCenter},
        descriptionPart);
    if (!alert->options().autoConfirmSetting.empty()) {
        b.add<DontShowAgainCheckbox>({[weak](bool choice) {
                                         if (auto a = weak.lock())
                                             a->setDontShowAgainChoice(choice);
                                     }},
                                     checkboxPart);
    }
    if (alert->options().displayCancelButton) {
        b.add<AlertButton>({alert->cancelLabel(), false,
                            [weak] {
                                if (auto a = weak.lock()) a->cancelNow();
                            }},
                           cancelPart);
    }
    b.add<AlertButton>({alert->confirmLabel(), true,
                        [weak] {
                            if (auto a = weak.lock()) a->confirmNow();
                        }},
                       confirmPart);
}

QSize ConfirmAlertPanel::sizeHint() const {
    int h = 2 * kPadding + kButtonHeight;
    for (View* child : childViews()) {
        if (std::get_if<std::int64_t>(&child->key()) &&
            (std::get<std::int64_t>(child->key()) == titlePart ||
             std::get<std::int64_t>(child->key()) == descriptionPart))
            h += child->sizeHint().height() + kSpacing;
    }
    return {kMaxWidth, h};
}

void ConfirmAlertPanel::layoutChildren() {
    const int inner = std::min(width(), kMaxWidth) - 2 * kPadding;
    const int left = (width() - std::min(width(), kMaxWidth)) / 2 + kPadding;
    int y = kPadding;
    int right = left + inner;
    View* buttons[2] = {nullptr, nullptr};
    for (View* child : childViews()) {
        const auto* part = std::get_if<std::int64_t>(&child->key());
        if (!part) continue;
        switch (*part) {
            case titlePart:
            case descriptionPart: {
                const int h = child->sizeHint().height();
                child->setGeometry(left, y, inner, h);
                y += h + kSpacing;
                break;
            }
            case cancelPart:
                buttons[0] = child;
                break;
            case confirmPart:
                buttons[1] = child;
                break;
            default:
                break;
        }
    }
    // The row: the check box on the left, the buttons on the right, confirm last.
    for (int i = 1; i >= 0; --i) {
        if (!buttons[i]) continue;
        const int w = buttons[i]->sizeHint().width();
        buttons[i]->setGeometry(right - w, y, w, kButtonHeight);
        right -= w + kSpacing;
    }
    for (View* child : childViews()) {
        const auto* part = std::get_if<std::int64_t>(&child->key());
        if (part && *part == checkboxPart) {
            const QSize hint = child->sizeHint();
            child->setGeometry(left, y + (kButtonHeight - hint.height()) / 2,
                               std::max(0, right - left), hint.height());
        }
    }
}

void ConfirmAlertPanel::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x2B, 0x2B));
    const int w = std::min(width(), kMaxWidth);
    painter.drawRoundedRect(QRectF((width() - w) / 2.0, 0, w, height()), 10, 10);
}

}  // namespace kavo::editor
