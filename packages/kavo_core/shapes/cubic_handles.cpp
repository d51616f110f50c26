#include "kavo_core/shapes/cubic_handles.hpp"

#include <cmath>

namespace kavo::model {

native::Vec2D handlePoint(const native::Vec2D& translation, double rotation, double distance) {
    return {translation.x + distance * std::cos(rotation), translation.y + distance * std::sin(rotation)};
}

HandlePolar handleFromPoint(const native::Vec2D& translation, const native::Vec2D& point) {
    const native::Vec2D d = point - translation;
    return {std::atan2(d.y, d.x), d.length()};
}

double continuousRotation(double previous, double next) {
    const double delta = next - previous;
    return previous + std::atan2(std::sin(delta), std::cos(delta));
}

}  // namespace kavo::model
