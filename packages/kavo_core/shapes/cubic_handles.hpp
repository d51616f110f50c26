#pragma once

#include "kavo_native/math/vec2d.hpp"

namespace kavo::model {

// A control point stored as a rotation and a distance from its vertex, so
// moving the vertex carries its handles and handles animate as angles.
struct HandlePolar {
    double rotation = 0;
    double distance = 0;
};

// translation + distance x (cos rotation, sin rotation).
native::Vec2D handlePoint(const native::Vec2D& translation, double rotation, double distance);
// The distance and direction (in [-pi, pi]) of point from translation.
HandlePolar handleFromPoint(const native::Vec2D& translation, const native::Vec2D& point);
// next moved by whole turns to lie within half a turn of previous, so a
// dragged handle keeps turning instead of jumping by a full turn.
double continuousRotation(double previous, double next);

}  // namespace kavo::model
