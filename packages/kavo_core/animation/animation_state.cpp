#include "kavo_core/animation/animation_state.hpp"

#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/state_machine_component.hpp"

namespace kavo::model {

LinearAnimation* AnimationState::animation() const { return animation_.lock().get(); }

void AnimationState::releaseAnimation() {
    timelineWatch_.release();
    animation_.reset();
}

void AnimationState::setAnimation(LinearAnimation* value) {
    if (value == animation()) return;
    releaseAnimation();
    animation_ = weakDocumentRef(value);
    timelineWatch_.watch(*this, value, [](core::Core& self) {
        static_cast<AnimationState&>(self).setAnimation(nullptr);
    });
    setAnimationId(value == nullptr ? core::Id::zero : value->id());
    if (LayerStateDelegate* view = delegate()) view->onDisplayStringChanged();
}

void AnimationState::animationIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    // Not in a document yet: the id waits for the addition to resolve.
    if (context == nullptr || id().isZero()) {
        releaseAnimation();
        return;
    }
    setAnimation(context->resolve<LinearAnimation>(to).get());
}

void AnimationState::onAddedDirty() {
    if (!animationId().isZero()) {
        auto found = context().resolve<LinearAnimation>(animationId());
        // An id that resolves to nothing is kept as stored.
        if (found != nullptr) setAnimation(found.get());
    }
    AnimationStateBase::onAddedDirty();
}

void AnimationState::onRemoved() {
    releaseAnimation();
    AnimationStateBase::onRemoved();
}

}  // namespace kavo::model
