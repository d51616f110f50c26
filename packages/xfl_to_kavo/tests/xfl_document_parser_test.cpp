#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xfl_test_support.hpp"
#include "xfl_to_kavo/xfl/xfl_document_parser.hpp"

namespace kavo::xfl_to_kavo {
namespace {

using testing::nested;
using LibraryFiles = std::vector<std::pair<std::string, std::string>>;

// A document whose main timeline has one layer holding `frames`.
std::string documentWithFrames(const std::string& frames, const std::string& rootAttrs = "") {
    return "<DOMDocument " + rootAttrs + "><timelines><DOMTimeline name='Scene 1'><layers><DOMLayer name='L'><frames>" +
           frames + "</frames></DOMLayer></layers></DOMTimeline></timelines></DOMDocument>";
}

std::string symbolFile(const std::string& attrs, const std::string& frames) {
    return "<DOMSymbolItem " + attrs + "><timeline><DOMTimeline name='t'><layers><DOMLayer><frames>" + frames +
           "</frames></DOMLayer></layers></DOMTimeline></timeline></DOMSymbolItem>";
}

std::string placing(const std::string& name) {
    return "<DOMFrame><elements><DOMSymbolInstance libraryItemName='" + name + "'/></elements></DOMFrame>";
}

const XflDOMFrame& onlyFrame(const XflDocumentParser& parser) {
    return parser.document().timelines.at(0).layers.at(0).frames.at(0);
}

std::vector<std::string> symbolNames(const XflDocument& document) {
    std::vector<std::string> names;
    for (const auto& [name, symbol] : document.symbols) names.push_back(name);
    return names;
}

TEST(XflDocumentParserTest, StageSettings) {
    struct Case {
        const char* attrs;
        double width, height, frameRate;
    };
    const Case cases[] = {
        {"", 550, 400, 24},
        {"width='800'", 800, 400, 24},
        {"width='x' height='300.5' frameRate='29.97'", 550, 300.5, 29.97},
        {"frameRate='0.6'", 550, 400, 0.6},
        {"frameRate='1000.4'", 550, 400, 1000.4},
        // Rates no timeline can play read as the default.
        {"frameRate='0'", 550, 400, 24},
        {"frameRate='0.4'", 550, 400, 24},
        {"frameRate='-30'", 550, 400, 24},
        {"frameRate='1000.6'", 550, 400, 24},
        {"frameRate='1e300'", 550, 400, 24},
        {"frameRate='NaN'", 550, 400, 24},
        {"frameRate='inf'", 550, 400, 24},
    };
    for (const auto& c : cases) {
        XflDocumentParser parser;
        ASSERT_TRUE(parser.parseString(std::string("<DOMDocument ") + c.attrs + "/>")) << c.attrs;
        const auto& doc = parser.document();
        EXPECT_EQ(doc.width, c.width) << c.attrs;
        EXPECT_EQ(doc.height, c.height) << c.attrs;
        EXPECT_EQ(doc.frameRate, c.frameRate) << c.attrs;
        EXPECT_FALSE(doc.hasBackgroundColor) << c.attrs;
    }
    XflDocumentParser coloured;
    ASSERT_TRUE(coloured.parseString("<DOMDocument backgroundColor='#336699'/>"));
    EXPECT_TRUE(coloured.document().hasBackgroundColor);
    EXPECT_EQ(coloured.document().backgroundColor, (XflColor{0x33, 0x66, 0x99, 255}));
}

TEST(XflDocumentParserTest, FailuresReportTheCauseAndKeepWhatWasBuilt) {
    XflDocumentParser fresh;
    EXPECT_EQ(fresh.document().width, 1920);
    EXPECT_EQ(fresh.errorMessage(), "");

    XflDocumentParser malformed;
    EXPECT_FALSE(malformed.parseString("<DOMDocument><oops></DOMDocument>"));
    EXPECT_EQ(malformed.errorMessage().rfind("Error parsing XML: ", 0), 0u) << malformed.errorMessage();
    EXPECT_FALSE(malformed.parseString(""));

    XflDocumentParser badColour;
    EXPECT_FALSE(badColour.parseString(
        "<DOMDocument width='640' backgroundColor='#XX0000'><timelines><DOMTimeline/></timelines></DOMDocument>"));
    EXPECT_EQ(badColour.errorMessage().rfind("Error parsing XML: ", 0), 0u);
    EXPECT_EQ(badColour.document().width, 640);
    EXPECT_TRUE(badColour.document().timelines.empty());
}

TEST(XflDocumentParserTest, LibraryItems) {
    XflDocumentParser parser;
    ASSERT_TRUE(parser.parseString(
        "<DOMDocument><fonts><DOMFontItem name='Fonts/Heading' font='Inter-Bold'/><DOMFontItem name='Fonts/'/>"
        "<DOMFontItem name='Body'/></fonts>"
        "<media><DOMBitmapItem name='a' href='photo.JPG' frameRight='2000' frameBottom='1010' allowSmoothing='true'/>"
        "<DOMBitmapItem name='b' href='photo.jpeg'/><DOMBitmapItem name='c' href='c.png' useImportedJPEGData='true'/>"
        "<DOMSoundItem name='s' format='44kHz 16bit Stereo' sampleCount='1234'/><DOMSoundItem name='t'/>"
        "<DOMBitmapItem name='a' href='later.png'/></media></DOMDocument>"));
    const auto& doc = parser.document();
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.fonts.find("Heading")->font, "Inter-Bold");
    EXPECT_EQ(doc.fonts.find("Body")->font, "Body");
    // The later "a" replaces the earlier one in its place.
    ASSERT_EQ(doc.bitmaps.size(), 3u);
    EXPECT_EQ(doc.bitmaps.begin()->first, "a");
    EXPECT_EQ(doc.bitmaps.find("a")->href, "later.png");
    EXPECT_FALSE(doc.bitmaps.find("a")->isJpeg);
    EXPECT_FALSE(doc.bitmaps.find("b")->isJpeg);
    EXPECT_TRUE(doc.bitmaps.find("c")->isJpeg);
    EXPECT_EQ(doc.sounds.find("s")->sampleCount, 1234);
    EXPECT_EQ(doc.sounds.find("s")->format, "44kHz 16bit Stereo");
    EXPECT_EQ(doc.sounds.find("t")->sampleCount, 0);

    XflDocumentParser jpeg;
    ASSERT_TRUE(jpeg.parseString(
        "<DOMDocument><media><DOMBitmapItem name='a' href='photo.JPG' frameRight='2000' frameBottom='1010' "
        "allowSmoothing='true'/></media></DOMDocument>"));
    const XflBitmapItem* item = jpeg.document().bitmaps.find("a");
    EXPECT_TRUE(item->isJpeg);
    EXPECT_TRUE(item->allowSmoothing);
    EXPECT_EQ(item->width, 100);
    EXPECT_EQ(item->height, 50.5);
}

TEST(XflDocumentParserTest, LayersAndFrames) {
    XflDocumentParser parser;
    ASSERT_TRUE(parser.parseString(
        "<DOMDocument><timelines><DOMTimeline name='Scene 1'><layers>"
        "<DOMLayer name='a' visible='False' layerType='mask' animationType='IK pose' parentLayerIndex='2' "
        "layerRiggingIndex='5'><frames>"
        "<DOMFrame index='3' duration='abc' tweenType='motion' motionTweenSnap='true' acceleration='-50' "
        "motionTweenRotate='clockwise' motionTweenRotateTimes='2' parentLayerIndex='1' name='intro' "
        "labelType='name' poseLocations='0, 5,x' soundName='beep' soundLoop='3'>"
        "<Actionscript><script><![CDATA[stop();]]></script></Actionscript>"
        "<elements><DOMShape/><Unknown/><DOMGroup><members><DOMSymbolInstance libraryItemName='S'/></members>"
        "</DOMGroup></elements></DOMFrame>"
        "<DOMFrame tweenType='shape'><MorphShape><morphSegments><MorphSegment/></morphSegments></MorphShape>"
        "</DOMFrame>"
        "<DOMFrame tweenType='motion object'><motionObjectXML><AnimationCore><PropertyContainer>"
        "<Property id='Motion_X'><Keyframe anchor='0,3'/></Property></PropertyContainer></AnimationCore>"
        "</motionObjectXML></DOMFrame>"
        "</frames></DOMLayer><DOMLayer visible='false' layerRiggingIndex='x'/></layers></DOMTimeline>"
        "<DOMTimeline name='Scene 2'/></timelines></DOMDocument>"));
    const auto& doc = parser.document();
    ASSERT_EQ(doc.timelines.size(), 2u);
    EXPECT_EQ(doc.timelines[1].name, "Scene 2");
    const auto& layers = doc.timelines[0].layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[0].visible);
    EXPECT_EQ(layers[0].layerType, "mask");
    EXPECT_EQ(layers[0].animationType, "IK pose");
    EXPECT_EQ(layers[0].parentLayerIndex, 2);
    EXPECT_EQ(layers[0].layerRiggingIndex, 5);
    EXPECT_FALSE(layers[1].visible);
    EXPECT_FALSE(layers[1].layerRiggingIndex);
    EXPECT_EQ(layers[1].parentLayerIndex, -1);

    const auto& frames = layers[0].frames;
    ASSERT_EQ(frames.size(), 3u);
    const auto& f = frames[0];
    EXPECT_EQ(f.index, 3);
    EXPECT_EQ(f.duration, 1);
    EXPECT_TRUE(f.isClassicMotionTween);
    EXPECT_FALSE(f.isMotionTween);
    EXPECT_FALSE(f.isShapeTween);
    EXPECT_TRUE(f.motionTweenSnap);
    EXPECT_FALSE(f.motionTweenOrientToPath);
    EXPECT_EQ(f.acceleration, -50);
    EXPECT_EQ(f.motionTweenRotate, "clockwise");
    EXPECT_EQ(f.motionTweenRotateTimes, 2);
    EXPECT_EQ(f.parentLayerIndex, 1);
    EXPECT_EQ(f.name, "intro");
    EXPECT_EQ(f.labelType, "name");
    EXPECT_EQ(f.poseLocations, (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(f.script, "stop();");
    ASSERT_TRUE(f.sound);
    EXPECT_EQ(f.sound->soundName, "beep");
    EXPECT_EQ(f.sound->sync, "event");
    EXPECT_EQ(f.sound->loopMode, "repeat");
    EXPECT_EQ(f.sound->loopCount, 3);
    ASSERT_EQ(f.elements.size(), 2u);
    EXPECT_EQ(f.elements[1].type, XflElementType::group);
    EXPECT_FALSE(f.morphShape);
    EXPECT_TRUE(f.motionTween.properties.empty());

    EXPECT_EQ(frames[1].index, 0);
    EXPECT_TRUE(frames[1].isShapeTween);
    ASSERT_TRUE(frames[1].morphShape);
    EXPECT_EQ(frames[1].morphShape->segments.size(), 1u);
    EXPECT_FALSE(frames[1].script);
    EXPECT_FALSE(frames[1].sound);
    EXPECT_TRUE(frames[1].poseLocations.empty());

    EXPECT_TRUE(frames[2].isMotionTween);
    ASSERT_EQ(frames[2].motionTween.properties.size(), 1u);
    EXPECT_EQ(frames[2].motionTween.properties[0].keyframes[0].value, 3);
}

TEST(XflDocumentParserTest, CustomEasesNeedWholeCubicSegments) {
    const std::string points4 = "<Point x='0' y='0'/><Point x='0.3' y='0'/><Point x='0.6' y='1'/><Point x='1' y='1'/>";
    XflDocumentParser parser;
    ASSERT_TRUE(parser.parseString(documentWithFrames(
        "<DOMFrame hasCustomEase='true'><tweens>"
        "<CustomEase target='position'>" + points4 + "<Point/></CustomEase>"
        "<CustomEase>" + points4 + "<Point x='1'/><Point/><Point x='1' y='1'/></CustomEase>"
        "<CustomEase target='rotation'>" + points4 + "</CustomEase>"
        "<CustomEase target='rotation'><Point/><Point/><Point/><Point/></CustomEase>"
        "</tweens></DOMFrame><DOMFrame><tweens><CustomEase>" + points4 + "</CustomEase></tweens></DOMFrame>")));
    const auto& frames = parser.document().timelines[0].layers[0].frames;
    const auto& eases = frames[0].customEases;
    EXPECT_EQ(eases.size(), 2u);
    ASSERT_TRUE(frames[0].customEaseFor("position"));
    EXPECT_EQ(frames[0].customEaseFor("position")->size(), 7u);
    EXPECT_EQ(frames[0].customEaseFor("position"), frames[0].customEaseFor("all"));
    EXPECT_EQ(frames[0].customEaseFor("rotation")->at(1).x, 0);
    EXPECT_EQ(frames[1].customEaseFor("position"), nullptr);
}

TEST(XflDocumentParserTest, FrameNumbersAreBounded) {
    struct Case {
        const char* attrs;
        int index, duration;
    };
    const Case cases[] = {
        {"index='-5' duration='3'", 0, 3},
        {"index='4' duration='0'", 4, 1},
        {"index='4' duration='-7'", 4, 1},
        {"index='-2147483648'", 0, 1},
        {"index='99999999999999' duration='99999999999999'", 0, 1},
        {"index='1048575' duration='1'", 1048575, 1},
        {"index='0' duration='1048576'", 0, 1048576},
    };
    for (const auto& c : cases) {
        XflDocumentParser parser;
        ASSERT_TRUE(parser.parseString(documentWithFrames(std::string("<DOMFrame ") + c.attrs + "/>"))) << c.attrs;
        EXPECT_EQ(onlyFrame(parser).index, c.index) << c.attrs;
        EXPECT_EQ(onlyFrame(parser).duration, c.duration) << c.attrs;
    }
    for (const char* attrs : {"index='1048576'", "index='0' duration='2000000000'", "index='2147483647' duration='2'",
                              "index='1000000' duration='48577'"}) {
        XflDocumentParser parser;
        EXPECT_FALSE(parser.parseString(documentWithFrames(std::string("<DOMFrame ") + attrs + "/>"))) << attrs;
        EXPECT_NE(parser.errorMessage().find("DOMFrame at index"), std::string::npos) << parser.errorMessage();
        EXPECT_NE(parser.errorMessage().find("1048576"), std::string::npos) << parser.errorMessage();
    }
}

TEST(XflDocumentParserTest, OnlyReachableIncludedSymbolsAreParsedOnce) {
    XflDocumentParser parser;
    parser.setLibraryFiles(LibraryFiles{
        {"LIBRARY/A.xml", symbolFile("symbolType='graphic'", placing("C") + placing("D") + placing("A"))},
        {"LIBRARY/B.xml", symbolFile("", placing("C"))},
        {"LIBRARY/C.xml", symbolFile("symbolType='button'", placing("E") + placing("A"))},
        {"LIBRARY/D.xml", symbolFile("", "")},
        {"LIBRARY/E.xml", symbolFile("", placing("C"))},
    });
    ASSERT_TRUE(parser.parseString(
        "<DOMDocument><symbols><Include href='LIBRARY/A.xml'/><Include href='B.xml'/><Include href='C.xml'/>"
        "<Include href='E.xml'/><Include/></symbols>"
        "<timelines><DOMTimeline><layers><DOMLayer><frames>" + placing("A") + placing("A") +
        "</frames></DOMLayer></layers></DOMTimeline></timelines></DOMDocument>"));
    EXPECT_EQ(parser.usedSymbols(), (std::vector<std::string>{"A"}));
    const auto& doc = parser.document();
    EXPECT_EQ(symbolNames(doc), (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_EQ(doc.symbols.find("A")->type, XflSymbolType::graphic);
    EXPECT_EQ(doc.symbols.find("C")->type, XflSymbolType::button);
    EXPECT_EQ(doc.symbols.find("E")->type, XflSymbolType::movieClip);
    EXPECT_EQ(doc.symbols.find("A")->timeline.layers[0].frames.size(), 3u);
}

TEST(XflDocumentParserTest, SymbolFilesAndTheirFallbacks) {
    XflDocumentParser parser;
    parser.setLibraryFiles(LibraryFiles{
        {"LIBRARY/Grid.xml",
         "<DOMSymbolItem symbolType='other' scaleGridLeft='1' scaleGridRight='9' scaleGridTop='2' "
         "scaleGridBottom='8'/>"},
        {"LIBRARY/Half.xml", "<DOMSymbolItem scaleGridLeft='1' scaleGridRight='9' scaleGridTop='2'/>"},
        {"Bare", "<Anything symbolType='button'/>"},
        {"LIBRARY/Broken.xml", "<DOMSymbolItem symbolType='button'><timeline>"},
        {"LIBRARY/Bad colour.xml",
         symbolFile("symbolType='button' scaleGridLeft='1' scaleGridRight='9' scaleGridTop='2' scaleGridBottom='8'",
                    "<DOMFrame><elements><DOMStaticText><textRuns><DOMTextRun><textAttrs>"
                    "<DOMTextAttrs fillColor='#QQ0000'/></textAttrs></DOMTextRun></textRuns></DOMStaticText>"
                    "</elements></DOMFrame>")},
        {"LIBRARY/Long span.xml", symbolFile("symbolType='button'", "<DOMFrame duration='2000000000'/>")},
    });
    std::string includes;
    std::string frames;
    for (const char* name : {"Grid", "Half", "Bare", "Broken", "Missing", "Bad colour", "Long span"}) {
        includes += std::string("<Include href='") + name + ".xml'/>";
        frames += placing(name);
    }
    ASSERT_TRUE(parser.parseString("<DOMDocument><symbols>" + includes + "</symbols><timelines><DOMTimeline><layers>"
                                   "<DOMLayer><frames>" + frames + "</frames></DOMLayer></layers></DOMTimeline>"
                                   "</timelines></DOMDocument>"))
        << parser.errorMessage();
    const auto& doc = parser.document();
    ASSERT_EQ(doc.symbols.size(), 7u);
    const XflSymbol* grid = doc.symbols.find("Grid");
    EXPECT_EQ(grid->type, XflSymbolType::graphic);
    ASSERT_TRUE(grid->scaleGrid);
    EXPECT_EQ(grid->scaleGrid->right, 9);
    EXPECT_EQ(grid->scaleGrid->bottom, 8);
    EXPECT_FALSE(doc.symbols.find("Half")->scaleGrid);
    EXPECT_EQ(doc.symbols.find("Half")->type, XflSymbolType::movieClip);
    EXPECT_EQ(doc.symbols.find("Bare")->type, XflSymbolType::button);
    // Unreadable or missing files leave a graphic with an empty timeline.
    for (const char* name : {"Broken", "Missing"}) {
        EXPECT_EQ(doc.symbols.find(name)->type, XflSymbolType::graphic) << name;
        EXPECT_TRUE(doc.symbols.find(name)->timeline.layers.empty()) << name;
    }
    // A failure inside a symbol's timeline keeps what was read before it.
    for (const char* name : {"Bad colour", "Long span"}) {
        const XflSymbol* symbol = doc.symbols.find(name);
        EXPECT_EQ(symbol->name, name);
        EXPECT_EQ(symbol->type, XflSymbolType::button) << name;
        EXPECT_TRUE(symbol->timeline.layers.empty()) << name;
    }
    EXPECT_TRUE(doc.symbols.find("Bad colour")->scaleGrid);
}

TEST(XflDocumentParserTest, LibraryKeysAreComposedBeforeLookup) {
    const std::string decomposed = "LIBRARY/Cafe\xCC\x81 nin\xCC\x83o.xml";
    EXPECT_EQ(XflDocumentParser::_normalizeToNFC(decomposed), "LIBRARY/Caf\xC3\xA9 ni\xC3\xB1o.xml");
    struct Case {
        const char* decomposed;
        const char* composed;
    };
    const Case cases[] = {
        {"A\xCC\x81", "\xC3\x81"},  {"N\xCC\x83", "\xC3\x91"}, {"u\xCC\x80", "\xC3\xB9"}, {"i\xCC\x82", "\xC3\xAE"},
        {"o\xCC\x88", "\xC3\xB6"}, {"C\xCC\xA7", "\xC3\x87"}, {"c\xCC\xA7", "\xC3\xA7"},
        // Not among the pairs: left as they are.
        {"A\xCC\x80", "A\xCC\x80"}, {"y\xCC\x81", "y\xCC\x81"}, {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(XflDocumentParser::_normalizeToNFC(c.decomposed), c.composed) << c.composed;

    XflDocumentParser parser;
    parser.setLibraryFiles(std::map<std::string, std::string>{{decomposed, symbolFile("symbolType='button'", "")}});
    EXPECT_EQ(parser.libraryFiles().count("LIBRARY/Caf\xC3\xA9 ni\xC3\xB1o.xml"), 1u);
    const std::string name = "Caf\xC3\xA9 ni\xC3\xB1o";
    ASSERT_TRUE(parser.parseString("<DOMDocument><symbols><Include href='" + name + ".xml'/></symbols>" +
                                   documentWithFrames(placing(name)).substr(std::string("<DOMDocument >").size())));
    ASSERT_EQ(parser.document().symbols.size(), 1u);
    EXPECT_EQ(parser.document().symbols.find(name)->type, XflSymbolType::button);

    // Two keys that compose alike: the later one wins.
    XflDocumentParser twice;
    twice.setLibraryFiles(LibraryFiles{{"e\xCC\x81", "first"}, {"\xC3\xA9", "second"}});
    EXPECT_EQ(twice.libraryFiles().at("\xC3\xA9"), "second");
}

TEST(XflDocumentParserTest, DeepNestingNeitherOverflowsNorPassesTheGroupLimit) {
    // The used-symbol scan walks any depth of markup.
    XflDocumentParser deepMarkup;
    ASSERT_TRUE(deepMarkup.parseString(
        "<DOMDocument>" + nested(200000, "<x>", "<DOMSymbolInstance libraryItemName='Deep'/>", "</x>") +
        "</DOMDocument>"));
    EXPECT_EQ(deepMarkup.usedSymbols(), (std::vector<std::string>{"Deep"}));

    // Motion documents and texts are copied out of any depth as well.
    XflDocumentParser deepContent;
    ASSERT_TRUE(deepContent.parseString(documentWithFrames(
        "<DOMFrame><motionObjectXML><AnimationCore>" +
        nested(100000, "<PropertyContainer>", "<Property id='Deep'><Keyframe/></Property>", "</PropertyContainer>") +
        "</AnimationCore></motionObjectXML><Actionscript><script>" + nested(100000, "<i>", "go();", "</i>") +
        "</script></Actionscript></DOMFrame>")));
    ASSERT_EQ(onlyFrame(deepContent).motionTween.properties.size(), 1u);
    EXPECT_EQ(onlyFrame(deepContent).motionTween.properties[0].id, "Deep");
    EXPECT_EQ(onlyFrame(deepContent).script, "go();");

    const std::string tooDeep = nested(300, "<DOMGroup><members>", "<DOMShape/>", "</members></DOMGroup>");
    XflDocumentParser inDocument;
    EXPECT_FALSE(inDocument.parseString(documentWithFrames("<DOMFrame><elements>" + tooDeep + "</elements></DOMFrame>")));
    EXPECT_NE(inDocument.errorMessage().find("DOMGroup nested deeper than 256"), std::string::npos);

    XflDocumentParser inSymbol;
    inSymbol.setLibraryFiles(
        LibraryFiles{{"LIBRARY/G.xml", symbolFile("symbolType='button'",
                                                  "<DOMFrame><elements>" + tooDeep + "</elements></DOMFrame>")}});
    ASSERT_TRUE(inSymbol.parseString("<DOMDocument><symbols><Include href='G.xml'/></symbols>" +
                                     documentWithFrames(placing("G")).substr(std::string("<DOMDocument >").size())));
    EXPECT_EQ(inSymbol.document().symbols.find("G")->type, XflSymbolType::button);
}

TEST(XflDocumentParserTest, NoEntityIsExpandedAndNothingOutsideIsRead) {
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY lol 'lol'>";
    laughs += "<!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>";
    for (int i = 2; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><DOMDocument><timelines><DOMTimeline name='&lol9;'/></timelines></DOMDocument>";
    XflDocumentParser bomb;
    ASSERT_TRUE(bomb.parseString(laughs)) << bomb.errorMessage();
    EXPECT_EQ(bomb.document().timelines.at(0).name, "&lol9;");

    XflDocumentParser external;
    const std::string xxe =
        "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]>"
        "<DOMDocument><timelines><DOMTimeline name='&xxe;'/></timelines></DOMDocument>";
    ASSERT_TRUE(external.parseString(xxe)) << external.errorMessage();
    EXPECT_EQ(external.document().timelines.at(0).name, "&xxe;");
    // Character references are still decoded.
    XflDocumentParser references;
    ASSERT_TRUE(references.parseString("<DOMDocument><timelines><DOMTimeline name='a&amp;b&#233;'/></timelines>"
                                       "</DOMDocument>"));
    EXPECT_EQ(references.document().timelines.at(0).name, "a&b\xC3\xA9");
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
