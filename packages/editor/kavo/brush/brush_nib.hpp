#pragma once

#include <string_view>
#include <vector>

#include "kavo_native/math/vec2d.hpp"

namespace kavo::editor {

// The tip shape of a brush: an ellipse or a rectangle whose rotation is fixed
// in spine space (it does not follow the stroke, which is what makes angled
// tips calligraphic).
struct BrushNib {
    bool square = false;
    double aspect = 1;
    double angle = 0;
    std::string_view labelKey = "nib_round";

    static constexpr int count = 9;
    // Out-of-range indices are the round nib.
    static const BrushNib& byValue(int64_t index);

    // The boundary point farthest along the direction, relative to the centre.
    native::Vec2D supportPoint(const native::Vec2D& direction, double radius) const;
    std::vector<native::Vec2D> outline(double radius) const;
};

}  // namespace kavo::editor
