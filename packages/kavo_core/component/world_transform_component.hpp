#pragma once

#include <functional>

#include "kavo_core/component/container_component.hpp"
#include "kavo_core/generated/world_transform_component_base.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

// A component with a world transform and an opacity.
class WorldTransformComponent : public WorldTransformComponentBase {
public:
    const native::Mat2D& worldTransform() const { return worldTransform_; }
    native::Mat2D& worldTransform() { return worldTransform_; }
    void markWorldTransformDirty() { addDirt(ComponentDirt::worldTransform, true); }
    native::Vec2D worldTranslation() const;
    const native::Mat2D& parentWorldTransform() const;
    // Listeners told after every world-transform update that notifies.
    void setWorldTransformListener(std::function<void()> listener) {
        worldTransformListener_ = std::move(listener);
    }
    void notifyChangeWorldTransform();

protected:
    void opacityChanged(double from, double to) override;
    // The transform of a world-transform component is rebuilt by subclasses.
    virtual void markTransformDirtyFromOpacity() { markWorldTransformDirty(); }

    native::Mat2D worldTransform_;

private:
    std::function<void()> worldTransformListener_;
};

}  // namespace kavo::model
