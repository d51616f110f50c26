#include "editor/kavo/editor_alert.hpp"

#include "editor/kavo/alerts/simple_alert.hpp"

namespace kavo::editor {

utilities::Subscription EditorAlert::onDismiss(std::function<void(EditorAlert&)> listener) {
    return dismissNotifier_.listen([this, listener = std::move(listener)] { listener(*this); });
}

bool EditorAlert::dismiss() {
    if (dismissed_) return false;
    dismissed_ = true;
    // A listener may drop the last owner of this alert.
    auto keep = weak_from_this().lock();
    dismissNotifier_.notifyListeners();
    return true;
}

const std::string& EditorAlert::key() const {
    static const std::string none;
    return none;
}

AutoDismissAlert::AutoDismissAlert(bool autoDismiss, std::chrono::milliseconds dismissTimeout)
    : timeout_(dismissTimeout) {
    if (autoDismiss) resetTimer();
}

AutoDismissAlert::~AutoDismissAlert() {
    cancelTimer();
}

void AutoDismissAlert::cancelTimer() {
    // The source that started it: another may have been installed since.
    if (timer_ != 0) timerSource_->cancel(std::exchange(timer_, 0));
}

void AutoDismissAlert::resetTimer() {
    cancelTimer();
    timerSource_ = &utilities::timerSource();
    timer_ = timerSource_->start(timeout_, [this] {
        timer_ = 0;
        dismiss();
    });
}

Toast Toast::fromSimpleAlert(const SimpleAlert& alert) {
    return Toast{alert.text(), alert.requestedTimeout(), alert.flash(), true};
}

}  // namespace kavo::editor
