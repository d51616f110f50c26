#include "kavo_native/math/mat2d.hpp"

#include <cmath>
#include <numbers>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/math/double_text.hpp"

namespace kavo::native {

const Mat2D& Mat2D::identity() {
    static const Mat2D kIdentity;
    return kIdentity;
}

double Mat2D::operator[](int i) const {
    if (i < 0 || i > 5) throw RangeError("index out of range");
    return v_[i];
}

float& Mat2D::operator[](int i) {
    if (i < 0 || i > 5) throw RangeError("index out of range");
    return v_[i];
}

Mat2D Mat2D::mul(const Mat2D& other) const {
    Mat2D out;
    return multiply(out, *this, other);
}

std::array<double, 16> Mat2D::mat4() const {
    return {v_[0], v_[1], 0, 0, v_[2], v_[3], 0, 0, 0, 0, 1, 0, v_[4], v_[5], 0, 1};
}

std::string Mat2D::toString() const {
    std::string text = "[";
    for (int i = 0; i < 6; i++) {
        if (i) text += ", ";
        text += doubleToText(v_[i]);
    }
    return text + "]";
}

Mat2D& Mat2D::multiply(Mat2D& out, const Mat2D& a, const Mat2D& b) {
    double a0 = a.v_[0], a1 = a.v_[1], a2 = a.v_[2], a3 = a.v_[3], a4 = a.v_[4], a5 = a.v_[5];
    double b0 = b.v_[0], b1 = b.v_[1], b2 = b.v_[2], b3 = b.v_[3], b4 = b.v_[4], b5 = b.v_[5];
    out.set(0, a0 * b0 + a2 * b1);
    out.set(1, a1 * b0 + a3 * b1);
    out.set(2, a0 * b2 + a2 * b3);
    out.set(3, a1 * b2 + a3 * b3);
    out.set(4, a0 * b4 + a2 * b5 + a4);
    out.set(5, a1 * b4 + a3 * b5 + a5);
    return out;
}

bool Mat2D::invert(Mat2D& out, const Mat2D& m) {
    double m0 = m.v_[0], m1 = m.v_[1], m2 = m.v_[2], m3 = m.v_[3], m4 = m.v_[4], m5 = m.v_[5];
    double det = m0 * m3 - m1 * m2;
    if (det == 0) return false;
    double inv = 1 / det;
    out.set(0, m3 * inv);
    out.set(1, -m1 * inv);
    out.set(2, -m2 * inv);
    out.set(3, m0 * inv);
    out.set(4, (m2 * m5 - m3 * m4) * inv);
    out.set(5, (m1 * m4 - m0 * m5) * inv);
    return true;
}

Mat2D& Mat2D::fromRotation(Mat2D& out, double radians) {
    double s = std::sin(radians), c = std::cos(radians);
    out = Mat2D(c, s, -s, c, 0, 0);
    return out;
}

void Mat2D::scaleByValues(Mat2D& m, double sx, double sy) {
    m.set(0, m.v_[0] * sx);
    m.set(1, m.v_[1] * sx);
    m.set(2, m.v_[2] * sy);
    m.set(3, m.v_[3] * sy);
}

void Mat2D::scale(Mat2D& out, const Mat2D& m, const Vec2D& v) {
    out = Mat2D(m.v_[0] * v.x, m.v_[1] * v.x, m.v_[2] * v.y, m.v_[3] * v.y, m.v_[4], m.v_[5]);
}

Mat2D& Mat2D::translate(Mat2D& out, const Mat2D& m, const Vec2D& v) {
    out = Mat2D(m.v_[0], m.v_[1], m.v_[2], m.v_[3], m.v_[4] + v.x, m.v_[5] + v.y);
    return out;
}

Vec2D& Mat2D::getTranslation(const Mat2D& m, Vec2D& out) {
    out.x = m.v_[4];
    out.y = m.v_[5];
    return out;
}

namespace {
// 1 above zero, -1 below, the value itself for zeros and NaN.
double sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : v);
}
}  // namespace

void Mat2D::getScale(const Mat2D& m, Vec2D& out) {
    double a = m.v_[0], b = m.v_[1], c = m.v_[2], d = m.v_[3];
    out.x = sign(a) * std::sqrt(a * a + b * b);
    out.y = sign(d) * std::sqrt(c * c + d * d);
}

void Mat2D::decompose(const Mat2D& m, TransformComponents& components) {
    double m0 = m.v_[0], m1 = m.v_[1], m2 = m.v_[2], m3 = m.v_[3];
    components.setX(m.v_[4]);
    components.setY(m.v_[5]);
    components.setRotation(std::atan2(m1, m0));
    double s = m0 * m0 + m1 * m1;
    double scaleX = std::sqrt(s);
    components.setScaleX(scaleX);
    components.setScaleY(scaleX == 0 ? 0 : (m0 * m3 - m2 * m1) / scaleX);
    components.setSkew(std::atan2(m0 * m2 + m1 * m3, s));
}

void Mat2D::compose(Mat2D& m, const TransformComponents& components) {
    double rotation = components.rotation();
    if (rotation != 0) {
        fromRotation(m, rotation);
    } else {
        setIdentity(m);
    }
    m.set(4, components.x());
    m.set(5, components.y());
    scale(m, m, components.scale());
    double skew = components.skew();
    if (skew != 0) {
        // The skew value itself is the factor; no tangent is taken.
        m.set(2, m.v_[0] * skew + m.v_[2]);
        m.set(3, m.v_[1] * skew + m.v_[3]);
    }
}

bool Mat2D::areEqual(const Mat2D& a, const Mat2D& b) {
    for (int i = 0; i < 6; i++) {
        float x = a.v_[i], y = b.v_[i];
        if (x != y && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

double TransformComponents::operator[](int i) const {
    if (i < 0 || i > 5) throw RangeError("index out of range");
    return v_[i];
}

std::string TransformComponents::toString() const {
    return "TransformComponents(x: " + doubleToText(x()) + " y: " + doubleToText(y()) +
           " sx: " + doubleToText(scaleX()) + " sy: " + doubleToText(scaleY()) +
           " r: " + doubleToText(rotation() / std::numbers::pi * 180) +
           " s: " + doubleToText(skew()) + ")";
}

}  // namespace kavo::native
