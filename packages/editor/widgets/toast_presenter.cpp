#include "editor/widgets/toast_presenter.hpp"

#include "editor/kavo/editor_alert.hpp"

namespace kavo::editor {

ToastPresenter::ToastPresenter(ToastSource appWide) : appWide_(std::move(appWide)) {
    appWideSubscription_ = listenTo(appWide_, this);
}

ToastPresenter::~ToastPresenter() {
    dispose();
}

utilities::Subscription ToastPresenter::listenTo(ToastSource& source, ToastPresenter* presenter) {
    if (!source.toasts) return {};
    return source.toasts->listen([presenter] { presenter->update(); });
}

void ToastPresenter::setFile(ToastSource file) {
    if (disposed_) return;
    fileSubscription_.cancel();
    file_ = std::move(file);
    fileSubscription_ = listenTo(file_, this);
    update();
}

void ToastPresenter::setReady(ToastHandles handles) {
    if (disposed_) return;
    handles_ = std::move(handles);
    ready_ = true;
    update();
}

const Toast* ToastPresenter::current() const {
    for (const ToastSource* source : {&appWide_, &file_}) {
        if (source->toasts && source->toasts->value()) return &*source->toasts->value();
    }
    return nullptr;
}

void ToastPresenter::cancelHideTimer() {
    if (hideTimer_ != 0 && hideTimerSource_) hideTimerSource_->cancel(hideTimer_);
    hideTimer_ = 0;
    hideTimerSource_ = nullptr;
}

bool ToastPresenter::update() {
    if (disposed_) return false;
    const Toast* toast = current();
    if (!ready_ || !toast) {
        cancelHideTimer();
        shown_ = false;
        return false;
    }
    // Copies: a handle may run code that replaces the toast.
    const Toast shownToast = *toast;
    const ToastHandles handles = handles_;
    if (handles.message) handles.message(shownToast.text);
    if (!shown_) {
        if (handles.flash) handles.flash(shownToast.flash);
        shown_ = true;
        if (handles.show) handles.show();
    }
    if (handles.paddingLeft) handles.paddingLeft(kPadding);
    if (handles.spinnerDisplay) handles.spinnerDisplay("Hide");
    cancelHideTimer();
    if (shownToast.autoHide) {
        hideTimerSource_ = &utilities::timerSource();
        hideTimer_ =
            hideTimerSource_->start(shownToast.duration.value_or(kDefaultDuration), [this] {
                hideTimer_ = 0;
                hideTimerSource_ = nullptr;
                if (handles_.hide) handles_.hide();
            });
    }
    return true;
}

void ToastPresenter::onReset() {
    if (disposed_) return;
    // Each clear rebuilds through the listeners and ends with nothing shown.
    if (file_.clear) file_.clear();
    if (appWide_.clear) appWide_.clear();
    shown_ = false;
}

void ToastPresenter::dispose() {
    if (disposed_) return;
    disposed_ = true;
    appWideSubscription_.cancel();
    fileSubscription_.cancel();
    cancelHideTimer();
    if (file_.clear) file_.clear();
    handles_ = {};
    shown_ = false;
}

}  // namespace kavo::editor
