#include "xfl_to_kavo/xfl/xfl_element_parser.hpp"

#include <array>
#include <string>

#include "xfl_to_kavo/xfl/xfl_numbers.hpp"
#include "xfl_to_kavo/xfl/xfl_xml.hpp"

namespace kavo::xfl_to_kavo {

namespace {

namespace xx = xfl_xml;

// Matrix convention: "matrix"/"Matrix", the identity when either is missing.
XflMatrix elementMatrixOf(const pugi::xml_node& node) {
    const pugi::xml_node m = xx::grandChild(node, "matrix", "Matrix");
    return m ? XflElementParser::_parseMatrix(m) : XflMatrix{};
}

pugi::xml_node transformationPointOf(const pugi::xml_node& node) {
    return xx::grandChild(node, "transformationPoint", "Point");
}

template <class Record>
void readOptionalTransformationPoint(const pugi::xml_node& node, Record& record) {
    const pugi::xml_node p = transformationPointOf(node);
    record.transformationPointX = xx::optionalNumber(p, "x");
    record.transformationPointY = xx::optionalNumber(p, "y");
}

void readPrimitiveBox(const pugi::xml_node& node, XflPrimitiveBox& record) {
    record.name = xx::text(node, "name");
    record.matrix = elementMatrixOf(node);
    record.objectWidth = xx::number(node, "objectWidth", 0);
    record.objectHeight = xx::number(node, "objectHeight", 0);
    record.x = xx::number(node, "x", 0);
    record.y = xx::number(node, "y", 0);
    if (const pugi::xml_node solid = xx::grandChild(node, "fill", "SolidColor")) {
        record.fillColor = XflStyleParser::_parseSolidColor(solid);
        record.fillAlpha = xx::number(solid, "alpha", 1);
    }
    readOptionalTransformationPoint(node, record);
}

XflGraphicLoop graphicLoopOf(std::string_view text) {
    if (text == "play once") return XflGraphicLoop::playOnce;
    if (text == "single frame") return XflGraphicLoop::singleFrame;
    if (text == "loop reverse") return XflGraphicLoop::loopReverse;
    if (text == "play once reverse") return XflGraphicLoop::playOnceReverse;
    return XflGraphicLoop::loop;
}

}  // namespace

std::optional<XflElement> XflElementParser::_parseElement(const pugi::xml_node& node, int enclosingGroups) {
    const std::string_view name = xx::localName(node);
    if (name == "DOMShape") return XflElement::fromShape(_parseShape(node));
    if (name == "DOMRectangleObject") return XflElement::fromRectangle(_parseRectangle(node));
    if (name == "DOMOvalObject") return XflElement::fromOval(_parseOval(node));
    if (name == "DOMSymbolInstance") return XflElement::fromSymbolInstance(_parseSymbolInstance(node));
    if (name == "DOMGroup") return XflElement::fromGroup(_parseGroup(node, enclosingGroups + 1));
    if (name == "DOMBitmapInstance") return XflElement::fromBitmapInstance(_parseBitmapInstance(node));
    if (name == "DOMStaticText" || name == "DOMDynamicText" || name == "DOMInputText") {
        return XflElement::fromText(_parseText(node));
    }
    return std::nullopt;
}

XflMatrix XflElementParser::_parseMatrix(const pugi::xml_node& node) {
    return {xx::number(node, "a", 1), xx::number(node, "b", 0),  xx::number(node, "c", 0),
            xx::number(node, "d", 1), xx::number(node, "tx", 0), xx::number(node, "ty", 0)};
}

XflDOMShape XflElementParser::_parseShape(const pugi::xml_node& node) {
    XflDOMShape shape;
    shape.name = xx::text(node, "name");
    shape.matrix = elementMatrixOf(node);
    readOptionalTransformationPoint(node, shape);
    for (const pugi::xml_node fill : xx::child(node, "fills").children("FillStyle")) {
        shape.fills.push_back(XflStyleParser::_parseFillStyle(fill));
    }
    for (const pugi::xml_node stroke : xx::child(node, "strokes").children("StrokeStyle")) {
        shape.strokes.push_back(XflStyleParser::_parseStrokeStyle(stroke));
    }
    for (const pugi::xml_node edge : xx::child(node, "edges").children("Edge")) {
        shape.edges.push_back(XflStyleParser::_parseEdge(edge));
    }
    return shape;
}

XflDOMRectangle XflElementParser::_parseRectangle(const pugi::xml_node& node) {
    XflDOMRectangle rect;
    readPrimitiveBox(node, rect);
    rect.topLeftRadius = xx::number(node, "topLeftRadius", 0);
    rect.topRightRadius = xx::number(node, "topRightRadius", 0);
    rect.bottomLeftRadius = xx::number(node, "bottomLeftRadius", 0);
    rect.bottomRightRadius = xx::number(node, "bottomRightRadius", 0);
    return rect;
}

XflDOMOval XflElementParser::_parseOval(const pugi::xml_node& node) {
    XflDOMOval oval;
    readPrimitiveBox(node, oval);
    const pugi::xml_node fill = xx::child(node, "fill");
    // Linear first, so a radial one beside it wins.
    if (const pugi::xml_node linear = xx::child(fill, "LinearGradient")) {
        oval.hasGradient = true;
        oval.gradient = XflStyleParser::_parseGradient(linear, XflGradientType::linear);
    }
    if (const pugi::xml_node radial = xx::child(fill, "RadialGradient")) {
        oval.hasGradient = true;
        oval.gradient = XflStyleParser::_parseGradient(radial, XflGradientType::radial);
    }
    return oval;
}

XflDOMSymbolInstance XflElementParser::_parseSymbolInstance(const pugi::xml_node& node) {
    XflDOMSymbolInstance instance;
    instance.libraryItemName = xx::text(node, "libraryItemName");
    instance.referenceId = xx::text(node, "referenceID");
    instance.loop = graphicLoopOf(xx::attr(node, "loop").value_or(""));
    instance.firstFrame = xx::integer(node, "firstFrame", 0);
    if (const auto last = xx::attr(node, "lastFrame")) instance.lastFrame = xfl_numbers::tryParseInt(*last);
    const std::string_view symbolType = xx::attr(node, "symbolType").value_or("");
    instance.symbolType = symbolType == "graphic"  ? XflSymbolType::graphic
                          : symbolType == "button" ? XflSymbolType::button
                                                   : XflSymbolType::movieClip;
    instance.cacheAsBitmap = xx::flag(node, "cacheAsBitmap");
    instance.matrix = elementMatrixOf(node);
    const pugi::xml_node point = transformationPointOf(node);
    instance.transformationPointX = xx::number(point, "x", 0);
    instance.transformationPointY = xx::number(point, "y", 0);
    instance.alphaMultiplier = xx::number(xx::grandChild(node, "color", "Color"), "alphaMultiplier", 1);
    return instance;
}

XflDOMGroup XflElementParser::_parseGroup(const pugi::xml_node& node, int depth) {
    if (depth > kMaxGroupDepth) {
        throw XflFormatException("DOMGroup nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
    }
    XflDOMGroup group;
    group.matrix = elementMatrixOf(node);
    for (const pugi::xml_node member : xx::child(node, "members").children()) {
        if (member.type() != pugi::node_element) continue;
        if (auto element = _parseElement(member, depth)) group.members.push_back(std::move(*element));
    }
    return group;
}

XflDOMBitmapInstance XflElementParser::_parseBitmapInstance(const pugi::xml_node& node) {
    return {xx::text(node, "libraryItemName"), elementMatrixOf(node)};
}

XflDOMText XflElementParser::_parseText(const pugi::xml_node& node) {
    XflDOMText text;
    text.matrix = elementMatrixOf(node);
    for (const pugi::xml_node run : xx::child(node, "textRuns").children("DOMTextRun")) {
        text.textRuns.push_back(_parseTextRun(run));
    }
    text.left = xx::number(node, "left", 0);
    text.top = xx::number(node, "top", 0);
    text.width = xx::number(node, "width", 0);
    text.height = xx::number(node, "height", 0);
    text.autoExpand = xx::flag(node, "autoExpand");
    return text;
}

XflTextRun XflElementParser::_parseTextRun(const pugi::xml_node& node) {
    XflTextRun run;
    if (const pugi::xml_node characters = xx::child(node, "characters")) run.characters = xx::innerText(characters);
    if (const pugi::xml_node attrs = xx::grandChild(node, "textAttrs", "DOMTextAttrs")) {
        run.textAttrs = _parseTextAttrs(attrs);
    }
    return run;
}

XflTextAttrs XflElementParser::_parseTextAttrs(const pugi::xml_node& node) {
    XflTextAttrs attrs;
    attrs.face = xx::text(node, "face");
    attrs.size = xx::number(node, "size", 12);
    attrs.fillColor = XflColor::parse(xx::attr(node, "fillColor").value_or(""));
    attrs.alignment = xx::text(node, "alignment", "left");
    attrs.bold = xx::flag(node, "bold");
    attrs.italic = xx::flag(node, "italic");
    return attrs;
}

XflColor XflStyleParser::_parseSolidColor(const pugi::xml_node& node) {
    return XflColor::parse(xx::attr(node, "color").value_or("#000000"))
        .withAlphaFraction(xx::number(node, "alpha", 1));
}

XflGradient XflStyleParser::_parseGradient(const pugi::xml_node& node, XflGradientType type) {
    XflGradient gradient;
    gradient.type = type;
    gradient.matrix = elementMatrixOf(node);
    for (const pugi::xml_node entry : node.children("GradientEntry")) {
        gradient.stops.push_back({_parseSolidColor(entry), xx::number(entry, "ratio", 0)});
    }
    return gradient;
}

XflFillStyle XflStyleParser::_parseFillStyle(const pugi::xml_node& node) {
    XflFillStyle fill;
    fill.index = xx::integer(node, "index", 0);
    if (const pugi::xml_node solid = xx::child(node, "SolidColor")) {
        fill.color = _parseSolidColor(solid);
        fill.alpha = xx::number(solid, "alpha", 1);
    } else if (const pugi::xml_node linear = xx::child(node, "LinearGradient")) {
        fill.isGradient = true;
        fill.gradient = _parseGradient(linear, XflGradientType::linear);
    } else if (const pugi::xml_node radial = xx::child(node, "RadialGradient")) {
        fill.isGradient = true;
        fill.gradient = _parseGradient(radial, XflGradientType::radial);
    } else if (const pugi::xml_node bitmap = xx::child(node, "BitmapFill")) {
        fill.bitmapPath = xx::text(bitmap, "bitmapPath");
        const pugi::xml_node m = xx::grandChild(bitmap, "matrix", "Matrix");
        // Bitmap fills without a matrix map one image pixel to a pixel (20 twips).
        fill.bitmapMatrix = m ? XflElementParser::_parseMatrix(m) : XflMatrix{20, 0, 0, 20, 0, 0};
        fill.bitmapIsClipped = xx::flag(bitmap, "bitmapIsClipped");
    }
    return fill;
}

XflStrokeStyle XflStyleParser::_parseStrokeStyle(const pugi::xml_node& node) {
    static constexpr std::array<std::string_view, 6> kStrokeKinds = {
        "SolidStroke", "DashedStroke", "DottedStroke", "RaggedStroke", "StippleStroke", "HatchedStroke"};
    XflStrokeStyle stroke;
    stroke.index = xx::integer(node, "index", 0);
    pugi::xml_node kind;
    for (pugi::xml_node c = node.first_child(); c && !kind; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        for (const std::string_view k : kStrokeKinds) {
            if (xx::localName(c) == k) kind = c;
        }
    }
    if (!kind) return stroke;
    const std::string_view caps = xx::attr(kind, "caps").value_or("");
    stroke.cap = caps == "none" ? StrokeCap::butt : caps == "square" ? StrokeCap::square : StrokeCap::round;
    const std::string_view joints = xx::attr(kind, "joints").value_or("");
    stroke.join = joints == "bevel" ? StrokeJoin::bevel : joints == "miter" ? StrokeJoin::miter : StrokeJoin::round;
    const std::string_view scaleMode = xx::attr(kind, "scaleMode").value_or("");
    stroke.scaleMode = scaleMode == "none"         ? StrokeScaleMode::none
                       : scaleMode == "vertical"   ? StrokeScaleMode::vertical
                       : scaleMode == "horizontal" ? StrokeScaleMode::horizontal
                                                   : StrokeScaleMode::normal;
    if (const pugi::xml_node solid = xx::grandChild(kind, "fill", "SolidColor")) stroke.color = _parseSolidColor(solid);
    stroke.weight = xx::number(kind, "weight", 1);
    const std::string_view kindName = xx::localName(kind);
    if (kindName == "DashedStroke") {
        stroke.dashPattern = {xx::number(kind, "dash1", 6), xx::number(kind, "dash2", 6)};
    } else if (kindName == "DottedStroke") {
        stroke.dashPattern = {0.01, xx::number(kind, "dotSpace", 0) + stroke.weight};
        stroke.cap = StrokeCap::round;
    }
    return stroke;
}

XflEdge XflStyleParser::_parseEdge(const pugi::xml_node& node) {
    XflEdge edge;
    const std::string_view cubics = xx::attr(node, "cubics").value_or("");
    edge.pathData = !cubics.empty() ? std::string(cubics) : xx::text(node, "edges");
    edge.fillStyle0 = xx::integer(node, "fillStyle0", 0);
    edge.fillStyle1 = xx::integer(node, "fillStyle1", 0);
    edge.strokeStyle = xx::integer(node, "strokeStyle", 0);
    return edge;
}

}  // namespace kavo::xfl_to_kavo
