#include "xfl_to_kavo/xfl/xfl_tween_parser.hpp"

#include <algorithm>
#include <exception>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_numbers.hpp"
#include "xfl_to_kavo/xfl/xfl_xml.hpp"

namespace kavo::xfl_to_kavo {

namespace {

namespace xx = xfl_xml;

XflMorphPoint morphPointAttr(const pugi::xml_node& node, const char* name) {
    return XflMorphPoint::parse(xx::attr(node, name).value_or("0, 0"));
}

// The second comma-separated field as a number, when there are at least two.
std::optional<double> secondField(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(comma + 1);
    rest = rest.substr(0, rest.find(','));
    return xfl_numbers::tryParseDouble(rest).value_or(0);
}

}  // namespace

XflMorphShape XflMorphParser::_parseMorphShape(const pugi::xml_node& node) {
    XflMorphShape shape;
    for (const pugi::xml_node segment : xx::child(node, "morphSegments").children("MorphSegment")) {
        shape.segments.push_back(_parseMorphSegment(segment));
    }
    return shape;
}

XflMorphSegment XflMorphParser::_parseMorphSegment(const pugi::xml_node& node) {
    XflMorphSegment segment;
    segment.startPointA = morphPointAttr(node, "startPointA");
    segment.startPointB = morphPointAttr(node, "startPointB");
    for (const pugi::xml_node curve : node.children("MorphCurves")) segment.curves.push_back(_parseMorphCurve(curve));
    return segment;
}

XflMorphCurve XflMorphParser::_parseMorphCurve(const pugi::xml_node& node) {
    return {morphPointAttr(node, "controlPointA"), morphPointAttr(node, "anchorPointA"),
            morphPointAttr(node, "controlPointB"), morphPointAttr(node, "anchorPointB")};
}

XflMotionTween XflMotionParser::_parseMotionObjectXML(std::string_view text) {
    XflMotionTween tween;
    try {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), xx::kParseFlags)) return tween;
        const pugi::xml_node root = doc.document_element();
        if (xx::localName(root) != "AnimationCore") return tween;
        // Depth first without recursion: a container's own properties, then its
        // sub-containers in order.
        std::vector<pugi::xml_node> pending;
        auto pushContainersOf = [&pending](const pugi::xml_node& parent) {
            const std::size_t mark = pending.size();
            for (const pugi::xml_node c : parent.children("PropertyContainer")) pending.push_back(c);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        };
        pushContainersOf(root);
        while (!pending.empty()) {
            const pugi::xml_node container = pending.back();
            pending.pop_back();
            for (const pugi::xml_node property : container.children("Property")) {
                XflAnimatedProperty parsed = _parseAnimatedProperty(property);
                if (!parsed.keyframes.empty()) tween.properties.push_back(std::move(parsed));
            }
            pushContainersOf(container);
        }
    } catch (const std::exception&) {
        // Keeps the properties gathered before the failure.
    }
    return tween;
}

XflAnimatedProperty XflMotionParser::_parseAnimatedProperty(const pugi::xml_node& node) {
    XflAnimatedProperty property;
    property.id = xx::text(node, "id");
    for (const pugi::xml_node keyframe : node.children("Keyframe")) {
        property.keyframes.push_back(_parseMotionKeyframe(keyframe));
    }
    return property;
}

XflKeyframe XflMotionParser::_parseMotionKeyframe(const pugi::xml_node& node) {
    XflKeyframe keyframe;
    keyframe.time = xfl_numbers::roundToInt(xx::number(node, "timevalue", 0) / 1000).value_or(0);
    if (const auto anchor = xx::attr(node, "anchor")) keyframe.value = secondField(*anchor).value_or(0);
    if (const auto next = secondField(xx::attr(node, "next").value_or(""))) {
        keyframe.nextValue = *next;
        keyframe.hasEase = true;
    }
    if (const auto previous = secondField(xx::attr(node, "previous").value_or(""))) {
        keyframe.previousValue = *previous;
        keyframe.hasEase = true;
    }
    return keyframe;
}

}  // namespace kavo::xfl_to_kavo
