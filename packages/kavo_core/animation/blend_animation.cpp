#include "kavo_core/animation/blend_animation.hpp"

#include "kavo_core/animation/blend_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/state_machine_component.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& blendAnimationLog() {
    static const auto& log = utilities::Logger::get("blend_animation");
    return log;
}

}  // namespace

void BlendAnimation::setBlendState(BlendState* state) {
    if (state == blendState()) return;
    if (BlendState* old = blendState()) old->internalRemoveAnimation(*this);
    blendState_ = weakDocumentRef(state);
    if (state != nullptr) state->internalAddAnimation(*this);
    setBlendStateId(state == nullptr ? core::Id::zero : state->id());
}

void BlendAnimation::setAnimation(LinearAnimation* value) {
    if (value == animation()) return;
    animation_ = weakDocumentRef(value);
    timelineWatch_.watch(*this, value, [](core::Core& self) {
        static_cast<BlendAnimation&>(self).setAnimation(nullptr);
    });
    setAnimationId(value == nullptr ? core::Id::zero : value->id());
}

void BlendAnimation::blendStateIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    // Not in a document yet: the addition resolves the id.
    if (context == nullptr || id().isZero()) return;
    auto state = context->resolve<BlendState>(to);
    if (state == nullptr && context->isApplyingJournalEntry()) {
        // A replayed id is kept as it comes; only the membership goes.
        if (BlendState* old = blendState()) old->internalRemoveAnimation(*this);
        blendState_.reset();
        return;
    }
    setBlendState(state.get());
}

void BlendAnimation::animationIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    if (context == nullptr || id().isZero()) return;
    // Assigned without following: only `setAnimation` watches the timeline.
    if (auto* current = animation(); current == nullptr || current->id() != to) {
        timelineWatch_.release();
        animation_ = context->resolve<LinearAnimation>(to);
    }
}

void BlendAnimation::animationOrderChanged(const fractional::FractionalIndex& /*from*/,
                                           const fractional::FractionalIndex& /*to*/) {
    if (BlendState* state = blendState()) state->animationOrderChanged();
}

void BlendAnimation::onAddedDirty() {
    if (!blendStateId().isZero()) {
        auto state = context().resolve<BlendState>(blendStateId());
        if (state == nullptr) {
            blendAnimationLog().severe("Failed to resolve blend state with id " +
                                       blendStateId().toString());
        } else if (state.get() != blendState()) {
            blendState_ = state;
            state->internalAddAnimation(*this);
        }
    }
    if (!animationId().isZero()) animation_ = context().resolve<LinearAnimation>(animationId());
}

void BlendAnimation::onRemoved() {
    timelineWatch_.release();
    if (BlendState* state = blendState()) state->internalRemoveAnimation(*this);
    blendState_.reset();
    BlendAnimationBase::onRemoved();
}

}  // namespace kavo::model
