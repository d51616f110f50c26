#include <gtest/gtest.h>

#include <string>

#include "xfl_test_support.hpp"
#include "xfl_to_kavo/xfl/xfl_element_parser.hpp"

namespace kavo::xfl_to_kavo {
namespace {

using testing::nested;
using testing::XmlFragment;

std::optional<XflElement> parseElement(const std::string& xml) {
    XmlFragment fragment(xml);
    return XflElementParser::_parseElement(fragment.root());
}

TEST(XflElementParserTest, DispatchesOnTheNodeName) {
    struct Case {
        const char* xml;
        XflElementType type;
    };
    const Case cases[] = {
        {"<DOMShape/>", XflElementType::shape},
        {"<DOMRectangleObject/>", XflElementType::rectangle},
        {"<DOMOvalObject/>", XflElementType::oval},
        {"<DOMSymbolInstance/>", XflElementType::symbolInstance},
        {"<DOMGroup/>", XflElementType::group},
        {"<DOMBitmapInstance/>", XflElementType::bitmapInstance},
        {"<DOMStaticText/>", XflElementType::text},
        {"<DOMDynamicText/>", XflElementType::text},
        {"<DOMInputText/>", XflElementType::text},
    };
    for (const auto& c : cases) {
        const auto element = parseElement(c.xml);
        ASSERT_TRUE(element) << c.xml;
        EXPECT_EQ(element->type, c.type) << c.xml;
        const int payloads = element->shape.has_value() + element->rectangle.has_value() + element->oval.has_value() +
                             element->symbolInstance.has_value() + element->group.has_value() +
                             element->bitmapInstance.has_value() + element->text.has_value();
        EXPECT_EQ(payloads, 1) << c.xml;
    }
    EXPECT_FALSE(parseElement("<DOMVideoInstance/>"));
    EXPECT_FALSE(parseElement("<domshape/>"));
    EXPECT_EQ(toString(XflElementType::bitmapInstance), "XflElementType.bitmapInstance");
}

TEST(XflElementParserTest, GroupsKeepKnownMembersInOrder) {
    const auto element = parseElement(
        "<DOMGroup><matrix><Matrix tx='4'/></matrix><members>"
        "<DOMSymbolInstance libraryItemName='A'/><!-- note --><DOMVideoInstance/>text"
        "<DOMGroup/><DOMBitmapInstance libraryItemName='B'/></members></DOMGroup>");
    ASSERT_TRUE(element && element->group);
    const auto& members = element->group->members;
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].symbolInstance->libraryItemName, "A");
    EXPECT_EQ(members[1].type, XflElementType::group);
    EXPECT_TRUE(members[1].group->members.empty());
    EXPECT_EQ(members[2].bitmapInstance->libraryItemName, "B");
    EXPECT_EQ(element->group->matrix.tx, 4);
}

TEST(XflElementParserTest, GroupNestingIsBoundedSoLaterWalksCannotOverflow) {
    const std::string open = "<DOMGroup><members>";
    const std::string close = "</members></DOMGroup>";
    const auto deepest = parseElement(nested(XflElementParser::kMaxGroupDepth, open, "<DOMShape/>", close));
    ASSERT_TRUE(deepest);
    const XflElement* at = &*deepest;
    for (int depth = 1; depth < XflElementParser::kMaxGroupDepth; ++depth) at = &at->group->members.front();
    EXPECT_EQ(at->group->members.front().type, XflElementType::shape);

    XmlFragment tooDeep(nested(XflElementParser::kMaxGroupDepth + 1, open, "", close));
    EXPECT_THROW(XflElementParser::_parseElement(tooDeep.root()), XflFormatException);
    // Far deeper input fails the same way, without exhausting the stack.
    XmlFragment abusive(nested(100000, open, "", close));
    EXPECT_THROW(XflElementParser::_parseElement(abusive.root()), XflFormatException);
}

TEST(XflElementParserTest, MatrixConvention) {
    struct Case {
        const char* xml;
        XflMatrix expected;
    };
    const Case cases[] = {
        {"<DOMShape/>", {}},
        {"<DOMShape><matrix/></DOMShape>", {}},
        {"<DOMShape><matrix><Matrix tx='12.5'/></matrix></DOMShape>", {1, 0, 0, 1, 12.5, 0}},
        {"<DOMShape><matrix><Matrix a='2' b='x' c='0.5' d='-1' tx='1' ty='2'/></matrix></DOMShape>",
         {2, 0, 0.5, -1, 1, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseElement(c.xml)->shape->matrix, c.expected) << c.xml;
}

TEST(XflElementParserTest, SymbolInstanceAttributes) {
    const auto plain = parseElement("<DOMSymbolInstance firstFrame='ab'/>")->symbolInstance;
    EXPECT_EQ(plain->firstFrame, 0);
    EXPECT_FALSE(plain->lastFrame);
    EXPECT_EQ(plain->symbolType, XflSymbolType::movieClip);
    EXPECT_EQ(plain->loop, XflGraphicLoop::loop);
    EXPECT_EQ(plain->alphaMultiplier, 1);
    EXPECT_EQ(plain->transformationPointX, 0);

    const auto full = parseElement(
        "<DOMSymbolInstance libraryItemName='Folder/Ball' referenceID='r1' firstFrame='3' lastFrame='7' "
        "loop='play once reverse' symbolType='graphic' cacheAsBitmap='true'>"
        "<transformationPoint><Point x='' y='4.5'/></transformationPoint>"
        "<color><Color alphaMultiplier='0.25'/></color></DOMSymbolInstance>")->symbolInstance;
    EXPECT_EQ(full->libraryItemName, "Folder/Ball");
    EXPECT_EQ(full->referenceId, "r1");
    EXPECT_EQ(full->firstFrame, 3);
    EXPECT_EQ(full->lastFrame, 7);
    EXPECT_EQ(full->loop, XflGraphicLoop::playOnceReverse);
    EXPECT_EQ(full->symbolType, XflSymbolType::graphic);
    EXPECT_TRUE(full->cacheAsBitmap);
    EXPECT_EQ(full->transformationPointX, 0);
    EXPECT_EQ(full->transformationPointY, 4.5);
    EXPECT_EQ(full->alphaMultiplier, 0.25);

    struct LoopCase {
        const char* text;
        XflGraphicLoop loop;
    };
    for (const auto& c : {LoopCase{"Loop", XflGraphicLoop::loop}, LoopCase{"play once", XflGraphicLoop::playOnce},
                          LoopCase{"single frame", XflGraphicLoop::singleFrame},
                          LoopCase{"loop reverse", XflGraphicLoop::loopReverse}}) {
        const auto instance = parseElement(std::string("<DOMSymbolInstance loop='") + c.text + "'/>")->symbolInstance;
        EXPECT_EQ(instance->loop, c.loop) << c.text;
    }
    EXPECT_EQ(parseElement("<DOMSymbolInstance symbolType='button'/>")->symbolInstance->symbolType,
              XflSymbolType::button);
    EXPECT_EQ(toString(XflGraphicLoop::playOnce), "XflGraphicLoop.playOnce");
    EXPECT_EQ(toString(XflSymbolType::movieClip), "XflSymbolType.movieClip");
}

TEST(XflElementParserTest, ShapeReadsStylesEdgesAndAnOptionalTransformationPoint) {
    const auto shape = parseElement(
        "<DOMShape name='s'><transformationPoint><Point x='' y='3'/></transformationPoint>"
        "<fills><FillStyle index='1'><SolidColor color='#00FF00'/></FillStyle><FillStyle index='2'/></fills>"
        "<strokes><StrokeStyle index='1'><SolidStroke weight='3'/></StrokeStyle></strokes>"
        "<edges><Edge fillStyle1='1' edges='!0 0|20 0'/><Edge strokeStyle='1' cubics='!0 0(;1,2 3,4 5,6);'/></edges>"
        "</DOMShape>")->shape;
    EXPECT_EQ(shape->name, "s");
    EXPECT_FALSE(shape->transformationPointX);
    EXPECT_EQ(shape->transformationPointY, 3);
    ASSERT_EQ(shape->fills.size(), 2u);
    EXPECT_EQ(shape->fills[0].color, (XflColor{0, 255, 0, 255}));
    EXPECT_EQ(shape->fills[1].index, 2);
    ASSERT_EQ(shape->strokes.size(), 1u);
    EXPECT_EQ(shape->strokes[0].weight, 3);
    ASSERT_EQ(shape->edges.size(), 2u);
    EXPECT_EQ(shape->edges[0].pathData, "!0 0|20 0");
    EXPECT_EQ(shape->edges[0].fillStyle1, 1);
    EXPECT_EQ(shape->edges[1].pathData, "!0 0(;1,2 3,4 5,6);");
}

TEST(XflElementParserTest, RectanglesAndOvals) {
    const auto rect = parseElement(
        "<DOMRectangleObject objectWidth='10' objectHeight='20' x='1' y='2' topLeftRadius='3' bottomRightRadius='4'>"
        "<fill><SolidColor color='#112233' alpha='0.5'/><LinearGradient/></fill></DOMRectangleObject>")->rectangle;
    EXPECT_EQ(rect->objectWidth, 10);
    EXPECT_EQ(rect->objectHeight, 20);
    EXPECT_EQ(rect->topLeftRadius, 3);
    EXPECT_EQ(rect->topRightRadius, 0);
    EXPECT_EQ(rect->bottomRightRadius, 4);
    EXPECT_EQ(rect->fillColor, (XflColor{0x11, 0x22, 0x33, 128}));
    EXPECT_EQ(rect->fillAlpha, 0.5);

    const auto oval = parseElement(
        "<DOMOvalObject><fill><SolidColor color='#FF0000'/>"
        "<RadialGradient><GradientEntry color='#0000FF' ratio='1'/></RadialGradient>"
        "<LinearGradient/></fill></DOMOvalObject>")->oval;
    EXPECT_TRUE(oval->hasGradient);
    EXPECT_EQ(oval->gradient.type, XflGradientType::radial);
    ASSERT_EQ(oval->gradient.stops.size(), 1u);
    EXPECT_EQ(oval->fillColor, (XflColor{255, 0, 0, 255}));
    EXPECT_FALSE(parseElement("<DOMOvalObject/>")->oval->hasGradient);
    EXPECT_EQ(parseElement("<DOMOvalObject/>")->oval->fillAlpha, 1);
}

TEST(XflElementParserTest, TextRunsAndAttributes) {
    EXPECT_EQ(parseElement("<DOMStaticText/>")->text->fullText(), "");
    const auto text = parseElement(
        "<DOMDynamicText left='1' width='50' autoExpand='true'><textRuns>"
        "<DOMTextRun><characters>Hello </characters>"
        "<textAttrs><DOMTextAttrs face='Inter' size='big' fillColor='#FF0000' bold='true'/></textAttrs></DOMTextRun>"
        "<DOMTextRun><characters>wor<![CDATA[ld]]></characters></DOMTextRun><DOMTextRun/>"
        "</textRuns></DOMDynamicText>")->text;
    EXPECT_EQ(text->left, 1);
    EXPECT_EQ(text->width, 50);
    EXPECT_TRUE(text->autoExpand);
    ASSERT_EQ(text->textRuns.size(), 3u);
    EXPECT_EQ(text->fullText(), "Hello world");
    const auto& first = text->textRuns[0].textAttrs;
    EXPECT_EQ(first.face, "Inter");
    EXPECT_EQ(first.size, 12);
    EXPECT_EQ(first.alignment, "left");
    EXPECT_EQ(first.fillColor, (XflColor{255, 0, 0, 255}));
    EXPECT_TRUE(first.bold);
    EXPECT_FALSE(first.italic);
    const auto& bare = text->textRuns[2];
    EXPECT_EQ(bare.characters, "");
    EXPECT_EQ(bare.textAttrs.face, "");
    EXPECT_EQ(bare.textAttrs.fillColor, (XflColor{0, 0, 0, 255}));
    XmlFragment badColour("<DOMStaticText><textRuns><DOMTextRun><textAttrs><DOMTextAttrs fillColor='#zz0000'/>"
                          "</textAttrs></DOMTextRun></textRuns></DOMStaticText>");
    EXPECT_THROW(XflElementParser::_parseElement(badColour.root()), XflFormatException);
}

TEST(XflStyleParserTest, FillStyles) {
    auto fill = [](const std::string& xml) {
        XmlFragment fragment(xml);
        return XflStyleParser::_parseFillStyle(fragment.root());
    };
    const auto solid = fill("<FillStyle index='3'><SolidColor color='#102030' alpha='0.5'/><LinearGradient/></FillStyle>");
    EXPECT_EQ(solid.index, 3);
    EXPECT_FALSE(solid.isGradient);
    EXPECT_EQ(solid.color, (XflColor{0x10, 0x20, 0x30, 128}));
    EXPECT_EQ(solid.alpha, 0.5);
    EXPECT_FALSE(solid.bitmapPath);

    const auto linear = fill(
        "<FillStyle><LinearGradient><matrix><Matrix a='2'/></matrix>"
        "<GradientEntry color='#FF0000' alpha='0.25' ratio='0.5'/><GradientEntry/></LinearGradient></FillStyle>");
    EXPECT_TRUE(linear.isGradient);
    EXPECT_EQ(linear.gradient.type, XflGradientType::linear);
    EXPECT_EQ(linear.gradient.matrix.a, 2);
    ASSERT_EQ(linear.gradient.stops.size(), 2u);
    EXPECT_EQ(linear.gradient.stops[0].color, (XflColor{255, 0, 0, 64}));
    EXPECT_EQ(linear.gradient.stops[0].ratio, 0.5);
    EXPECT_EQ(linear.gradient.stops[1].color, (XflColor{0, 0, 0, 255}));
    EXPECT_EQ(linear.color, (XflColor{0, 0, 0, 255}));

    EXPECT_EQ(fill("<FillStyle><RadialGradient/></FillStyle>").gradient.type, XflGradientType::radial);

    const auto bitmap = fill("<FillStyle><BitmapFill bitmapIsClipped='true'/></FillStyle>");
    EXPECT_EQ(bitmap.bitmapPath, "");
    EXPECT_EQ(bitmap.bitmapMatrix, (XflMatrix{20, 0, 0, 20, 0, 0}));
    EXPECT_TRUE(bitmap.bitmapIsClipped);
    const auto placed = fill("<FillStyle><BitmapFill bitmapPath='img.png'><matrix><Matrix tx='3'/></matrix></BitmapFill></FillStyle>");
    EXPECT_EQ(placed.bitmapPath, "img.png");
    EXPECT_EQ(placed.bitmapMatrix, (XflMatrix{1, 0, 0, 1, 3, 0}));

    const auto empty = fill("<FillStyle><Unknown/></FillStyle>");
    EXPECT_EQ(empty.color, (XflColor{0, 0, 0, 255}));
    EXPECT_EQ(empty.alpha, 1);
    EXPECT_FALSE(empty.isGradient);
    EXPECT_FALSE(empty.bitmapPath);
    EXPECT_EQ(empty.gradient.type, XflGradientType::none);
}

TEST(XflStyleParserTest, SolidColourAlphaRoundsAndSaturates) {
    struct Case {
        const char* alpha;
        int expected;
    };
    const Case cases[] = {{nullptr, 255}, {"0.5", 128}, {"1", 255}, {"0", 0}, {"x", 255},
                          {"1.004", 255}, {"1.5", 255}, {"-0.5", 0}, {"1e300", 255}};
    for (const auto& c : cases) {
        const std::string xml = c.alpha ? std::string("<SolidColor color='#FFFFFF' alpha='") + c.alpha + "'/>"
                                        : std::string("<SolidColor color='#FFFFFF'/>");
        XmlFragment fragment(xml);
        const XflColor colour = XflStyleParser::_parseSolidColor(fragment.root());
        EXPECT_EQ(colour.a, c.expected) << xml;
        EXPECT_EQ(colour.toArgbInt() & 0xFFFFFFu, 0xFFFFFFu) << xml;
    }
    XmlFragment noColour("<SolidColor/>");
    EXPECT_EQ(XflStyleParser::_parseSolidColor(noColour.root()), (XflColor{0, 0, 0, 255}));
}

TEST(XflStyleParserTest, StrokeStyles) {
    auto stroke = [](const std::string& xml) {
        XmlFragment fragment(xml);
        return XflStyleParser::_parseStrokeStyle(fragment.root());
    };
    const auto unknown = stroke("<StrokeStyle index='2'><FancyStroke weight='5' caps='none'/></StrokeStyle>");
    EXPECT_EQ(unknown.index, 2);
    EXPECT_EQ(unknown.weight, 1);
    EXPECT_EQ(unknown.cap, StrokeCap::round);
    EXPECT_EQ(unknown.join, StrokeJoin::round);
    EXPECT_EQ(unknown.scaleMode, StrokeScaleMode::normal);
    EXPECT_EQ(unknown.color, (XflColor{0, 0, 0, 255}));

    const auto dotted = stroke("<StrokeStyle><DottedStroke weight='2' dotSpace='3' caps='none'/></StrokeStyle>");
    EXPECT_EQ(dotted.dashPattern, (std::vector<double>{0.01, 5}));
    EXPECT_EQ(dotted.cap, StrokeCap::round);
    EXPECT_EQ(stroke("<StrokeStyle><DashedStroke/></StrokeStyle>").dashPattern, (std::vector<double>{6, 6}));
    EXPECT_EQ(stroke("<StrokeStyle><DashedStroke dash1='2' dash2='q'/></StrokeStyle>").dashPattern,
              (std::vector<double>{2, 6}));
    EXPECT_TRUE(stroke("<StrokeStyle><RaggedStroke/></StrokeStyle>").dashPattern.empty());

    const auto solid = stroke(
        "<StrokeStyle><SolidStroke caps='square' joints='miter' scaleMode='vertical' weight='0.5'>"
        "<fill><SolidColor color='#0000FF' alpha='0.5'/></fill></SolidStroke></StrokeStyle>");
    EXPECT_EQ(solid.cap, StrokeCap::square);
    EXPECT_EQ(solid.join, StrokeJoin::miter);
    EXPECT_EQ(solid.scaleMode, StrokeScaleMode::vertical);
    EXPECT_EQ(solid.weight, 0.5);
    EXPECT_EQ(solid.color, (XflColor{0, 0, 255, 128}));

    struct ModeCase {
        const char* attrs;
        StrokeCap cap;
        StrokeJoin join;
        StrokeScaleMode mode;
    };
    const ModeCase modes[] = {
        {"caps='none' joints='bevel' scaleMode='none'", StrokeCap::butt, StrokeJoin::bevel, StrokeScaleMode::none},
        {"caps='round' joints='round' scaleMode='horizontal'", StrokeCap::round, StrokeJoin::round,
         StrokeScaleMode::horizontal},
        {"caps='Square' joints='sharp' scaleMode='normal'", StrokeCap::round, StrokeJoin::round,
         StrokeScaleMode::normal},
    };
    for (const auto& m : modes) {
        const auto s = stroke(std::string("<StrokeStyle><HatchedStroke ") + m.attrs + "/></StrokeStyle>");
        EXPECT_EQ(s.cap, m.cap) << m.attrs;
        EXPECT_EQ(s.join, m.join) << m.attrs;
        EXPECT_EQ(s.scaleMode, m.mode) << m.attrs;
    }
    // Each scale mode has its own width rule, chosen by ordinal.
    EXPECT_EQ(static_cast<int>(StrokeScaleMode::none), 0);
    EXPECT_EQ(static_cast<int>(StrokeScaleMode::normal), 1);
    EXPECT_EQ(static_cast<int>(StrokeScaleMode::vertical), 2);
    EXPECT_EQ(static_cast<int>(StrokeScaleMode::horizontal), 3);
    EXPECT_EQ(toString(StrokeScaleMode::vertical), "StrokeScaleMode.vertical");
    EXPECT_EQ(toString(XflGradientType::radial), "XflGradientType.radial");
}

TEST(XflStyleParserTest, Edges) {
    struct Case {
        const char* xml;
        const char* pathData;
        int fill0, fill1, stroke;
    };
    const Case cases[] = {
        {"<Edge cubics='' edges='!1 2|3 4' fillStyle0='1'/>", "!1 2|3 4", 1, 0, 0},
        {"<Edge cubics='!0 0(;1,2 3,4 5,6);' edges='!1 2' fillStyle1='2' strokeStyle='3'/>", "!0 0(;1,2 3,4 5,6);", 0,
         2, 3},
        {"<Edge fillStyle1='a'/>", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        XmlFragment fragment(c.xml);
        const XflEdge edge = XflStyleParser::_parseEdge(fragment.root());
        EXPECT_EQ(edge.pathData, c.pathData) << c.xml;
        EXPECT_EQ(edge.fillStyle0, c.fill0) << c.xml;
        EXPECT_EQ(edge.fillStyle1, c.fill1) << c.xml;
        EXPECT_EQ(edge.strokeStyle, c.stroke) << c.xml;
    }
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
