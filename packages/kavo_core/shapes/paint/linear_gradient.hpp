#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kavo_core/generated/gradient_stop_base.hpp"
#include "kavo_core/generated/linear_gradient_base.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"

namespace kavo::native {
struct RenderGradient;
}

namespace kavo::model {

class LinearGradient;

// One colour at a place between a gradient's start (0) and end (1).
class GradientStop : public GradientStopBase {
public:
    LinearGradient* gradient() const { return gradient_; }
    bool validate() override;

protected:
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void colorValueChanged(int64_t from, int64_t to) override;
    void positionChanged(double from, double to) override;

private:
    LinearGradient* gradient_ = nullptr;
};

// Colours a paint with its stops between two points in the container's
// local space (or world space for a stroke drawn there). Collects changes as
// dirt and rebuilds the render gradient once in `update`.
class LinearGradient : public LinearGradientBase, public ShapePaintMutator {
public:
    const std::vector<GradientStop*>& gradientStops() const { return gradientStops_; }
    // Told whenever a stop joins or leaves.
    std::function<void()> stopsNotifier;

    bool paintsInWorldSpace() const { return paintsInWorldSpace_; }
    void setPaintsInWorldSpace(bool value);

    // The fill or stroke's parent, when the parent is a paint.
    Component* shapePaintContainer() const;
    void markPaintDirty();
    void markGradientDirty();
    void markStopsDirty();

    void syncColor() override;
    void applyTo(native::RenderPaint& paint, double opacity) const override;
    bool isTranslucent() const override;

    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void onAdded() override;
    bool validate() override;
    void buildDependencies() override;
    void update(int64_t dirt) override;
    // Takes its stops out of the document with it.
    void onRemoved() override;

protected:
    void startXChanged(double from, double to) override;
    void startYChanged(double from, double to) override;
    void endXChanged(double from, double to) override;
    void endYChanged(double from, double to) override;
    void opacityChanged(double from, double to) override;

private:
    void pointMoved();
    std::shared_ptr<const native::RenderGradient> makeRenderGradient(double opacity) const;

    std::vector<GradientStop*> gradientStops_;
    bool paintsInWorldSpace_ = false;
};

}  // namespace kavo::model
