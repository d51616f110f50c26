#pragma once

#include <memory>

#include "kavo_core/component/container_component.hpp"
#include "kavo_core/generated/world_transform_component_base.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::utilities {
class ChangeNotifier;
}

namespace kavo::model {

// A stage item that follows a component's bounds.
class BoundsDelegate : public virtual ComponentUserData {
public:
    virtual void boundsChanged() = 0;
    // Items drawn with the component's stage colour hear when it changes.
    virtual bool drawsWithStageColor() const { return false; }
    virtual void appearanceChanged() {}
};

// A notifier made on first use: most components never get a listener.
class LazyNotifier {
public:
    LazyNotifier();
    ~LazyNotifier();
    LazyNotifier(const LazyNotifier&) = delete;
    LazyNotifier& operator=(const LazyNotifier&) = delete;
    utilities::ChangeNotifier& get();
    void notify();

private:
    std::unique_ptr<utilities::ChangeNotifier> notifier_;
};

// A component with a world transform and an opacity.
class WorldTransformComponent : public WorldTransformComponentBase {
public:
    const native::Mat2D& worldTransform() const { return worldTransform_; }
    native::Mat2D& worldTransform() { return worldTransform_; }
    void markWorldTransformDirty() { addDirt(ComponentDirt::worldTransform, true); }
    native::Vec2D worldTranslation() const;
    const native::Mat2D& parentWorldTransform() const;
    // Told after every world-transform update that notifies.
    utilities::ChangeNotifier& worldTransformNotifier() { return worldTransformNotifier_.get(); }
    void notifyChangeWorldTransform();
    void markBoundsChanged();
    void markAppearanceChanged();
    BoundsDelegate* boundsDelegate() const;

    // Constraints elsewhere that use this component as their target.
    void addTargetFor(Component& constraint) { targetedBy_.add(constraint); }
    void removeTargetFor(Component& constraint) { targetedBy_.remove(&constraint); }
    const ComponentLinks& targetedBy() const { return targetedBy_; }

    void userDataChanged(ComponentUserData* value) override;
    void onRemoved() override;

protected:
    void opacityChanged(double from, double to) override;
    // The transform of a world-transform component is rebuilt by subclasses.
    virtual void markTransformDirtyFromOpacity() { markWorldTransformDirty(); }

    native::Mat2D worldTransform_;

private:
    LazyNotifier worldTransformNotifier_;
    std::weak_ptr<ComponentUserData> boundsDelegate_;
    ComponentLinks targetedBy_;
};

}  // namespace kavo::model
