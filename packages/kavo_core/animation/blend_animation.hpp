#pragma once

#include <memory>

#include "core/store/core.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/animation/timeline_watch.hpp"
#include "kavo_core/generated/blend_animation_base.hpp"

namespace kavo::model {

class BlendState;
class LinearAnimation;

// A timeline played by a blend state. Joins the state of `blendStateId`;
// both references are weak (gone reads as none). UI thread only.
class BlendAnimation : public BlendAnimationBase, public DocumentHooks {
public:
    BlendState* blendState() const { return blendState_.lock().get(); }
    void setBlendState(BlendState* state);
    LinearAnimation* animation() const { return animation_.lock().get(); }
    // Also follows the timeline: its removal by the user clears the link.
    void setAnimation(LinearAnimation* animation);

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void blendStateIdChanged(const core::Id& from, const core::Id& to) override;
    void animationIdChanged(const core::Id& from, const core::Id& to) override;
    void animationOrderChanged(const fractional::FractionalIndex& from,
                               const fractional::FractionalIndex& to) override;

private:

    std::weak_ptr<BlendState> blendState_;
    std::weak_ptr<LinearAnimation> animation_;
    TimelineWatch timelineWatch_;
};

}  // namespace kavo::model
