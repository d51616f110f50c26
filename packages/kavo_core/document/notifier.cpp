#include "kavo_core/document/notifier.hpp"

namespace kavo::model {

Notifier::Notifier() {
    // The debounced call must not reach a notifier that went away meanwhile;
    // the destructor cancels it, so a plain pointer is enough here.
    bounce_ = utilities::makeDebounceCallback([this] { notifyListeners(); });
}

Notifier::~Notifier() { dispose(); }

void Notifier::debounceNotify() {
    if (bounce_) utilities::nextBounce(bounce_);
}

void Notifier::dispose() {
    if (!bounce_) return;
    utilities::cancelDebounce(bounce_);
    bounce_.reset();
}

}  // namespace kavo::model
