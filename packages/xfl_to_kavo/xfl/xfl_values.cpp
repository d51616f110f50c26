#include "xfl_to_kavo/xfl/xfl_values.hpp"

#include <algorithm>
#include <cmath>

#include "kavo_native/math/double_text.hpp"
#include "xfl_to_kavo/xfl/xfl_numbers.hpp"

namespace kavo::xfl_to_kavo {

namespace {

int clampChannel(int value) { return std::clamp(value, 0, 255); }

}  // namespace

bool Point::isNear(const Point& other, double tolerance) const {
    return std::fabs(x - other.x) < tolerance && std::fabs(y - other.y) < tolerance;
}

std::string Point::toString() const {
    return "Point(" + native::doubleToText(x) + ", " + native::doubleToText(y) + ")";
}

XflMatrix XflMatrix::multiply(const XflMatrix& o) const {
    return {a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
            b * o.c + d * o.d,         a * o.tx + c * o.ty + tx,  b * o.tx + d * o.ty + ty};
}

Point XflMatrix::transformPoint(const Point& p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

MatrixDecomposition XflMatrix::decompose() const {
    MatrixDecomposition out;
    out.x = tx;
    out.y = ty;
    out.scaleX = std::sqrt(a * a + b * b);
    out.scaleY = std::sqrt(c * c + d * d);
    if (a * d - c * b < 0) out.scaleY = -out.scaleY;
    out.rotation = std::atan2(b, a);
    return out;
}

std::string XflMatrix::toString() const {
    using native::doubleToText;
    return "XflMatrix(a: " + doubleToText(a) + ", b: " + doubleToText(b) + ", c: " + doubleToText(c) +
           ", d: " + doubleToText(d) + ", tx: " + doubleToText(tx) + ", ty: " + doubleToText(ty) + ")";
}

XflColor XflColor::parse(std::string_view text) {
    if (text.empty()) return {};
    if (text.front() == '#') text.remove_prefix(1);
    if (text.size() < 6) return {};
    auto channel = [&](std::size_t at) {
        const std::string_view pair = text.substr(at, 2);
        // A sign is no hexadecimal digit here.
        if (pair.front() == '-') throw XflFormatException("Invalid colour: \"" + std::string(text) + "\"");
        return static_cast<int>(xfl_numbers::parseHexStrict(pair));
    };
    return {channel(0), channel(2), channel(4), 255};
}

std::uint32_t XflColor::toArgbInt() const {
    return static_cast<std::uint32_t>(clampChannel(a)) << 24 |
           static_cast<std::uint32_t>(clampChannel(r)) << 16 |
           static_cast<std::uint32_t>(clampChannel(g)) << 8 | static_cast<std::uint32_t>(clampChannel(b));
}

XflColor XflColor::withAlpha(int alpha) const { return {r, g, b, clampChannel(alpha)}; }

XflColor XflColor::withAlphaFraction(double fraction) const {
    if (std::isnan(fraction)) return withAlpha(0);
    const double scaled = std::clamp(fraction * 255.0, 0.0, 255.0);
    return withAlpha(static_cast<int>(std::round(scaled)));
}

}  // namespace kavo::xfl_to_kavo
