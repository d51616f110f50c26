#pragma once

#include <array>
#include <string>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {

class TransformComponents;

// A 2x3 affine matrix of six floats [a, b, c, d, tx, ty]: x' = a*x + c*y + tx,
// y' = b*x + d*y + ty. Arithmetic runs in doubles and rounds when stored.
// The shared identity() is const, so nothing can write into it.
class Mat2D {
public:
    Mat2D() : v_{1, 0, 0, 1, 0, 0} {}
    Mat2D(double a, double b, double c, double d, double tx, double ty)
        : v_{static_cast<float>(a), static_cast<float>(b),  static_cast<float>(c),
             static_cast<float>(d), static_cast<float>(tx), static_cast<float>(ty)} {}

    static const Mat2D& identity();
    static Mat2D clone(const Mat2D& m) { return m; }
    static Mat2D fromScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Mat2D fromScaling(const Vec2D& v) { return {v.x, 0, 0, v.y, 0, 0}; }
    static Mat2D fromTranslate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Mat2D fromTranslation(const Vec2D& v) { return {1, 0, 0, 1, v.x, v.y}; }
    static Mat2D fromScaleAndTranslation(double sx, double sy, double tx, double ty) {
        return {sx, 0, 0, sy, tx, ty};
    }
    // From a column-major 4x4 matrix.
    static Mat2D fromMat4(const std::array<double, 16>& m4) {
        return {m4[0], m4[1], m4[4], m4[5], m4[12], m4[13]};
    }

    // Components 0-5 widened to double; other indexes throw RangeError.
    double operator[](int i) const;
    float& operator[](int i);

    Vec2D operator*(const Vec2D& v) const { return mapXY(v.x, v.y); }
    Vec2D mapXY(double x, double y) const {
        return {double(v_[0]) * x + double(v_[2]) * y + v_[4],
                double(v_[1]) * x + double(v_[3]) * y + v_[5]};
    }
    Mat2D mul(const Mat2D& other) const;
    Vec2D translation() const { return {v_[4], v_[5]}; }
    // Column-major 4x4.
    std::array<double, 16> mat4() const;
    std::string toString() const;
    const float* values() const { return v_; }

    // out = a x b; out may alias a or b.
    static Mat2D& multiply(Mat2D& out, const Mat2D& a, const Mat2D& b);
    // False (out untouched) when the determinant is exactly 0.
    static bool invert(Mat2D& out, const Mat2D& m);
    static void copy(Mat2D& out, const Mat2D& m) { out = m; }
    static void setIdentity(Mat2D& m) { m = Mat2D(); }
    static Mat2D& fromRotation(Mat2D& out, double radians);
    static void scaleByValues(Mat2D& m, double sx, double sy);
    static void scale(Mat2D& out, const Mat2D& m, const Vec2D& v);
    static Mat2D& translate(Mat2D& out, const Mat2D& m, const Vec2D& v);
    static Vec2D& getTranslation(const Mat2D& m, Vec2D& out);
    static void getScale(const Mat2D& m, Vec2D& out);
    static void decompose(const Mat2D& m, TransformComponents& components);
    static void compose(Mat2D& m, const TransformComponents& components);
    // All six equal, two NaNs counting as equal.
    static bool areEqual(const Mat2D& a, const Mat2D& b);

private:
    void set(int i, double value) { v_[i] = static_cast<float>(value); }
    float v_[6];
};

// Translation, scale, rotation (radians) and skew taken apart from a matrix.
// A default one holds 1, 0, 0, 1, 0, 0 (the matrix's numbers, not an identity
// transform); identity() holds 0, 0, 1, 1, 0, 0.
class TransformComponents {
public:
    TransformComponents() : v_{1, 0, 0, 1, 0, 0} {}
    static TransformComponents identity() {
        TransformComponents t;
        t.v_[0] = 0;
        t.v_[1] = 0;
        t.v_[2] = 1;
        t.v_[3] = 1;
        return t;
    }

    double operator[](int i) const;
    double x() const { return v_[0]; }
    double y() const { return v_[1]; }
    double scaleX() const { return v_[2]; }
    double scaleY() const { return v_[3]; }
    double rotation() const { return v_[4]; }
    double skew() const { return v_[5]; }
    void setX(double v) { v_[0] = static_cast<float>(v); }
    void setY(double v) { v_[1] = static_cast<float>(v); }
    void setScaleX(double v) { v_[2] = static_cast<float>(v); }
    void setScaleY(double v) { v_[3] = static_cast<float>(v); }
    void setRotation(double v) { v_[4] = static_cast<float>(v); }
    void setSkew(double v) { v_[5] = static_cast<float>(v); }
    Vec2D scale() const { return {scaleX(), scaleY()}; }

    static void copy(TransformComponents& out, const TransformComponents& source) { out = source; }
    // "TransformComponents(x: .. y: .. sx: .. sy: .. r: <degrees> s: ..)"
    std::string toString() const;

private:
    float v_[6];
};

}  // namespace kavo::native
