#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kavo::native {

class Mat2D;

// A point or vector of doubles. Operators return new vectors; the static
// functions write into an output argument so hot paths can reuse storage.
struct Vec2D {
    double x = 0;
    double y = 0;

    constexpr Vec2D() = default;
    constexpr Vec2D(double x, double y) : x(x), y(y) {}

    Vec2D operator+(const Vec2D& o) const { return {x + o.x, y + o.y}; }
    Vec2D operator-(const Vec2D& o) const { return {x - o.x, y - o.y}; }
    Vec2D operator*(double s) const { return {x * s, y * s}; }
    // NaN coordinates never compare equal.
    bool operator==(const Vec2D& o) const { return x == o.x && y == o.y; }

    // 0 is x, 1 is y; any other index throws RangeError "index out of range".
    double operator[](int i) const;
    double& operator[](int i);

    double length() const;
    // Transforms this vector in place by m, with translation.
    Vec2D& apply(const Mat2D& m);
    Vec2D& norm();
    // Divides by the length when it is positive; returns the length.
    double normalizeLength();
    int64_t hashCode() const;
    std::string toString() const;

    static void copy(Vec2D& out, const Vec2D& v) { out = v; }
    static double distance(const Vec2D& a, const Vec2D& b);
    static Vec2D& lerp(Vec2D& out, const Vec2D& a, const Vec2D& b, double f);
    static Vec2D& negate(Vec2D& out, const Vec2D& v);
    // Leaves out untouched when v has zero length.
    static void normalize(Vec2D& out, const Vec2D& v);
    static Vec2D& scale(Vec2D& out, const Vec2D& v, double s);
    static Vec2D& scaleAndAdd(Vec2D& out, const Vec2D& a, const Vec2D& b, double s);
    static Vec2D& transformMat2D(Vec2D& out, const Vec2D& v, const Mat2D& m);
    static Vec2D& transformMat2(Vec2D& out, const Vec2D& v, const Mat2D& m);
    // Parameter of p projected on the line a-b; 0 when a == b.
    static double onSegment(const Vec2D& a, const Vec2D& b, const Vec2D& p);
    static double segmentSquaredDistance(const Vec2D& a, const Vec2D& b, const Vec2D& p);
};

}  // namespace kavo::native

template <>
struct std::hash<kavo::native::Vec2D> {
    size_t operator()(const kavo::native::Vec2D& v) const noexcept {
        return static_cast<size_t>(v.hashCode());
    }
};
