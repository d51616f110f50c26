#pragma once

#include "kavo_core/component/world_transform_component.hpp"
#include "kavo_core/generated/transform_component_base.hpp"

namespace kavo::model {

// A component with a local transform from rotation, scale and position,
// composed with its parent's world transform in graph order.
class TransformComponent : public TransformComponentBase {
public:
    const native::Mat2D& transform() const { return transform_; }
    double renderOpacity() const { return renderOpacity_; }

    void markTransformDirty();
    void update(int64_t dirt) override;
    virtual void updateTransform();
    virtual void updateWorldTransform(bool notify = true);
    virtual void composeWorldTransform();
    // Position before layout offsets; nodes answer their x and y.
    virtual double positionX() const { return 0; }
    virtual double positionY() const { return 0; }
    virtual double layoutOffsetX() const { return 0; }
    virtual double layoutOffsetY() const { return 0; }
    // Whether the transform reaches the descendants' world transforms; the
    // artboard places itself on the stage only.
    virtual bool contributesTransform() const { return true; }

    // From the properties alone, without constraints and without touching state.
    native::Mat2D computeWorldTransform(bool guaranteeInvertible = false);
    // Brings the stored transforms of the chain up to date at once.
    void calculateWorldTransform();
    // Changes the local properties so that the component keeps `world`
    // (default: its current world transform) under its current parent.
    void compensate(const native::Mat2D* world = nullptr);
    virtual void compensatePosition(double /*x*/, double /*y*/) {}
    void buildDependencies() override;

protected:
    void rotationChanged(double from, double to) override;
    void scaleXChanged(double from, double to) override;
    void scaleYChanged(double from, double to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void markTransformDirtyFromOpacity() override { markTransformDirty(); }
    // The chain from the root down of transform components whose transform
    // reaches this one, this one included; bounded like every ancestor walk.
    std::vector<TransformComponent*> contributingChain();

    native::Mat2D transform_;
    double renderOpacity_ = 1;
};

}  // namespace kavo::model
