#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::xfl_to_kavo {

// Morph coordinates: 8.8 fixed point scaled to pixels. Every failed number
// reads as 0; nothing here throws.
struct XflMorphPoint {
    double x = 0;
    double y = 0;

    static XflMorphPoint parse(std::string_view text);
    static double _parseMorphCoord(std::string_view text);
    static std::int64_t _signExtendHex(std::string_view digits, std::int64_t value);
};

struct XflMorphCurve {
    XflMorphPoint controlPointA;
    XflMorphPoint anchorPointA;
    XflMorphPoint controlPointB;
    XflMorphPoint anchorPointB;
};

struct XflMorphSegment {
    XflMorphPoint startPointA;
    XflMorphPoint startPointB;
    std::vector<XflMorphCurve> curves;
};

struct XflMorphShape {
    std::vector<XflMorphSegment> segments;

    bool isEmpty() const { return segments.empty(); }
    bool isNotEmpty() const { return !segments.empty(); }
};

enum class InterpolationType { linear };

std::string toString(InterpolationType type);

struct XflKeyframe {
    int time = 0;
    double value = 0;
    InterpolationType interpolation = InterpolationType::linear;
    double nextValue = 0;
    double previousValue = 0;
    bool hasEase = false;
};

struct XflAnimatedProperty {
    std::string id;
    std::vector<XflKeyframe> keyframes;
};

struct XflMotionTween {
    // Only properties with at least one keyframe.
    std::vector<XflAnimatedProperty> properties;
};

}  // namespace kavo::xfl_to_kavo
