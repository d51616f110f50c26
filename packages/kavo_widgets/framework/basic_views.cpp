#include "kavo_widgets/framework/basic_views.hpp"

#include <QFontMetricsF>
#include <QPainter>

namespace kavo::ui {

bool PointerListener::hitTest(HitTestResult& result, QPointF local) {
    return hitTestWithBehavior(settings().behavior, result, local);
}

void PointerListener::handlePointerEvent(const PointerEvent& event) {
    const auto& s = settings();
    const PointerHandler* handler = nullptr;
    switch (event.kind) {
        case PointerEventKind::down:
            handler = &s.onPointerDown;
            break;
        case PointerEventKind::move:
            handler = &s.onPointerMove;
            break;
        case PointerEventKind::up:
            handler = &s.onPointerUp;
            break;
        case PointerEventKind::hover:
            handler = &s.onPointerHover;
            break;
        case PointerEventKind::cancel:
            handler = &s.onPointerCancel;
            break;
        case PointerEventKind::signal:
            handler = &s.onPointerSignal;
            break;
        case PointerEventKind::panZoomStart:
            handler = &s.onPanZoomStart;
            break;
        case PointerEventKind::panZoomUpdate:
            handler = &s.onPanZoomUpdate;
            break;
        case PointerEventKind::panZoomEnd:
            handler = &s.onPanZoomEnd;
            break;
        case PointerEventKind::enter:
        case PointerEventKind::exit:
            break;
    }
    if (handler != nullptr && *handler) {
        auto keep = *handler;  // the handler may rebuild this view
        keep(event);
    }
}

bool MouseRegion::hitTest(HitTestResult& result, QPointF local) {
    return hitTestWithBehavior(
        settings().opaque ? HitTestBehavior::opaque : HitTestBehavior::translucent, result, local);
}

void MouseRegion::mouseEnter(const PointerEvent& event) {
    if (auto h = settings().onEnter) h(event);
}

void MouseRegion::mouseHover(const PointerEvent& event) {
    if (auto h = settings().onHover) h(event);
}

void MouseRegion::mouseExit(const PointerEvent& event) {
    if (auto h = settings().onExit) h(event);
}

bool IgnorePointer::hitTest(HitTestResult& result, QPointF local) {
    if (settings().ignoring) return false;
    return View::hitTest(result, local);
}

QFont interfaceFont(double pixelSize, int weight) {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QSize Label::sizeHint() const {
    QFontMetricsF m(interfaceFont(settings().pixelSize, settings().weight));
    const auto size = m.size(Qt::TextSingleLine, QString::fromStdString(settings().text));
    return size.toSize() + QSize(1, 0);
}

void Label::didUpdate(const LabelSettings& old) {
    const auto& s = settings();
    if (old.text != s.text || old.color != s.color || old.pixelSize != s.pixelSize ||
        old.weight != s.weight || old.alignment != s.alignment) {
        updateGeometry();
        markNeedsPaint();
    }
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(interfaceFont(settings().pixelSize, settings().weight));
    p.setPen(settings().color);
    p.drawText(rect(), static_cast<int>(settings().alignment) | Qt::TextSingleLine,
               QString::fromStdString(settings().text));
}

void Positioned::layoutChildren() {
    for (View* child : childViews())
        child->setGeometry(QRect(settings().offset.toPoint(), child->sizeHint()));
}

bool Positioned::hitTest(HitTestResult&, QPointF) {
    return false;
}

void Positioned::didUpdate(const PositionedSettings& old) {
    if (old.offset != settings().offset) markNeedsLayout();
}

}  // namespace kavo::ui

namespace kavo::ui {

void Padding::layoutChildren() {
    for (View* child : childViews()) child->setGeometry(rect().marginsRemoved(settings().padding));
}

void Padding::didUpdate(const PaddingSettings& old) {
    if (old.padding != settings().padding) markNeedsLayout();
}

}  // namespace kavo::ui
