#pragma once

#include "kavo_core/generated/solid_color_base.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"

namespace kavo::model {

// One colour for a paint, faded by the container's render opacity.
class SolidColor : public SolidColorBase, public ShapePaintMutator {
public:
    void syncColor() override;
    void applyTo(native::RenderPaint& paint, double opacity) const override;
    bool isTranslucent() const override;

protected:
    void colorValueChanged(int64_t from, int64_t to) override;
};

}  // namespace kavo::model
