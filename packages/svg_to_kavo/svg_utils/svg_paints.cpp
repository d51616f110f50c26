#include "svg_to_kavo/svg_utils/svg_paints.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/linear_gradient.hpp"
#include "kavo_core/shapes/paint/radial_gradient.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "svg_to_kavo/svg_parser/svg_values.hpp"

namespace kavo::svg_to_kavo {
namespace {

template <class T>
std::shared_ptr<T> addSvgGradientPaint(model::Shape& shape, const SvgGradient& gradient, model::KavoFile& file,
                                       const SvgRect& bounds, native::Vec2D origin, double opacity) {
    auto paint = std::make_shared<T>();
    if constexpr (std::is_same_v<T, model::Fill>) paint->setFillRule(0);
    paint->setVersion(1);
    file.addObject(paint);
    shape.appendChild(*paint);
    addGradient(*paint, gradient, file, bounds, origin, opacity);
    return paint;
}

}  // namespace

template <class T>
std::shared_ptr<T> convertDrawablePaintToShapePaint(const SvgRoot& root, const SvgShape& drawable,
                                                    const SvgPaint& paint, model::KavoFile& file,
                                                    native::Vec2D origin, model::Shape& shape) {
    const char* type = nullptr;
    if constexpr (std::is_same_v<T, model::Stroke>) type = "stroke";
    if constexpr (std::is_same_v<T, model::Fill>) type = "fill";
    if (type == nullptr) throw std::invalid_argument("Unknown Paint Type");
    if (paint.gradient || paint.gradientReference) {
        // The resolved gradient first: one inherited from a group, or
        // declared in a "style", has no attribute on the element itself.
        const SvgGradient* gradient = paint.gradient.get();
        if (gradient == nullptr) {
            if (const auto* value = drawable.attribute(type)) gradient = root.findGradient(*value);
        }
        if (gradient == nullptr && paint.gradientReference) gradient = root.findGradient(*paint.gradientReference);
        if (gradient == nullptr) return nullptr;
        // The paint's opacity goes into its own stops, not the whole shape.
        double opacity = paint.opacity.value_or(1);
        if (paint.color) opacity = static_cast<double>(*paint.color >> 24) / 255;
        if constexpr (std::is_same_v<T, model::Fill>) {
            return addGradientToFill(shape, *gradient, file, drawable.bounds, origin, opacity);
        } else {
            return addGradientToStroke(shape, *gradient, file, drawable.bounds, origin, opacity);
        }
    }
    if (paint.color) {
        if constexpr (std::is_same_v<T, model::Fill>) {
            return shape.createFill(*paint.color, &file);
        } else {
            return shape.createStroke(*paint.color);
        }
    }
    return nullptr;
}

template std::shared_ptr<model::Fill> convertDrawablePaintToShapePaint<model::Fill>(
    const SvgRoot&, const SvgShape&, const SvgPaint&, model::KavoFile&, native::Vec2D, model::Shape&);
template std::shared_ptr<model::Stroke> convertDrawablePaintToShapePaint<model::Stroke>(
    const SvgRoot&, const SvgShape&, const SvgPaint&, model::KavoFile&, native::Vec2D, model::Shape&);

std::shared_ptr<model::Fill> addGradientToFill(model::Shape& shape, const SvgGradient& gradient,
                                               model::KavoFile& file, const SvgRect& bounds, native::Vec2D origin,
                                               double opacity) {
    return addSvgGradientPaint<model::Fill>(shape, gradient, file, bounds, origin, opacity);
}

std::shared_ptr<model::Stroke> addGradientToStroke(model::Shape& shape, const SvgGradient& gradient,
                                                   model::KavoFile& file, const SvgRect& bounds,
                                                   native::Vec2D origin, double opacity) {
    return addSvgGradientPaint<model::Stroke>(shape, gradient, file, bounds, origin, opacity);
}

void addGradient(model::ShapePaint& paint, const SvgGradient& gradient, model::KavoFile& file,
                 const SvgRect& bounds, native::Vec2D origin, double opacity) {
    const double w = bounds.right - bounds.left;
    const double h = bounds.bottom - bounds.top;
    const double x0 = bounds.left;
    const double y0 = bounds.top;
    const bool box = gradient.units == SvgGradientUnits::objectBoundingBox;
    std::shared_ptr<model::LinearGradient> out;
    native::Vec2D start, end;
    if (gradient.kind == SvgGradientKind::linear) {
        out = std::make_shared<model::LinearGradient>();
        if (box) {
            const auto s = applyTransformation({gradient.from.x * w, gradient.from.y * h}, gradient.transform, w, h);
            const auto e = applyTransformation({gradient.to.x * w, gradient.to.y * h}, gradient.transform, w, h);
            start = {s.x - origin.x + x0, s.y - origin.y + y0};
            end = {e.x - origin.x + x0, e.y - origin.y + y0};
        } else {
            start = applyTransformation({gradient.from.x, gradient.from.y}, gradient.transform) - origin;
            end = applyTransformation({gradient.to.x, gradient.to.y}, gradient.transform) - origin;
        }
    } else {
        out = std::make_shared<model::RadialGradient>();
        const double k = scaleValue(gradient.transform, gradient.radius);
        const double b = std::sqrt(k * k / 2);
        if (box) {
            const auto c = applyTransformation({gradient.centre.x * w, gradient.centre.y * h}, gradient.transform, w, h);
            start = {c.x + x0 - origin.x, c.y + y0 - origin.y};
            end = {c.x - w * b + x0 - origin.x, c.y - b * h + y0 - origin.y};
        } else {
            const auto c = applyTransformation({gradient.centre.x, gradient.centre.y}, gradient.transform);
            start = c - origin;
            end = start - native::Vec2D{b, b};
        }
    }
    out->setStartX(start.x);
    out->setStartY(start.y);
    out->setEndX(end.x);
    out->setEndY(end.y);
    file.addObject(out);
    const std::size_t stops = std::min(gradient.offsets.size(), gradient.colors.size());
    for (std::size_t i = 0; i < stops; ++i) {
        auto stop = std::make_shared<model::GradientStop>();
        stop->setColorValue(scaleSvgAlpha(gradient.colors[i], opacity));
        stop->setPosition(gradient.offsets[i]);
        file.addObject(stop);
        out->appendChild(*stop);
    }
    paint.appendChild(*out);
}

double scaleValue(const std::optional<SvgMatrix>& transform, double x) {
    if (!transform) return x;
    const auto& m = *transform;
    return x * (std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]) + std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9])) /
           2;
}

native::Vec2D applyTransformation(native::Vec2D point, const std::optional<SvgMatrix>& transform, double scaleX,
                                  double scaleY) {
    if (!transform) return point;
    SvgMatrix m = *transform;
    m[12] *= scaleX;
    m[13] *= scaleY;
    native::Vec2D out;
    native::Vec2D::transformMat2D(out, point, native::Mat2D::fromMat4(m));
    return out;
}

}  // namespace kavo::svg_to_kavo
