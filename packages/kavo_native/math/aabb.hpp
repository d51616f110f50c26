#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

class Mat2D;

// Axis-aligned box of doubles: minX, minY, maxX, maxY (indexes 0-3); y grows downwards.
class AABB {
public:
    AABB() = default;
    AABB(double minX, double minY, double maxX, double maxY) : v_{minX, minY, maxX, maxY} {}

    // The seed for growing a box point by point: (max, max, -max, -max); not valid.
    static AABB emptyAccumulator();
    static AABB clone(const AABB& box) { return box; }
    // Box of the points (mapped through transform when given); each side is
    // widened about its centre to at least `expand`.
    static AABB fromPoints(std::span<const Vec2D> points, double expand = 0,
                           const Mat2D* transform = nullptr);
    // Widens each side shorter than size by the full size.
    static AABB expand(const AABB& box, double size);
    static AABB pad(const AABB& box, double amount);
    // out = union of a and b, NaN propagating.
    static AABB& combine(AABB& out, const AABB& a, const AABB& b);
    static AABB& copy(AABB& out, const AABB& box) { return out = box; }

    double minX() const { return v_[0]; }
    double minY() const { return v_[1]; }
    double maxX() const { return v_[2]; }
    double maxY() const { return v_[3]; }
    double width() const { return v_[2] - v_[0]; }
    double height() const { return v_[3] - v_[1]; }
    // Indexes 0-3; others throw RangeError "bad index".
    double operator[](int i) const;
    double& operator[](int i);

    AABB operator*(double s) const { return {v_[0] * s, v_[1] * s, v_[2] * s, v_[3] * s}; }
    AABB operator/(double s) const { return {v_[0] / s, v_[1] / s, v_[2] / s, v_[3] / s}; }
    bool operator==(const AABB& o) const = default;

    double area() const { return width() * height(); }
    Vec2D center() const { return {(v_[0] + v_[2]) * 0.5, (v_[1] + v_[3]) * 0.5}; }
    Vec2D topCenter() const { return {v_[0] + width() / 2, v_[1]}; }
    Vec2D bottomCenter() const { return {v_[0] + width() / 2, v_[3]}; }
    Vec2D leftCenter() const { return {v_[0], v_[1] + height() / 2}; }
    Vec2D rightCenter() const { return {v_[2], v_[1] + height() / 2}; }
    Vec2D topRight() const { return {v_[2], v_[1]}; }
    Vec2D bottomLeft() const { return {v_[0], v_[3]}; }

    // Non-negative extent on both axes, no NaN, no +infinity.
    bool isValid() const;
    bool isEmpty() const { return !isValid(); }

    AABB offset(double dx, double dy) const {
        return {v_[0] + dx, v_[1] + dy, v_[2] + dx, v_[3] + dy};
    }
    AABB translate(const Vec2D& v) const { return offset(v.x, v.y); }
    AABB inset(double dx, double dy) const {
        return {v_[0] + dx, v_[1] + dy, v_[2] - dx, v_[3] - dy};
    }
    // Grows in place; NaN coordinates change nothing.
    void expandToPoint(const Vec2D& p);
    Vec2D includePoint(const Vec2D& p, const Mat2D& m);
    // -1 at the min edge, 1 at the max edge, 0 on an empty axis.
    Vec2D factorFrom(const Vec2D& p) const;
    Vec2D pointAt(double fx, double fy) const;
    AABB transform(const Mat2D& m) const;
    std::string toString() const;

private:
    double v_[4] = {0, 0, 0, 0};
};

// Axis-aligned box of integers (a pixel rectangle).
struct IAABB {
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t maxX = 0;
    int64_t maxY = 0;
    bool operator==(const IAABB& o) const = default;
};

}  // namespace kavo::native
