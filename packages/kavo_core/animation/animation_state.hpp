#pragma once

#include <memory>

#include "kavo_core/animation/timeline_watch.hpp"
#include "kavo_core/generated/animation_state_base.hpp"

namespace kavo::model {

class LinearAnimation;

// A state that plays one timeline of the artboard.
class AnimationState : public AnimationStateBase {
public:
    LinearAnimation* animation() const;
    void setAnimation(LinearAnimation* animation);

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void animationIdChanged(const core::Id& from, const core::Id& to) override;

private:
    void releaseAnimation();

    std::weak_ptr<LinearAnimation> animation_;
    TimelineWatch timelineWatch_;
};

}  // namespace kavo::model
