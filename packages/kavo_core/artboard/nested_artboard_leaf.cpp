#include "kavo_core/artboard/nested_artboard_leaf.hpp"

#include "kavo_core/layout/layout_component.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

namespace {

// Fit by stored index; an index past the list reads as fill.
native::Fit leafFitOf(int64_t index) {
    if (index < 0 || index > static_cast<int64_t>(native::Fit::layout)) return native::Fit::fill;
    return static_cast<native::Fit>(index);
}

}  // namespace

LayoutComponent* NestedArtboardLeaf::sizingLayout() const {
    // The content-sizing search of the layout engine falls back to the parent.
    return dynamic_cast<LayoutComponent*>(parent());
}

void NestedArtboardLeaf::updateMountedTransform() {
    if (!mounted_) return;
    native::Vec2D box = mounted_->mountedSize();
    if (const LayoutComponent* layout = sizingLayout()) box = {layout->width(), layout->height()};
    const native::AABB frame(0, 0, box.x, box.y);
    alignmentTransform_ = native::Renderer::computeAlignment(
        leafFitOf(fit()), {alignmentX(), alignmentY()}, frame, mounted_->bounds());
    const native::Mat2D world = worldTransform();
    native::Mat2D::multiply(worldTransform(), world, alignmentTransform_);
    mounted_->setTransform(worldTransform());
    markBoundsChanged();
}

native::Mat2D NestedArtboardLeaf::localTransformForWorld(
    const native::Mat2D& world, const native::Mat2D& inverseParentWorld) const {
    const native::Mat2D local =
        NestedArtboardLeafBase::localTransformForWorld(world, inverseParentWorld);
    native::Mat2D inverseAlignment;
    if (!native::Mat2D::invert(inverseAlignment, alignmentTransform_)) return local;
    native::Mat2D result;
    native::Mat2D::multiply(result, local, inverseAlignment);
    return result;
}

void NestedArtboardLeaf::fitChanged(int64_t /*from*/, int64_t /*to*/) {
    markWorldTransformDirty();
}

void NestedArtboardLeaf::alignmentXChanged(double /*from*/, double /*to*/) {
    markWorldTransformDirty();
}

void NestedArtboardLeaf::alignmentYChanged(double /*from*/, double /*to*/) {
    markWorldTransformDirty();
}

}  // namespace kavo::model
