#include "kavo_core/shapes/paint/solid_color.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/component/container_component.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {

void SolidColor::syncColor() {
    native::RenderPaint* paint = mutatorRenderPaint();
    if (paint == nullptr) return;
    auto argb = static_cast<uint32_t>(colorValue());
    double opacity = renderOpacity();
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    auto alpha = static_cast<uint32_t>(std::lround((argb >> 24) * opacity));
    paint->setColor((alpha << 24) | (argb & 0x00FFFFFFu));
}

void SolidColor::colorValueChanged(int64_t, int64_t) {
    syncColor();
    if (auto* paint = parent()) {
        if (auto* container = paint->parent()) container->addDirt(ComponentDirt::paint);
    }
}

}  // namespace kavo::model
