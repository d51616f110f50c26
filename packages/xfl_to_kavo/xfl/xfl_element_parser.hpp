#pragma once

#include <optional>

#include "xfl_to_kavo/xfl/xfl_elements.hpp"
#include "xfl_to_kavo/xfl/xfl_styles.hpp"

namespace pugi {
class xml_node;
}

namespace kavo::xfl_to_kavo {

// Keyframe content: one element node into one record. Pure functions of the node.
class XflElementParser {
public:
    // Deeper nesting of "DOMGroup" is a format error: it bounds every later
    // walk over group members.
    static constexpr int kMaxGroupDepth = 256;

    // None for a node name outside the element kinds. `enclosingGroups` is the
    // number of groups around the node.
    static std::optional<XflElement> _parseElement(const pugi::xml_node& node, int enclosingGroups = 0);
    static XflMatrix _parseMatrix(const pugi::xml_node& node);
    static XflDOMShape _parseShape(const pugi::xml_node& node);
    static XflDOMRectangle _parseRectangle(const pugi::xml_node& node);
    static XflDOMOval _parseOval(const pugi::xml_node& node);
    static XflDOMSymbolInstance _parseSymbolInstance(const pugi::xml_node& node);
    static XflDOMGroup _parseGroup(const pugi::xml_node& node, int depth = 1);
    static XflDOMBitmapInstance _parseBitmapInstance(const pugi::xml_node& node);
    static XflDOMText _parseText(const pugi::xml_node& node);
    static XflTextRun _parseTextRun(const pugi::xml_node& node);
    static XflTextAttrs _parseTextAttrs(const pugi::xml_node& node);
};

// Fill and stroke styles, gradients, solid colours and edges of shapes.
class XflStyleParser {
public:
    static XflFillStyle _parseFillStyle(const pugi::xml_node& node);
    static XflStrokeStyle _parseStrokeStyle(const pugi::xml_node& node);
    static XflGradient _parseGradient(const pugi::xml_node& node, XflGradientType type);
    static XflColor _parseSolidColor(const pugi::xml_node& node);
    static XflEdge _parseEdge(const pugi::xml_node& node);
};

}  // namespace kavo::xfl_to_kavo
