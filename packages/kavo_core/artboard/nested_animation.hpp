#pragma once

#include <memory>
#include <string>

#include "kavo_core/generated/nested_animation_base.hpp"

namespace kavo::model {

class NestedArtboard;

// A child of a nested artboard naming one animation of its source, a state
// machine or a linear animation by kind, played inside the mounted artboard.
// Deleting the animation deletes the nested animations that play it.
class NestedAnimation : public NestedAnimationBase {
public:
    NestedAnimation();
    ~NestedAnimation() override;

    // The kind of animation this nested animation plays (a type key).
    core::TypeKey animationKind() const;
    core::Core* animation() const { return animation_.lock().get(); }
    void setAnimation(const std::shared_ptr<core::Core>& animation);
    NestedArtboard* nestedArtboard() const;
    std::string defaultName() const override;
    static std::string timelineParentGroup() { return "animations"; }

    void onAddedDirty() override;
    bool validate() override;
    void onRemoved() override;
    void dispose() override;

protected:
    void animationIdChanged(const core::Id& from, const core::Id& to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    // After `animation` changed (also to none).
    virtual void animationChanged() {}

private:
    std::shared_ptr<core::Core> resolveAnimation(const core::Id& id) const;
    void requestMountedUpdate();
    void forgetAnimation();

    std::weak_ptr<core::Core> animation_;
    core::RemovedCallbackRef onAnimationRemoved_;
};

}  // namespace kavo::model
