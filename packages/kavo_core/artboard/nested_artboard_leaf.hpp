#pragma once

#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_core/generated/nested_artboard_leaf_base.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

class LayoutComponent;

// A nested artboard placed in a layout as a leaf: its mounted content is
// fitted and aligned into the box the layout gives it.
class NestedArtboardLeaf : public NestedArtboardLeafBase {
public:
    void updateMountedTransform() override;
    native::Mat2D localTransformForWorld(const native::Mat2D& world,
                                         const native::Mat2D& inverseParentWorld) const override;
    // The last fit-and-alignment transform applied to the mounted content.
    const native::Mat2D& alignmentTransform() const { return alignmentTransform_; }
    // The layout whose box the content fills, or none.
    LayoutComponent* sizingLayout() const;

protected:
    void fitChanged(int64_t from, int64_t to) override;
    void alignmentXChanged(double from, double to) override;
    void alignmentYChanged(double from, double to) override;

private:
    native::Mat2D alignmentTransform_;
};

}  // namespace kavo::model
