#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavo::xfl_to_kavo {

// Raised by the strict reads (colour texts, edge strings) and by the structural
// limits of the document parser; the parser turns it into its error message.
class XflFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Point {
    double x = 0;
    double y = 0;

    // Both differences strictly below the tolerance; false when either is NaN.
    bool isNear(const Point& other, double tolerance) const;
    std::string toString() const;
    bool operator==(const Point&) const = default;
};

struct MatrixDecomposition {
    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct XflMatrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    // Applies `other` first, then this.
    XflMatrix multiply(const XflMatrix& other) const;
    Point transformPoint(const Point& point) const;
    // No skew: a skewed matrix loses it.
    MatrixDecomposition decompose() const;
    std::string toString() const;
    bool operator==(const XflMatrix&) const = default;
};

// Channels 0..255. Fields are public, so the packing clamps again: a colour
// built by hand with a stray channel still packs into its own byte.
struct XflColor {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;

    // "" or fewer than six digits after an optional "#" give opaque black;
    // digits that are not hexadecimal throw XflFormatException.
    static XflColor parse(std::string_view text);
    // 0xAARRGGBB.
    std::uint32_t toArgbInt() const;
    XflColor withAlpha(int alpha) const;
    // The nearest integer to fraction × 255 (halves away from zero), clamped.
    XflColor withAlphaFraction(double fraction) const;
    bool operator==(const XflColor&) const = default;
};

}  // namespace kavo::xfl_to_kavo
