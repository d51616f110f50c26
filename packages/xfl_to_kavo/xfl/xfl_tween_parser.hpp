#pragma once

#include <string_view>

#include "xfl_to_kavo/xfl/xfl_tween_records.hpp"

namespace pugi {
class xml_node;
}

namespace kavo::xfl_to_kavo {

// Shape-tween outlines of a keyframe's "MorphShape".
class XflMorphParser {
public:
    static XflMorphShape _parseMorphShape(const pugi::xml_node& node);
    static XflMorphSegment _parseMorphSegment(const pugi::xml_node& node);
    static XflMorphCurve _parseMorphCurve(const pugi::xml_node& node);
};

// Motion-object tweens: the "AnimationCore" document held by a keyframe.
class XflMotionParser {
public:
    // Never throws: a malformed text gives no properties.
    static XflMotionTween _parseMotionObjectXML(std::string_view text);
    static XflAnimatedProperty _parseAnimatedProperty(const pugi::xml_node& node);
    static XflKeyframe _parseMotionKeyframe(const pugi::xml_node& node);
};

}  // namespace kavo::xfl_to_kavo
