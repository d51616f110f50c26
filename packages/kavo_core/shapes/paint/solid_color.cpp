#include "kavo_core/shapes/paint/solid_color.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/component/container_component.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

void SolidColor::syncColor() {
    if (native::RenderPaint* paint = mutatorRenderPaint()) applyTo(*paint, 1);
}

void SolidColor::applyTo(native::RenderPaint& paint, double opacity) const {
    auto argb = static_cast<uint32_t>(colorValue());
    double factor = renderOpacity() * opacity;
    factor = std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 0.0;
    auto alpha = static_cast<uint32_t>(std::lround((argb >> 24) * factor));
    paint.setColor((alpha << 24) | (argb & 0x00FFFFFFu));
}

bool SolidColor::isTranslucent() const {
    return ShapePaintMutator::isTranslucent() || (static_cast<uint32_t>(colorValue()) >> 24) != 255;
}

void SolidColor::colorValueChanged(int64_t, int64_t) {
    syncColor();
    if (auto* paint = parent()) {
        if (auto* container = paint->parent()) container->addDirt(ComponentDirt::paint);
    }
}

}  // namespace kavo::model
