#include <gtest/gtest.h>

#include <string>

#include "xfl_test_support.hpp"
#include "xfl_to_kavo/xfl/xfl_tween_parser.hpp"

namespace kavo::xfl_to_kavo {
namespace {

using testing::nested;
using testing::XmlFragment;

TEST(XflMorphPointTest, CoordinateTokens) {
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {" 10 ", 128},
        {"-1.5", -19.2},
        {"", 0},
        {"abc", 0},
        {"#FFFF", -12.8},
        {"#ffff", -12.8},
        {"#FFFF.80", -6.4},
        {"#FFF", 52416},
        {"#10.8", 211.2},
        {"#10.80", 211.2},
        {"#GZ", 0},
        {"#", 0},
        {"#7FFF", 32767 * 12.8},
        // Too long for their type: 0, never an overflow.
        {"#" + std::string(20, 'F'), 0},
        {"#" + std::string(20, '1') + ".8", 128 * 0.05},
        {"1" + std::string(400, '0'), 0},
        {"1e308", 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(XflMorphPoint::_parseMorphCoord(c.text), c.expected, 1e-9) << c.text;
    EXPECT_EQ(XflMorphPoint::_signExtendHex("FFF", 0xFFF), 0xFFF);
    EXPECT_EQ(XflMorphPoint::_signExtendHex("fffe", 0xFFFE), -2);
    EXPECT_EQ(XflMorphPoint::_signExtendHex("8000", 0x8000), 0x8000);
    EXPECT_EQ(XflMorphPoint::_signExtendHex("FFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFF), -1);
}

TEST(XflMorphPointTest, PointsNeedExactlyTwoParts) {
    struct Case {
        const char* text;
        double x, y;
    };
    const Case cases[] = {{" 10 , 20 ", 128, 256}, {"1, 2, 3", 0, 0}, {"5", 0, 0}, {"", 0, 0}, {",", 0, 0}};
    for (const auto& c : cases) {
        const auto p = XflMorphPoint::parse(c.text);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.text;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.text;
    }
}

TEST(XflMorphParserTest, SegmentsAndCurves) {
    XmlFragment fragment(
        "<MorphShape><morphSegments>"
        "<MorphSegment startPointA='1, 2' startPointB='#FFFF, 0'>"
        "<MorphCurves controlPointA='1,0' anchorPointA='2,0' controlPointB='3,0' anchorPointB='4,0' isLine='true'/>"
        "<MorphCurves/></MorphSegment>"
        "<MorphSegment/></morphSegments></MorphShape>");
    const auto shape = XflMorphParser::_parseMorphShape(fragment.root());
    ASSERT_EQ(shape.segments.size(), 2u);
    EXPECT_TRUE(shape.isNotEmpty());
    const auto& first = shape.segments[0];
    EXPECT_NEAR(first.startPointA.x, 12.8, 1e-9);
    EXPECT_NEAR(first.startPointA.y, 25.6, 1e-9);
    EXPECT_NEAR(first.startPointB.x, -12.8, 1e-9);
    ASSERT_EQ(first.curves.size(), 2u);
    EXPECT_NEAR(first.curves[0].anchorPointB.x, 51.2, 1e-9);
    EXPECT_EQ(first.curves[1].controlPointA.x, 0);
    EXPECT_TRUE(shape.segments[1].curves.empty());
    EXPECT_EQ(shape.segments[1].startPointA.x, 0);

    XmlFragment empty("<MorphShape/>");
    EXPECT_TRUE(XflMorphParser::_parseMorphShape(empty.root()).isEmpty());
}

TEST(XflMotionParserTest, KeyframeFields) {
    struct Case {
        const char* attrs;
        int time;
        double value, next, previous;
        bool hasEase;
    };
    const Case cases[] = {
        {"timevalue='1500'", 2, 0, 0, 0, false},
        {"timevalue='2500' anchor='0,7.5'", 3, 7.5, 0, 0, false},
        {"anchor='4'", 0, 0, 0, 0, false},
        {"anchor='0,x'", 0, 0, 0, 0, false},
        {"next='0,5'", 0, 0, 5, 0, true},
        {"previous='1,-2,9'", 0, 0, 0, -2, true},
        {"next='3'", 0, 0, 0, 0, false},
        {"timevalue='1e300'", 0, 0, 0, 0, false},
        {"timevalue='-2500'", -3, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        XmlFragment fragment(std::string("<Keyframe ") + c.attrs + "/>");
        const auto k = XflMotionParser::_parseMotionKeyframe(fragment.root());
        EXPECT_EQ(k.time, c.time) << c.attrs;
        EXPECT_EQ(k.value, c.value) << c.attrs;
        EXPECT_EQ(k.nextValue, c.next) << c.attrs;
        EXPECT_EQ(k.previousValue, c.previous) << c.attrs;
        EXPECT_EQ(k.hasEase, c.hasEase) << c.attrs;
        EXPECT_EQ(k.interpolation, InterpolationType::linear);
    }
    EXPECT_EQ(toString(InterpolationType::linear), "InterpolationType.linear");
}

TEST(XflMotionParserTest, PropertiesInContainerOrderOuterFirst) {
    const auto tween = XflMotionParser::_parseMotionObjectXML(
        "<AnimationCore><PropertyContainer id='root'>"
        "<PropertyContainer id='inner'><Property id='Rotation_Z'><Keyframe/></Property>"
        "<PropertyContainer><Property id='Scale_X'><Keyframe/></Property></PropertyContainer></PropertyContainer>"
        "<Property id='Motion_X'><Keyframe anchor='0,1'/><Keyframe timevalue='1000' anchor='0,2'/></Property>"
        "<Property id='Empty'/></PropertyContainer>"
        "<PropertyContainer><Property id='Motion_Y'><Keyframe/></Property></PropertyContainer></AnimationCore>");
    std::vector<std::string> ids;
    for (const auto& p : tween.properties) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Motion_X", "Rotation_Z", "Scale_X", "Motion_Y"}));
    ASSERT_EQ(tween.properties[0].keyframes.size(), 2u);
    EXPECT_EQ(tween.properties[0].keyframes[1].time, 1);
    EXPECT_EQ(tween.properties[0].keyframes[1].value, 2);
}

TEST(XflMotionParserTest, OtherDocumentsGiveNoProperties) {
    for (const char* text : {"", "<Other><PropertyContainer><Property><Keyframe/></Property></PropertyContainer></Other>",
                             "<AnimationCore><PropertyContainer>", "not xml"}) {
        EXPECT_TRUE(XflMotionParser::_parseMotionObjectXML(text).properties.empty()) << text;
    }
}

TEST(XflMotionParserTest, DeeplyNestedContainersDoNotExhaustTheStack) {
    const std::string text = "<AnimationCore>" +
                             nested(200000, "<PropertyContainer>", "<Property id='deep'><Keyframe/></Property>",
                                    "</PropertyContainer>") +
                             "</AnimationCore>";
    const auto tween = XflMotionParser::_parseMotionObjectXML(text);
    ASSERT_EQ(tween.properties.size(), 1u);
    EXPECT_EQ(tween.properties[0].id, "deep");
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
