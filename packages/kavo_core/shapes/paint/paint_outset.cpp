#include "kavo_core/shapes/paint/paint_outset.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_core/shapes/paint/feather.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::model {

ShapePaintOutset shapePaintOutset(const ShapePaint& paint) {
    // NaN opacity counts as showing.
    if (!paint.isVisible() || paint.renderOpacity() == 0) return {};
    const auto* stroke = paint.isStroke() ? static_cast<const Stroke*>(&paint) : nullptr;
    if (stroke != nullptr && !(stroke->thickness() > 0)) return {};
    const Feather* feather = paint.featherObject();
    ShapePaintOutset result;
    const double amount = feather != nullptr ? feather->strength() : 0;
    result.outset = stroke != nullptr
                        ? paintBoundsOutset(stroke->cap(), stroke->join(), stroke->position(), stroke->thickness(),
                                            amount)
                        : paintBoundsOutset(0, 0, 1, std::nullopt, amount);
    if (feather != nullptr) {
        result.featherOffset = {feather->offsetX(), feather->offsetY()};
        result.featherOffsetInWorld = feather->isWorldSpace();
    }
    result.pathIsLocal = stroke == nullptr || stroke->transformAffectsStroke();
    return result;
}

double paintBoundsOutset(int64_t cap, int64_t join, int64_t position, std::optional<double> thickness,
                         double feather) {
    double d = 0;
    if (thickness) {
        d = *thickness * (position == 2 ? 1.0 : 0.5);
        // Miter joins can spike well past the stroke; square caps reach the
        // corner of their square.
        if (join == 0) {
            d *= 4;
        } else if (cap == 2) {
            d *= 1.4142135623730951;
        }
    }
    return feather != 0 ? d + feather * 1.5 : d;
}

double findMaxScale(const native::Mat2D& transform) {
    const double a = transform[0], b = transform[1], c = transform[2], d = transform[3];
    if (b == 0 && c == 0) {
        if (std::isnan(a) || std::isnan(d)) return std::nan("");
        return std::max(std::abs(a), std::abs(d));
    }
    const double p = a * a + b * b;
    const double q = c * c + d * d;
    const double r = (a * c + b * d) * (a * c + b * d);
    double squared = 0;
    if (r > 1e-12 || std::isnan(r)) {
        squared = (p + q) / 2 + std::sqrt((p - q) * (p - q) + 4 * r) / 2;
    } else {
        squared = std::max(p, q);
    }
    if (!std::isfinite(squared)) return 0;
    return std::sqrt(std::max(squared, 0.0));
}

double shapePaintsWorldOutset(const std::vector<ShapePaint*>& paints, const native::Mat2D& worldTransform) {
    const double scale = findMaxScale(worldTransform);
    double result = 0;
    for (const ShapePaint* paint : paints) {
        const ShapePaintOutset o = shapePaintOutset(*paint);
        double reach = o.pathIsLocal ? o.outset * scale : o.outset;
        native::Vec2D offset = o.featherOffset;
        if (!o.featherOffsetInWorld) {
            offset = {worldTransform[0] * offset.x + worldTransform[2] * offset.y,
                      worldTransform[1] * offset.x + worldTransform[3] * offset.y};
        }
        reach += std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (std::isfinite(reach) && reach > result) result = reach;
    }
    return result;
}

}  // namespace kavo::model
