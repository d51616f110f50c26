#include "kavo_core/document/removal_link.hpp"

#include "core/store/core_context.hpp"

namespace kavo::model {

void RemovalLink::follow(core::Core& owner, const core::Id& id) {
    release();
    core::CoreContext* context = owner.nullableContext();
    if (context == nullptr || id.isZero()) return;
    auto target = context->resolve(id);
    if (!target) return;
    std::weak_ptr<core::Core> weakOwner = owner.weak_from_this();
    callback_ = core::makeRemovedCallback([weakOwner] {
        auto held = weakOwner.lock();
        if (!held) return;
        core::CoreContext* at = held->nullableContext();
        if (at == nullptr || at->isApplyingJournalEntry() || !at->isHolding(*held)) return;
        at->removeObject(*held);
    });
    target->whenRemoved(callback_);
    target_ = target;
}

core::Core* RemovalLink::target() const {
    auto target = target_.lock();
    if (!target) return nullptr;
    core::CoreContext* context = target->nullableContext();
    return context != nullptr && context->isHolding(*target) ? target.get() : nullptr;
}

void RemovalLink::release() {
    if (auto target = target_.lock(); target && callback_) target->cancelWhenRemoved(callback_);
    target_.reset();
    callback_.reset();
}

}  // namespace kavo::model
