#pragma once

// Fills and strokes of a converted shape: a solid colour or a linear or
// radial gradient mapped from either of SVG's gradient unit systems into
// the shape's local coordinates.
#include <memory>
#include <optional>

#include "kavo_native/math/vec2d.hpp"
#include "svg_to_kavo/svg_parser/svg_drawables.hpp"

namespace kavo::model {
class Fill;
class KavoFile;
class Shape;
class ShapePaint;
class Stroke;
}  // namespace kavo::model

namespace kavo::svg_to_kavo {

class SvgRoot;

// T is model::Fill or model::Stroke; anything else throws "Unknown Paint Type".
template <class T>
std::shared_ptr<T> convertDrawablePaintToShapePaint(const SvgRoot& root, const SvgShape& drawable,
                                                    const SvgPaint& paint, model::KavoFile& file,
                                                    native::Vec2D origin, model::Shape& shape);

// `opacity` multiplies the stops' alpha: a gradient paint's opacity is its own.
std::shared_ptr<model::Fill> addGradientToFill(model::Shape& shape, const SvgGradient& gradient,
                                               model::KavoFile& file, const SvgRect& bounds, native::Vec2D origin,
                                               double opacity = 1);
std::shared_ptr<model::Stroke> addGradientToStroke(model::Shape& shape, const SvgGradient& gradient,
                                                   model::KavoFile& file, const SvgRect& bounds,
                                                   native::Vec2D origin, double opacity = 1);
void addGradient(model::ShapePaint& paint, const SvgGradient& gradient, model::KavoFile& file,
                 const SvgRect& bounds, native::Vec2D origin, double opacity = 1);

double scaleValue(const std::optional<SvgMatrix>& transform, double x);
native::Vec2D applyTransformation(native::Vec2D point, const std::optional<SvgMatrix>& transform,
                                  double scaleX = 1, double scaleY = 1);

}  // namespace kavo::svg_to_kavo
