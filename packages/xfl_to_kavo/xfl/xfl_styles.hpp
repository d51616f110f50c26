#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {

enum class XflGradientType { none, linear, radial };

// The ordinal picks the shape conversion's width rule: 0 divides the weight by
// the geometric mean of the scales, 1 keeps it, 2 divides by the vertical
// scale, 3 by the horizontal one. Each mode thus gets the rule that undoes
// the scaling it asks to ignore.
enum class StrokeScaleMode { none = 0, normal = 1, vertical = 2, horizontal = 3 };

// Declared in the order of the Kavo stroke's cap and join values.
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };

std::string toString(XflGradientType type);
std::string toString(StrokeScaleMode mode);

struct XflGradientStop {
    XflColor color;
    double ratio = 0;
};

struct XflGradient {
    XflGradientType type = XflGradientType::none;
    XflMatrix matrix;
    std::vector<XflGradientStop> stops;
};

struct XflFillStyle {
    int index = 0;
    XflColor color;
    double alpha = 1;
    bool isGradient = false;
    XflGradient gradient;
    // Present (possibly empty) exactly for a bitmap fill.
    std::optional<std::string> bitmapPath;
    XflMatrix bitmapMatrix;
    bool bitmapIsClipped = false;
};

struct XflStrokeStyle {
    int index = 0;
    XflColor color;
    double weight = 1;
    StrokeCap cap = StrokeCap::round;
    StrokeJoin join = StrokeJoin::round;
    StrokeScaleMode scaleMode = StrokeScaleMode::normal;
    std::vector<double> dashPattern;
};

// Style indices refer to a style's `index`; 0 is no style on that side.
struct XflEdge {
    std::string pathData;
    int fillStyle0 = 0;
    int fillStyle1 = 0;
    int strokeStyle = 0;
};

}  // namespace kavo::xfl_to_kavo
