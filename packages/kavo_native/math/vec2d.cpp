#include "kavo_native/math/vec2d.hpp"

#include <bit>
#include <cmath>

#include "fractional/szudzik.hpp"
#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/math/double_text.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::native {

namespace {
// Equal doubles hash equally: fold -0 into 0, then take the bit pattern.
int64_t hashDouble(double v) {
    if (v == 0) v = 0;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    return static_cast<int64_t>(bits ^ (bits >> 32));
}
}  // namespace

double Vec2D::operator[](int i) const {
    if (i == 0) return x;
    if (i == 1) return y;
    throw RangeError("index out of range");
}

double& Vec2D::operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    throw RangeError("index out of range");
}

double Vec2D::length() const {
    return std::sqrt(x * x + y * y);
}

Vec2D& Vec2D::apply(const Mat2D& m) {
    return transformMat2D(*this, *this, m);
}

Vec2D& Vec2D::norm() {
    normalize(*this, *this);
    return *this;
}

double Vec2D::normalizeLength() {
    double len = length();
    if (len > 0) {
        x /= len;
        y /= len;
    }
    return len;
}

int64_t Vec2D::hashCode() const {
    return fractional::szudzik(hashDouble(x), hashDouble(y));
}

std::string Vec2D::toString() const {
    return doubleToText(x) + ", " + doubleToText(y);
}

double Vec2D::distance(const Vec2D& a, const Vec2D& b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vec2D& Vec2D::lerp(Vec2D& out, const Vec2D& a, const Vec2D& b, double f) {
    double ax = a.x, ay = a.y;
    out.x = ax + (b.x - ax) * f;
    out.y = ay + f * (b.y - ay);
    return out;
}

Vec2D& Vec2D::negate(Vec2D& out, const Vec2D& v) {
    out.x = v.x * -1;
    out.y = v.y * -1;
    return out;
}

void Vec2D::normalize(Vec2D& out, const Vec2D& v) {
    double s = v.x * v.x + v.y * v.y;
    if (s > 0) {
        double inv = 1 / std::sqrt(s);
        out.x = v.x * inv;
        out.y = v.y * inv;
    }
}

Vec2D& Vec2D::scale(Vec2D& out, const Vec2D& v, double s) {
    out.x = v.x * s;
    out.y = v.y * s;
    return out;
}

Vec2D& Vec2D::scaleAndAdd(Vec2D& out, const Vec2D& a, const Vec2D& b, double s) {
    out.x = a.x + b.x * s;
    out.y = a.y + b.y * s;
    return out;
}

Vec2D& Vec2D::transformMat2D(Vec2D& out, const Vec2D& v, const Mat2D& m) {
    double x = v.x, y = v.y;
    out.x = m[0] * x + m[2] * y + m[4];
    out.y = m[1] * x + m[3] * y + m[5];
    return out;
}

Vec2D& Vec2D::transformMat2(Vec2D& out, const Vec2D& v, const Mat2D& m) {
    double x = v.x, y = v.y;
    out.x = m[0] * x + m[2] * y;
    out.y = m[1] * x + m[3] * y;
    return out;
}

double Vec2D::onSegment(const Vec2D& a, const Vec2D& b, const Vec2D& p) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double squaredLength = dx * dx + dy * dy;
    if (squaredLength == 0) return 0;
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / squaredLength;
}

double Vec2D::segmentSquaredDistance(const Vec2D& a, const Vec2D& b, const Vec2D& p) {
    double t = onSegment(a, b, p);
    Vec2D closest = t <= 0 ? a : (t >= 1 ? b : a + (b - a) * t);
    double dx = p.x - closest.x, dy = p.y - closest.y;
    return dx * dx + dy * dy;
}

}  // namespace kavo::native
