#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xfl_to_kavo/xfl/xfl_styles.hpp"
#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {

enum class XflSymbolType { movieClip, button, graphic };
enum class XflGraphicLoop { loop, playOnce, singleFrame, loopReverse, playOnceReverse };
enum class XflElementType { shape = 0, rectangle = 1, oval = 2, symbolInstance = 3, group = 4, bitmapInstance = 5, text = 6 };

std::string toString(XflSymbolType type);
std::string toString(XflGraphicLoop loop);
std::string toString(XflElementType type);

struct XflDOMShape {
    std::string name;
    XflMatrix matrix;
    std::vector<XflFillStyle> fills;
    std::vector<XflStrokeStyle> strokes;
    std::vector<XflEdge> edges;
    std::optional<double> transformationPointX;
    std::optional<double> transformationPointY;
};

// What rectangles and ovals share: frame, size and solid fill.
struct XflPrimitiveBox {
    std::string name;
    XflMatrix matrix;
    double objectWidth = 0;
    double objectHeight = 0;
    double x = 0;
    double y = 0;
    XflColor fillColor;
    double fillAlpha = 1;
    std::optional<double> transformationPointX;
    std::optional<double> transformationPointY;
};

struct XflDOMRectangle : XflPrimitiveBox {
    double topLeftRadius = 0;
    double topRightRadius = 0;
    double bottomLeftRadius = 0;
    double bottomRightRadius = 0;
};

struct XflDOMOval : XflPrimitiveBox {
    bool hasGradient = false;
    XflGradient gradient;
};

struct XflDOMSymbolInstance {
    std::string libraryItemName;
    XflMatrix matrix;
    double transformationPointX = 0;
    double transformationPointY = 0;
    double alphaMultiplier = 1;
    std::string referenceId;
    XflGraphicLoop loop = XflGraphicLoop::loop;
    int firstFrame = 0;
    std::optional<int> lastFrame;
    XflSymbolType symbolType = XflSymbolType::movieClip;
    bool cacheAsBitmap = false;
};

struct XflDOMBitmapInstance {
    std::string libraryItemName;
    XflMatrix matrix;
};

struct XflTextAttrs {
    std::string face;
    double size = 12;
    XflColor fillColor;
    std::string alignment = "left";
    bool bold = false;
    bool italic = false;
};

struct XflTextRun {
    std::string characters;
    XflTextAttrs textAttrs;
};

struct XflDOMText {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool autoExpand = false;
    XflMatrix matrix;
    std::vector<XflTextRun> textRuns;

    std::string fullText() const;
};

struct XflElement;

// Nesting is bounded by the parser (kMaxGroupDepth), so walks over members
// may recurse.
struct XflDOMGroup {
    XflMatrix matrix;
    std::vector<XflElement> members;
};

// `type` selects the one present payload; built only through the factories.
struct XflElement {
    XflElementType type = XflElementType::shape;
    std::optional<XflDOMShape> shape;
    std::optional<XflDOMRectangle> rectangle;
    std::optional<XflDOMOval> oval;
    std::optional<XflDOMSymbolInstance> symbolInstance;
    std::optional<XflDOMGroup> group;
    std::optional<XflDOMBitmapInstance> bitmapInstance;
    std::optional<XflDOMText> text;

    static XflElement fromShape(XflDOMShape value);
    static XflElement fromRectangle(XflDOMRectangle value);
    static XflElement fromOval(XflDOMOval value);
    static XflElement fromSymbolInstance(XflDOMSymbolInstance value);
    static XflElement fromGroup(XflDOMGroup value);
    static XflElement fromBitmapInstance(XflDOMBitmapInstance value);
    static XflElement fromText(XflDOMText value);
};

}  // namespace kavo::xfl_to_kavo
