#include "kavo_widgets/framework/focus_scope.hpp"

#include <QApplication>

#include "kavo_widgets/framework/frame_scheduler.hpp"

namespace kavo::ui {

FocusScope::~FocusScope() {
    QObject::disconnect(connection_);
}

FocusScope* FocusScope::of(const View& from) {
    for (const View* v = &from; v != nullptr; v = v->parentView()) {
        if (auto* s = dynamic_cast<const FocusScope*>(v)) return const_cast<FocusScope*>(s);
    }
    return nullptr;
}

void FocusScope::initState() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connection_ = QObject::connect(app, &QApplication::focusChanged, this,
                                       [this](QWidget*, QWidget* now) { focusChanged(now); });
    }
    if (settings().autofocus) {
        // The content exists once this frame's build is done.
        if (auto* s = scheduler()) {
            QPointer<FocusScope> self(this);
            s->addPostFrameCallback([self](Duration) {
                if (self && self->mounted()) self->requestFocus();
            });
            s->scheduleFrame();
        }
    }
}

void FocusScope::dispose() {
    QObject::disconnect(connection_);
}

void FocusScope::focusChanged(QWidget* now) {
    const bool inside = now != nullptr && (now == this || isAncestorOf(now));
    // A nested scope closer to the widget also sees it; both remember it.
    if (inside) lastFocused_ = now;
    if (inside == hasFocus_) return;
    hasFocus_ = inside;
    if (auto cb = settings().onFocusChange) cb(inside);
}

QWidget* FocusScope::firstFocusable() const {
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    return nullptr;
}

void FocusScope::requestFocus() {
    QWidget* target = lastFocused_ ? lastFocused_.data() : firstFocusable();
    if (target == nullptr) return;
    target->setFocus(Qt::OtherFocusReason);
    // Offscreen and unfocused windows report no change; keep the state true to what was asked.
    focusChanged(target);
}

void FocusScope::unfocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && (focused == this || isAncestorOf(focused))) focused->clearFocus();
    focusChanged(nullptr);
}

}  // namespace kavo::ui
