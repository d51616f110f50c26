#pragma once

#include <cmath>

#include "kavo_native/math/vec2d.hpp"

// Small vector helpers shared by the brush geometry.
namespace kavo::editor::brush_math {

using native::Vec2D;

inline double dot(const Vec2D& a, const Vec2D& b) { return a.x * b.x + a.y * b.y; }
inline double cross(const Vec2D& a, const Vec2D& b) { return a.x * b.y - a.y * b.x; }
inline double len(const Vec2D& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline double dist(const Vec2D& a, const Vec2D& b) { return len(a - b); }
inline Vec2D perp(const Vec2D& v) { return {-v.y, v.x}; }
inline Vec2D neg(const Vec2D& v) { return {-v.x, -v.y}; }
inline Vec2D lerp(const Vec2D& a, const Vec2D& b, double t) { return a + (b - a) * t; }
// The angle between two vectors from their clamped cosine.
inline double angleBetween(const Vec2D& a, const Vec2D& b) {
    double c = dot(a, b) / (len(a) * len(b));
    return std::acos(c < -1 ? -1 : (c > 1 ? 1 : c));
}
// A step or sample count from a double: NaN and huge values cannot reach
// the integer conversion.
inline int clampedCount(double value, int lo, int hi) {
    if (!(value >= lo)) return lo;
    if (value >= hi) return hi;
    return static_cast<int>(value);
}

}  // namespace kavo::editor::brush_math
