#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "svg_test_support.hpp"
#include "svg_to_kavo/svg_parser/svg_parser.hpp"

namespace kavo::svg_to_kavo {
namespace {

using test::LogCapture;
using test::svgDoc;

const SvgShape& shapeAt(const SvgGroup& group, std::size_t i) {
    EXPECT_LT(i, group.children.size());
    EXPECT_EQ(group.children[i]->kind(), SvgDrawableKind::shape);
    return static_cast<const SvgShape&>(*group.children[i]);
}

const SvgGroup& groupAt(const SvgGroup& group, std::size_t i) {
    EXPECT_LT(i, group.children.size());
    EXPECT_EQ(group.children[i]->kind(), SvgDrawableKind::group);
    return static_cast<const SvgGroup&>(*group.children[i]);
}

uint32_t fillColor(const SvgDrawable& d) {
    EXPECT_TRUE(d.style.fill && d.style.fill->color);
    return d.style.fill && d.style.fill->color ? *d.style.fill->color : 0;
}

TEST(SvgParserTest, BuildsGroupsShapesAndAttributesInDocumentOrder) {
    const auto root = parseSvg(svgDoc(
        "<g id='g' transform='translate(5 6)'><rect id='r' x='1' y='2' width='3' height='4'/>"
        "<circle cx='5' cy='5' r='2'/></g><path d='M0 0 L1 1'/><image href='x.png'/>",
        "width='20' height='10' viewBox='0 0 40 20'"));
    ASSERT_EQ(root->children.size(), 3u);
    const auto& g = groupAt(*root, 0);
    ASSERT_TRUE(g.transform);
    EXPECT_EQ((*g.transform)[12], 5);
    EXPECT_EQ((*g.transform)[13], 6);
    const auto& rect = shapeAt(g, 0);
    ASSERT_EQ(rect.attributes.size(), 5u);
    EXPECT_EQ(rect.attributes[0], (std::pair<std::string, std::string>("id", "r")));
    ASSERT_EQ(rect.path.commands.size(), 1u);
    EXPECT_EQ(rect.path.commands[0].kind, SvgPathCommandKind::rect);
    EXPECT_EQ(rect.path.commands[0].rect, (SvgRect{1, 2, 4, 6}));
    EXPECT_EQ(shapeAt(g, 1).path.commands[0].kind, SvgPathCommandKind::oval);
    EXPECT_EQ(shapeAt(g, 1).bounds, (SvgRect{3, 3, 7, 7}));
    EXPECT_EQ(root->children[2]->kind(), SvgDrawableKind::image);
    EXPECT_EQ(root->width, 20);
    EXPECT_EQ(root->height, 10);
    EXPECT_EQ(root->viewBox, (SvgRect{0, 0, 40, 20}));
}

TEST(SvgParserTest, BasicShapesRecordTheirCommands) {
    struct Case {
        std::string element;
        std::vector<SvgPathCommandKind> kinds;
    };
    using K = SvgPathCommandKind;
    const std::vector<Case> cases = {
        {"<rect width='10' height='5' rx='2'/>", {K::roundedRect}},
        {"<rect width='10' height='5' ry='20'/>", {K::roundedRect}},
        {"<ellipse cx='1' cy='1' rx='3'/>", {K::oval}},
        {"<line x1='0' y1='0' x2='5' y2='5'/>", {K::move, K::line}},
        {"<polyline points='0,0 5,0 5,5'/>", {K::move, K::line, K::line}},
        {"<polygon points='0,0 5,0 5,5 9'/>", {K::move, K::line, K::line, K::close}},
        // Not drawn by SVG: no shape at all.
        {"<rect width='0' height='5'/>", {}},
        {"<circle r='-1'/>", {}},
    };
    for (const auto& c : cases) {
        const auto root = parseSvg(svgDoc(c.element));
        if (c.kinds.empty()) {
            EXPECT_TRUE(root->children.empty()) << c.element;
            continue;
        }
        ASSERT_EQ(root->children.size(), 1u) << c.element;
        const auto& shape = shapeAt(*root, 0);
        std::vector<SvgPathCommandKind> kinds;
        for (const auto& cmd : shape.path.commands) kinds.push_back(cmd.kind);
        EXPECT_EQ(kinds, c.kinds) << c.element;
    }
    // Radii clamp to half the side; a missing one takes the other.
    const auto root = parseSvg(svgDoc("<rect width='10' height='5' ry='20'/>"));
    const auto& radii = shapeAt(*root, 0).path.commands[0].radii;
    EXPECT_EQ(radii[0], 5);
    EXPECT_EQ(radii[1], 2.5);
}

TEST(SvgParserTest, StylesCascadeFromAttributesSheetsAndStyleAttributes) {
    const auto root = parseSvg(svgDoc(
        "<style>/* c */ rect { fill: #010101 } .a { fill: #020202 } #x { fill: #030303 !important }"
        " rect.b, .c { fill: #040404 } g rect { fill: #ffffff } @media print { rect { fill: #eeeeee } }</style>"
        "<g fill='#0a0a0a' stroke='red' stroke-width='3'>"
        "<circle r='1'/>"                                   // inherited from the group
        "<rect width='1' height='1' fill='#111111'/>"       // sheet beats attribute
        "<rect class='a' width='1' height='1'/>"            // class beats type
        "<rect id='x' class='a' width='1' height='1'/>"     // id beats class
        "<rect class='a b' width='1' height='1'/>"          // type + class beats class
        "<rect id='x' width='1' height='1' style='fill:#050505'/>"  // style attribute last
        "<circle r='1' fill='inherit'/>"
        "<circle r='1' fill='currentColor' color='#060606'/>"
        "<circle r='1' fill='bogus'/>"                      // ignored value: inherited
        "</g>"));
    const auto& g = groupAt(*root, 0);
    const std::vector<uint32_t> expected = {0xFF0A0A0Au, 0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u,
                                            0xFF050505u, 0xFF0A0A0Au, 0xFF060606u, 0xFF0A0A0Au};
    ASSERT_EQ(g.children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(fillColor(*g.children[i]), expected[i]) << i;
    const auto& stroke = g.children[0]->style.stroke;
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->color, 0xFFFF0000u);
    EXPECT_EQ(stroke->strokeWidth, 3);
}

TEST(SvgParserTest, OpacityFoldsIntoAShapesPaintsAndStaysOnAGroup) {
    const auto root = parseSvg(svgDoc(
        "<g opacity='0.5' fill-opacity='0.5'><rect width='1' height='1' opacity='0.5' fill='#ff0000'"
        " stroke='#0000ff' stroke-opacity='0.5'/></g>"));
    const auto& g = groupAt(*root, 0);
    EXPECT_EQ(g.style.groupOpacity, 0.5);
    const auto& shape = shapeAt(g, 0);
    EXPECT_FALSE(shape.style.groupOpacity);
    EXPECT_EQ(shape.style.fill->color, 0x40FF0000u) << "fill-opacity x own opacity";
    EXPECT_EQ(shape.style.stroke->color, 0x400000FFu);
}

TEST(SvgParserTest, GradientsFollowHrefChainsInBothUnits) {
    const auto root = parseSvg(svgDoc(
        "<rect width='10' height='10' fill='url(#late)'/>"
        "<rect width='10' height='10' style='fill:url(&quot;#user&quot;)'/>"
        "<defs><linearGradient id='base'><stop offset='0' stop-color='red'/>"
        "<stop offset='50%' style='stop-color:#00ff00;stop-opacity:0.5'/><stop offset='0.2' stop-color='blue'/>"
        "</linearGradient>"
        "<linearGradient id='late' href='#base' x1='0.25' x2='75%'/>"
        "<radialGradient id='user' xlink:href='#base' gradientUnits='userSpaceOnUse' cx='20' cy='30' r='5'"
        " gradientTransform='scale(2)'/>"
        "<linearGradient id='loop1' href='#loop2'/><linearGradient id='loop2' href='#loop1'/></defs>"));
    ASSERT_EQ(root->children.size(), 2u);
    const auto* late = shapeAt(*root, 0).style.fill->gradient.get();
    ASSERT_NE(late, nullptr) << "a gradient defined after its use resolves";
    EXPECT_EQ(late->kind, SvgGradientKind::linear);
    EXPECT_EQ(late->units, SvgGradientUnits::objectBoundingBox);
    EXPECT_EQ(late->from, (SvgPoint{0.25, 0}));
    EXPECT_EQ(late->to, (SvgPoint{0.75, 0}));
    EXPECT_EQ(late->offsets, (std::vector<double>{0, 0.5, 0.5})) << "offsets never go back";
    EXPECT_EQ(late->colors, (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu}));
    const auto* user = shapeAt(*root, 1).style.fill->gradient.get();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->kind, SvgGradientKind::radial);
    EXPECT_EQ(user->units, SvgGradientUnits::userSpaceOnUse);
    EXPECT_EQ(user->centre, (SvgPoint{20, 30}));
    EXPECT_EQ(user->radius, 5);
    ASSERT_TRUE(user->transform);
    EXPECT_EQ((*user->transform)[0], 2);
    EXPECT_EQ(user->offsets.size(), 3u) << "stops come from the referenced gradient";
    EXPECT_NE(root->findGradient("url(#loop1)"), nullptr) << "an href cycle ends the chain";
    EXPECT_EQ(root->findGradient("url(#missing)"), nullptr);
}

TEST(SvgParserTest, GradientsWithOneOrNoStopPaintAColourOrNothing) {
    const auto root = parseSvg(svgDoc(
        "<linearGradient id='one'><stop stop-color='#123456'/></linearGradient><linearGradient id='none'/>"
        "<rect width='1' height='1' fill='url(#one)'/><rect width='1' height='1' fill='url(#none)'/>"
        "<rect width='1' height='1' fill='url(#nowhere) #abcdef'/><rect width='1' height='1' fill='url(#nowhere)'/>"));
    ASSERT_EQ(root->children.size(), 4u);
    EXPECT_EQ(shapeAt(*root, 0).style.fill->color, 0xFF123456u);
    EXPECT_FALSE(shapeAt(*root, 1).style.fill);
    EXPECT_EQ(shapeAt(*root, 2).style.fill->color, 0xFFABCDEFu) << "the fallback colour";
    EXPECT_FALSE(shapeAt(*root, 3).style.fill);
}

TEST(SvgParserTest, UseSymbolAndNestedSvgBecomeTransformedGroups) {
    const auto root = parseSvg(svgDoc(
        "<defs><rect id='r' width='2' height='2'/>"
        "<symbol id='s' viewBox='0 0 10 10'><circle cx='5' cy='5' r='5'/></symbol></defs>"
        "<use href='#r' x='3' y='4' fill='#00ff00'/>"
        "<use xlink:href='#s' width='20' height='20'/>"
        "<svg x='1' y='2' width='50' height='100' viewBox='0 0 10 10'><rect width='1' height='1'/></svg>"));
    ASSERT_EQ(root->children.size(), 3u);
    const auto& use = groupAt(*root, 0);
    EXPECT_EQ((*use.transform)[12], 3);
    EXPECT_EQ((*use.transform)[13], 4);
    EXPECT_EQ(fillColor(shapeAt(use, 0)), 0xFF00FF00u) << "the use's style flows into its copy";
    const auto& symbolUse = groupAt(*root, 1);
    const auto& symbol = groupAt(symbolUse, 0);
    EXPECT_EQ((*symbol.transform)[0], 2) << "view box 10 into 20";
    const auto& nested = groupAt(*root, 2);
    // Uniform scale 5 (meet), centred vertically: 1 + 0, 2 + (100 - 50) / 2.
    EXPECT_EQ((*nested.transform)[0], 5);
    EXPECT_EQ((*nested.transform)[5], 5);
    EXPECT_EQ((*nested.transform)[12], 1);
    EXPECT_EQ((*nested.transform)[13], 27);
}

TEST(SvgParserTest, ClipPathsAndMasksAreReferencedByText) {
    const auto root = parseSvg(svgDoc(
        "<style>.clipped { clip-path: url(#c) }</style>"
        "<clipPath id='c'><rect width='1' height='1'/></clipPath>"
        "<mask id='m'><rect width='5' height='5' fill='white'/></mask>"
        "<g clip-path='url(#c)' mask='url(#m)'><rect class='clipped' width='1' height='1'/></g>"));
    const auto& g = groupAt(*root, 0);
    ASSERT_EQ(g.clipPaths.size(), 1u);
    EXPECT_EQ(g.clipPaths[0].reference, "url(#c)");
    ASSERT_EQ(g.masks.size(), 1u);
    EXPECT_EQ(*g.masks[0]->attribute("id"), "m");
    EXPECT_EQ(g.masks[0]->children.size(), 1u);
    EXPECT_EQ(shapeAt(g, 0).style.clipPath, "url(#c)");
}

TEST(SvgParserTest, HiddenAndNonRenderingElementsAreLeftOut) {
    const auto root = parseSvg(svgDoc(
        "<rect width='1' height='1' display='none'/><g style='display:none'><rect width='1' height='1'/></g>"
        "<rect width='1' height='1' visibility='hidden'/><title>t</title><desc>d</desc><metadata/>"
        "<pattern id='p'><rect width='1' height='1'/></pattern><marker><rect width='1' height='1'/></marker>"));
    EXPECT_TRUE(root->children.empty());
}

TEST(SvgParserTest, TextBecomesAContainerWithRunsAndChunks) {
    const auto root = parseSvg(svgDoc(
        "<text x='5' y='6' font-family='Inter, sans' font-size='12' font-weight='bold'>Hi "
        "<tspan x='10' y='20' font-style='italic'>there</tspan></text>"));
    ASSERT_EQ(root->children.size(), 3u);
    ASSERT_EQ(root->children[0]->kind(), SvgDrawableKind::textContainer);
    const auto& text = static_cast<const SvgTextContainer&>(*root->children[0]);
    EXPECT_EQ(text.position, (SvgPoint{5, 6}));
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_EQ(text.runs[0].text, "Hi ");
    EXPECT_EQ(text.runs[1].position, (SvgPoint{10, 20}));
    EXPECT_EQ(text.styles[text.runs[0].styleIndex].text.fontWeight, 700);
    EXPECT_EQ(text.styles[text.runs[1].styleIndex].text.italic, true);
    EXPECT_EQ(text.styles[0].text.fontSize, 12);
    EXPECT_EQ(root->children[1]->kind(), SvgDrawableKind::textChunk);
}

TEST(SvgParserTest, MalformedDocumentsAreErrors) {
    EXPECT_THROW(parseSvg("<svg><g></svg>"), SvgParseError);
    EXPECT_THROW(parseSvg(""), SvgParseError);
    EXPECT_THROW(parseSvg("<html/>"), SvgParseError);
    EXPECT_NO_THROW(parseSvg("<svg:svg xmlns:svg='http://www.w3.org/2000/svg'/>"));
}

// ---- Outside input that must not blow up ----

TEST(SvgParserTest, DeclaredEntitiesAreNeverExpanded) {
    std::string doctype = "<!DOCTYPE svg [<!ENTITY lol 'lol'>";
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) doctype += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        doctype += "'>";
    }
    doctype += "<!ENTITY file SYSTEM 'file:///etc/passwd'>]>";
    const auto root = parseSvg(doctype + svgDoc("<text>&lol9;&file;&amp;&#65;</text>"));
    ASSERT_FALSE(root->children.empty());
    const auto& text = static_cast<const SvgTextContainer&>(*root->children[0]);
    ASSERT_EQ(text.runs.size(), 1u);
    EXPECT_EQ(text.runs[0].text, "&lol9;&file;&A") << "only the predefined five and character references";
}

TEST(SvgParserTest, OnlySameDocumentReferencesCount) {
    const auto root = parseSvg(svgDoc(
        "<rect id='r' width='1' height='1'/>"
        "<use href='/etc/passwd#r'/><use href='http://example.invalid/a.svg#r'/><use href='r'/>"
        "<rect width='1' height='1' fill='url(other.svg#g)'/>"
        "<style>@import url(/etc/passwd); @import 'http://example.invalid/a.css'; rect { stroke: #010203 }</style>"));
    ASSERT_EQ(root->children.size(), 2u) << "the rect and the unpainted rect; no use resolves";
    EXPECT_FALSE(shapeAt(*root, 1).style.fill);
    EXPECT_EQ(shapeAt(*root, 1).style.stroke->color, 0xFF010203u) << "the rule after the imports, nothing imported";
    EXPECT_EQ(sameDocumentId("url( '#a' )"), "a");
    EXPECT_EQ(sameDocumentId("file.svg#a"), std::nullopt);
}

TEST(SvgParserTest, UseCyclesAreRefusedWithAWarning) {
    struct Case {
        std::string name;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"self", "<use id='u' href='#u'/>"},
        {"ancestor", "<g id='a'><g><use href='#a'/></g></g>"},
        {"mutual", "<defs><g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g></defs><use href='#a'/>"},
        {"mask", "<mask id='m'><g mask='url(#m)'><rect width='1' height='1'/></g></mask>"
                 "<g mask='url(#m)'><rect width='1' height='1'/></g>"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const auto root = parseSvg(svgDoc(c.body));
        EXPECT_GE(log.count("SVG ", utilities::Level::WARNING), 1) << c.name;
        EXPECT_LT(root->drawableCount, 10u) << c.name;
    }
}

TEST(SvgParserTest, ExponentialUseFanOutStopsAtTheDrawableCap) {
    // Each level uses the one below ten times: 10^8 shapes if expanded.
    std::string body = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 8; ++level) {
        body += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i) body += "<use href='#l" + std::to_string(level - 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use href='#l8'/>";
    LogCapture log;
    SvgParseOptions options;
    options.maxDrawables = 5000;
    const auto root = parseSvg(svgDoc(body), options);
    EXPECT_EQ(root->drawableCount, 5000u);
    EXPECT_EQ(log.count("SVG expands to more than 5000 drawables", utilities::Level::WARNING), 1);
    EXPECT_EQ(SvgParseOptions().maxDrawables, 100000u);
}

TEST(SvgParserTest, NestingStopsAt256Levels) {
    std::string body;
    for (int i = 0; i < 400; ++i) body += "<g>";
    body += "<rect width='1' height='1'/>";
    for (int i = 0; i < 400; ++i) body += "</g>";
    LogCapture log;
    const auto root = parseSvg(svgDoc(body));
    int depth = 0;
    const SvgGroup* g = root.get();
    while (!g->children.empty()) {
        ASSERT_EQ(g->children[0]->kind(), SvgDrawableKind::group);
        g = static_cast<const SvgGroup*>(g->children[0].get());
        ++depth;
    }
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(log.count("SVG nests deeper than 256 levels", utilities::Level::WARNING), 1);
}

}  // namespace
}  // namespace kavo::svg_to_kavo
