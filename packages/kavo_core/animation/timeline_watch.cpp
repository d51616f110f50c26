#include "kavo_core/animation/timeline_watch.hpp"

#include "core/store/core_context.hpp"

namespace kavo::model {

void TimelineWatch::release() {
    if (auto old = watched_.lock(); old != nullptr && callback_ != nullptr) {
        old->cancelWhenRemoved(callback_);
    }
    watched_.reset();
    callback_.reset();
}

void TimelineWatch::watch(core::Core& owner, core::Core* timeline, Cleared cleared) {
    release();
    if (timeline == nullptr) return;
    std::weak_ptr<core::Core> weakOwner = owner.weak_from_this();
    // The watch lives inside its owner: a live owner means a live watch.
    callback_ = core::makeRemovedCallback([this, weakOwner, cleared] {
        auto self = weakOwner.lock();
        if (self == nullptr) return;
        watched_.reset();
        auto* context = self->nullableContext();
        if (context == nullptr || context->isApplyingJournalEntry()) return;
        cleared(*self);
    });
    timeline->whenRemoved(callback_);
    watched_ = timeline->weak_from_this();
}

}  // namespace kavo::model
