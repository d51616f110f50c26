#include "kavo_native/math/aabb.hpp"

#include <cfloat>
#include <cmath>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/math/double_text.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::native {

AABB AABB::emptyAccumulator() {
    return {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
}

AABB AABB::fromPoints(std::span<const Vec2D> points, double expand, const Mat2D* transform) {
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (const Vec2D& point : points) {
        Vec2D p = transform ? (*transform) * point : point;
        if (p.x < minX) minX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.x > maxX) maxX = p.x;
        if (p.y > maxY) maxY = p.y;
    }
    if (expand != 0) {
        double dx = expand - (maxX - minX);
        if (dx > 0) {
            minX -= dx / 2;
            maxX += dx / 2;
        }
        double dy = expand - (maxY - minY);
        if (dy > 0) {
            minY -= dy / 2;
            maxY += dy / 2;
        }
    }
    return {minX, minY, maxX, maxY};
}

AABB AABB::expand(const AABB& box, double size) {
    AABB out = box;
    if (box.width() < size) {
        out.v_[0] -= size / 2;
        out.v_[2] += size / 2;
    }
    if (box.height() < size) {
        out.v_[1] -= size / 2;
        out.v_[3] += size / 2;
    }
    return out;
}

AABB AABB::pad(const AABB& box, double amount) {
    return {box.v_[0] - amount, box.v_[1] - amount, box.v_[2] + amount, box.v_[3] + amount};
}

namespace {
double nanMin(double a, double b) {
    return std::isnan(a) || std::isnan(b) ? NAN : (a < b ? a : b);
}
double nanMax(double a, double b) {
    return std::isnan(a) || std::isnan(b) ? NAN : (a > b ? a : b);
}
}  // namespace

AABB& AABB::combine(AABB& out, const AABB& a, const AABB& b) {
    out = AABB(nanMin(a.v_[0], b.v_[0]), nanMin(a.v_[1], b.v_[1]), nanMax(a.v_[2], b.v_[2]),
               nanMax(a.v_[3], b.v_[3]));
    return out;
}

double AABB::operator[](int i) const {
    if (i < 0 || i > 3) throw RangeError("bad index");
    return v_[i];
}

double& AABB::operator[](int i) {
    if (i < 0 || i > 3) throw RangeError("bad index");
    return v_[i];
}

bool AABB::isValid() const {
    // NaN differences fail these comparisons.
    if (!(width() >= 0) || !(height() >= 0)) return false;
    for (double v : v_) {
        if (std::isnan(v) || v > DBL_MAX) return false;
    }
    return true;
}

void AABB::expandToPoint(const Vec2D& p) {
    if (p.x < v_[0]) v_[0] = p.x;
    if (p.x > v_[2]) v_[2] = p.x;
    if (p.y < v_[1]) v_[1] = p.y;
    if (p.y > v_[3]) v_[3] = p.y;
}

Vec2D AABB::includePoint(const Vec2D& p, const Mat2D& m) {
    Vec2D mapped = m * p;
    expandToPoint(mapped);
    return mapped;
}

Vec2D AABB::factorFrom(const Vec2D& p) const {
    double w = width(), h = height();
    return {w == 0 ? 0 : (p.x - v_[0]) * 2 / w - 1, h == 0 ? 0 : (p.y - v_[1]) * 2 / h - 1};
}

Vec2D AABB::pointAt(double fx, double fy) const {
    return {v_[0] + width() * (fx + 1) / 2, v_[1] + height() * (fy + 1) / 2};
}

AABB AABB::transform(const Mat2D& m) const {
    const Vec2D corners[] = {{v_[0], v_[1]}, {v_[2], v_[1]}, {v_[2], v_[3]}, {v_[0], v_[3]}};
    return fromPoints(corners, 0, &m);
}

std::string AABB::toString() const {
    return doubleToText(v_[0]) + " " + doubleToText(v_[1]) + " " + doubleToText(v_[2]) + " " +
           doubleToText(v_[3]);
}

}  // namespace kavo::native
