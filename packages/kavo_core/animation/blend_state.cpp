#include "kavo_core/animation/blend_state.hpp"

#include <algorithm>

#include "kavo_core/animation/blend_animation.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"

namespace kavo::model {

fractional::FractionalIndex BlendAnimations::orderOf(BlendAnimation* const& item) const {
    return item->animationOrder();
}

void BlendAnimations::setOrderOf(BlendAnimation*& item, const fractional::FractionalIndex& index) {
    item->setAnimationOrder(index);
}

void BlendState::internalAddAnimation(BlendAnimation& animation) {
    const auto& listed = animations_.values();
    if (std::find(listed.begin(), listed.end(), &animation) == listed.end()) {
        animations_.add(&animation);
    }
    animationOrderChanged();
}

void BlendState::internalRemoveAnimation(BlendAnimation& animation) {
    animations_.remove(&animation);
    animationsNotifier_.notify();
    animationsChanged();
}

void BlendState::animationOrderChanged() {
    queueCleanStep(*this, sortAnimationsSlot_, [](core::Core& self) {
        auto& state = static_cast<BlendState&>(self);
        state.animations_.validateFractional();
        state.animations_.sortFractional();
        state.animationsNotifier_.notify();
        state.animationsChanged();
    });
}

void BlendState::appendAnimation(BlendAnimation& animation) {
    BlendAnimation* item = &animation;
    animations_.moveToEnd(item);
    animation.setBlendStateId(id());
}

void BlendState::onRemoved() {
    removeDependants(*this, animations_);
    BlendStateBase::onRemoved();
}

}  // namespace kavo::model
