#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kavo_core/component/node.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/linear_gradient.hpp"
#include "kavo_core/shapes/paint/radial_gradient.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"
#include "kavo_core/tests/document_test_support.hpp"
#include "svg_test_support.hpp"
#include "svg_to_kavo/svg_utils/svg_paints.hpp"
#include "svg_to_kavo/svg_utils/svg_paths.hpp"

namespace kavo::svg_to_kavo {
namespace {

using test::LogCapture;
using test::SvgDocument;
using test::svgDoc;

template <class T>
std::vector<T*> childrenOf(const model::ContainerComponent& parent) {
    std::vector<T*> out;
    for (auto* child : parent.children()) {
        if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
    }
    return out;
}

template <class T>
T& only(const model::ContainerComponent& parent) {
    auto list = childrenOf<T>(parent);
    EXPECT_EQ(list.size(), 1u);
    if (list.empty()) throw std::runtime_error("no such child");
    return *list.front();
}

class SvgAddChildTest : public ::testing::Test, public SvgDocument {};

// ---- Drawable tree ----

TEST_F(SvgAddChildTest, ShapeSitsAtTheCentreOfItsPathWithItsPathsRelativeToIt) {
    const auto nodes = convert(svgDoc("<path id='p' d='M10 10 L30 10 L30 20 Z' fill='#ff0000'/>"));
    ASSERT_EQ(nodes.size(), 1u);
    auto* shape = dynamic_cast<model::Shape*>(nodes[0].get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->name(), "p");
    EXPECT_EQ(shape->x(), 20);
    EXPECT_EQ(shape->y(), 15);
    EXPECT_EQ(shape->parent(), artboard.get());
    auto& path = only<model::PointsPath>(*shape);
    auto vertices = childrenOf<model::StraightVertex>(path);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0]->x(), -10);
    EXPECT_EQ(vertices[0]->y(), -5);
    auto& fill = only<model::Fill>(*shape);
    EXPECT_EQ(fill.fillRule(), 0);
    EXPECT_EQ(only<model::SolidColor>(fill).colorValue(), 0xFFFF0000);
    EXPECT_TRUE(file.isHolding(*shape));
    EXPECT_TRUE(file.isHolding(path));
}

TEST_F(SvgAddChildTest, GroupsPlaceAndOrderTheirChildren) {
    struct Case {
        std::string name;
        std::string body;
        double x, y;  // the group's position
    };
    const std::vector<Case> cases = {
        {"no convertible children", "<g><image href='#x'/></g>", 0, 0},
        // Running maximum starts at (0, 0): the centre lies between -30 and 0.
        {"all left of and above the origin", "<g><rect x='-30' y='-30' width='10' height='10'/></g>", -15, -15},
        {"children on the positive side", "<g><rect x='10' y='10' width='10' height='10'/></g>", 15, 15},
        {"a text counts as the all-zero box", "<g><rect x='10' y='10' width='10' height='10'/><text>t</text></g>", 10, 10},
    };
    for (const auto& c : cases) {
        SvgDocument doc;
        doc.textConverter = test::stubText;
        const auto nodes = doc.convert(svgDoc(c.body));
        ASSERT_EQ(nodes.size(), 1u) << c.name;
        EXPECT_EQ(nodes[0]->x(), c.x) << c.name;
        EXPECT_EQ(nodes[0]->y(), c.y) << c.name;
    }
    const auto nodes = convert(svgDoc("<g><rect id='a' width='1' height='1'/><rect id='b' width='1' height='1'/></g>"));
    const auto shapes = childrenOf<model::Shape>(*nodes[0]);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->name(), "b") << "the last SVG child comes first";
    EXPECT_EQ(shapes[1]->name(), "a");
    EXPECT_EQ(nodeBounds.at(nodes[0]->id()).toString(), "Bounds min:" + native::Vec2D(0, 0).toString() +
                                                             " max:" + native::Vec2D(1, 1).toString());
}

TEST_F(SvgAddChildTest, OwnTransformMovesTheShapeAndItsRecordedBounds) {
    const auto nodes = convert(svgDoc("<rect width='10' height='10' transform='translate(10 20)'/>"));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->x(), 15);
    EXPECT_EQ(nodes[0]->y(), 25);
    EXPECT_EQ(nodes[0]->rotation(), 0);
    EXPECT_EQ(nodes[0]->scaleX(), 1);
    const auto& b = nodeBounds.at(nodes[0]->id());
    EXPECT_EQ(b.min(), native::Vec2D(10, 20));
    EXPECT_EQ(b.max(), native::Vec2D(20, 30));
}

TEST_F(SvgAddChildTest, RotationAndScaleComeFromTheDecomposedTransform) {
    const auto nodes = convert(svgDoc("<rect x='-1' y='-1' width='2' height='2' transform='rotate(90) scale(2 3)'/>"));
    EXPECT_NEAR(nodes[0]->rotation(), M_PI / 2, 1e-6);
    EXPECT_NEAR(nodes[0]->scaleX(), 2, 1e-6);
    EXPECT_NEAR(nodes[0]->scaleY(), 3, 1e-6);
}

TEST_F(SvgAddChildTest, BlendModesTakeTheirPositionInTheModeList) {
    const auto nodes = convert(svgDoc("<rect width='1' height='1' style='mix-blend-mode:multiply'/>"
                                      "<rect width='1' height='1' mix-blend-mode='luminosity'/>"
                                      "<rect width='1' height='1' mix-blend-mode='normal'/>"));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(dynamic_cast<model::Shape&>(*nodes[0]).blendModeValue(), 24);
    EXPECT_EQ(dynamic_cast<model::Shape&>(*nodes[1]).blendModeValue(), 28);
    EXPECT_EQ(dynamic_cast<model::Shape&>(*nodes[2]).blendModeValue(), model::Shape().blendModeValue());
}

TEST_F(SvgAddChildTest, StrokesTakeWidthCapAndJoin) {
    const auto nodes = convert(svgDoc("<path d='M0 0 L10 0' fill='none' stroke='#00f' stroke-width='4'"
                                      " stroke-linecap='square' stroke-linejoin='bevel'/>"));
    auto& shape = dynamic_cast<model::Shape&>(*nodes[0]);
    EXPECT_TRUE(childrenOf<model::Fill>(shape).empty());
    auto& stroke = only<model::Stroke>(shape);
    EXPECT_EQ(stroke.thickness(), 4);
    EXPECT_EQ(stroke.cap(), 2);
    EXPECT_EQ(stroke.join(), 2);
    EXPECT_EQ(only<model::SolidColor>(stroke).colorValue(), 0xFF0000FF);
}

TEST_F(SvgAddChildTest, EvenOddFillRuleAndUnconvertedDrawables) {
    LogCapture log;
    const auto nodes = convert(svgDoc("<rect width='1' height='1' fill-rule='evenodd'/><text>t</text><image/>"));
    ASSERT_EQ(nodes.size(), 1u) << "text without a text conversion, the chunk and the image give nothing";
    EXPECT_EQ(only<model::Fill>(*nodes[0]).fillRule(), 1);
    EXPECT_EQ(log.count("no idea what to do with ", utilities::Level::FINE), 2) << "the text and the image";
}

TEST_F(SvgAddChildTest, TextContainersGoToTheTextConversion) {
    int calls = 0;
    textConverter = [&](const SvgTextContainer& container, model::KavoFile& f, model::Node& parent) {
        ++calls;
        EXPECT_EQ(container.position.x, 3);
        return test::stubText(container, f, parent);
    };
    const auto nodes = convert(svgDoc("<g><text x='3'>t</text></g>"));
    EXPECT_EQ(calls, 1);
    const auto texts = childrenOf<model::Node>(*nodes[0]);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(nodeBounds.at(texts[0]->id()).max(), native::Vec2D(0, 0));
}

TEST_F(SvgAddChildTest, ClipsAndMasksAreRecordedInTheCallersTables) {
    const auto nodes = convert(svgDoc(
        "<style>.c { clip-path: url(#c2) } .m { mask: url(#m) }</style>"
        "<clipPath id='c'/><clipPath id='c2'/><mask id='m'><rect width='1' height='1'/></mask><mask><rect/></mask>"
        "<g clip-path='url(#c)' mask='url(#m)'><rect width='1' height='1'/></g>"
        "<rect class='c' width='1' height='1'/>"   // named only by a class
        "<rect class='m' width='1' height='1'/>"
        "<rect width='1' height='1'/>"));
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(clipReferences.count("url(#c)"), 1u);
    EXPECT_EQ(clipReferences.at("url(#c)").artboard, artboard);
    ASSERT_EQ(maskReferences.count("url(#m)"), 1u);
    EXPECT_EQ(maskReferences.at("url(#m)").name, "m");
    EXPECT_EQ(clipApplications.count(nodes[0]->id()), 1u);
    EXPECT_EQ(clipApplications.count(nodes[1]->id()), 1u) << "a clip path set by a class";
    EXPECT_EQ(clipApplications.count(nodes[2]->id()), 1u) << "a mask set by a class";
    EXPECT_EQ(clipApplications.count(nodes[3]->id()), 0u);
}

// Errors of the parts called end the call; the caller's batch closes and
// the next edit is journaled and sent as usual.
TEST(SvgAddChildFailureTest, AnErrorHalfWayLeavesTheDocumentEditable) {
    struct Case {
        std::string name;
        std::string body;
        bool artboard;
        SvgTextConverter text;
    };
    const std::vector<Case> cases = {
        {"clip reference without an artboard", "<g clip-path='url(#c)'><rect width='1' height='1'/></g>", false, {}},
        {"text conversion throws", "<g><rect width='1' height='1'/><text>t</text></g>", true,
         [](const SvgTextContainer&, model::KavoFile&, model::Node&) -> std::shared_ptr<model::Node> {
             throw std::runtime_error("no font");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model::KavoFile file;
        std::shared_ptr<model::Node> parent = c.artboard ? file.addObject(std::make_shared<model::Artboard>())
                                                         : file.addObject(std::make_shared<model::Node>());
        ASSERT_TRUE(file.captureJournalEntry());
        const auto root = parseSvg(svgDoc(c.body));
        ClipReferences clips;
        MaskReferences masks;
        ClipApplications applications;
        NodeBounds bounds;
        EXPECT_ANY_THROW(file.batchSync([&] {
            addChild(*root, file, *parent, *root->children[0], clips, masks, applications, bounds, c.text);
        }));
        model::spine_test::expectEditsStillRecorded(file);
    }
}

TEST_F(SvgAddChildTest, AShapeWithoutAPointSitsAtTheOriginWithNoPath) {
    const auto nodes = convert(svgDoc("<path d='' fill='red'/><path d='L5 5' fill='red'/>"));
    ASSERT_EQ(nodes.size(), 2u);
    for (const auto& node : nodes) {
        EXPECT_EQ(node->x(), 0);
        EXPECT_EQ(node->y(), 0);
        EXPECT_TRUE(childrenOf<model::Path>(*node).empty());
        const auto& b = nodeBounds.at(node->id());
        EXPECT_EQ(b.min(), native::Vec2D(0, 0));
        EXPECT_EQ(b.max(), native::Vec2D(0, 0));
    }
}

TEST_F(SvgAddChildTest, GroupOpacityComesFromOpacityOnly) {
    struct Case {
        std::string group;
        double opacity;
    };
    const std::vector<Case> cases = {
        {"<g opacity='0.5' fill='#ff000080'>", 0.5},
        {"<g fill='#ff000080'>", 1},
        {"<g fill-opacity='0.25'>", 1},
        {"<g style='opacity:0.25'>", 0.25},
    };
    for (const auto& c : cases) {
        SvgDocument doc;
        const auto nodes = doc.convert(svgDoc(c.group + "<rect width='1' height='1'/></g>"));
        EXPECT_DOUBLE_EQ(nodes[0]->opacity(), c.opacity) << c.group;
    }
    // The fill's alpha reaches the child once, through its inherited paint.
    const auto nodes = convert(svgDoc("<g fill='#ff000080'><rect width='1' height='1'/></g>"));
    auto& shape = only<model::Shape>(*nodes[0]);
    EXPECT_EQ(only<model::SolidColor>(only<model::Fill>(shape)).colorValue(), 0x80FF0000);
    EXPECT_EQ(shape.opacity(), 1);
}

TEST_F(SvgAddChildTest, AddChildStopsAt256GroupLevels) {
    // A tree built by hand, deeper than any parsed one.
    auto rootGroup = std::make_unique<SvgRoot>();
    SvgGroup* g = rootGroup.get();
    for (int i = 0; i < 300; ++i) {
        g->children.push_back(std::make_unique<SvgGroup>());
        g = static_cast<SvgGroup*>(g->children.back().get());
    }
    root = std::move(rootGroup);
    LogCapture log;
    const auto nodes = convertParsed();
    ASSERT_EQ(nodes.size(), 1u);
    int depth = 1;
    const model::Node* node = nodes[0].get();
    while (true) {
        auto kids = childrenOf<model::Node>(*node);
        if (kids.empty()) break;
        node = kids[0];
        ++depth;
    }
    EXPECT_EQ(depth, kSvgMaxGroupDepth);
    EXPECT_EQ(log.count("SVG groups nest deeper than 256 levels", utilities::Level::WARNING), 1);
}

// ---- Paths ----

struct PathCase {
    std::string name;
    std::string d;
    std::vector<std::pair<bool, int>> paths;  // closed, vertex count
};

TEST_F(SvgAddChildTest, PathDataBecomesPointsPaths) {
    const std::vector<PathCase> cases = {
        {"closed triangle", "M0 0 L10 0 L10 10 Z", {{true, 3}}},
        {"repeated start merges", "M0 0 L10 0 L0 10 L0 0 Z", {{true, 3}}},
        {"two moves", "M0 0 L10 0 M20 20 L30 30 Z", {{false, 2}, {true, 2}}},
        {"only a move", "M5 5", {}},
        {"cubic with no move before it", "M0 0 C0 10 10 10 10 0", {{false, 2}}},
    };
    for (const auto& c : cases) {
        SvgDocument doc;
        const auto nodes = doc.convert(svgDoc("<path d='" + c.d + "'/>"));
        ASSERT_EQ(nodes.size(), 1u) << c.name;
        const auto paths = childrenOf<model::PointsPath>(*nodes[0]);
        ASSERT_EQ(paths.size(), c.paths.size()) << c.name;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i]->isClosed(), c.paths[i].first) << c.name << " path " << i;
            EXPECT_EQ(static_cast<int>(paths[i]->children().length()), c.paths[i].second) << c.name << " path " << i;
        }
    }
}

TEST_F(SvgAddChildTest, LineThenCubicTurnsTheLinesEndIntoACubicVertex) {
    const auto nodes = convert(svgDoc("<path d='M0 0 L10 0 C20 0 20 10 10 10'/>"));
    auto& path = only<model::PointsPath>(*nodes[0]);
    ASSERT_EQ(path.children().length(), 3u);
    auto* corner = dynamic_cast<model::CubicDetachedVertex*>(path.children()[1]);
    ASSERT_NE(corner, nullptr);
    const native::Vec2D origin(nodes[0]->x(), nodes[0]->y());
    EXPECT_NEAR(corner->outPoint().x, 20 - origin.x, 1e-4);
    EXPECT_NEAR(corner->outPoint().y, 0 - origin.y, 1e-4);
    EXPECT_NEAR(corner->inPoint().x, corner->x(), 1e-4) << "the in handle stays on the vertex";
    EXPECT_NEAR(corner->inPoint().y, corner->y(), 1e-4);
}

TEST_F(SvgAddChildTest, ClosedCurveKeepsOneCubicVertexWithBothHandles) {
    const auto nodes = convert(svgDoc("<path d='M0 0 C5 -5 10 -5 10 0 C10 5 5 10 0 0 Z'/>"));
    auto& path = only<model::PointsPath>(*nodes[0]);
    ASSERT_EQ(path.children().length(), 2u);
    auto* first = dynamic_cast<model::CubicDetachedVertex*>(path.children()[0]);
    ASSERT_NE(first, nullptr);
    const native::Vec2D o(nodes[0]->x(), nodes[0]->y());
    EXPECT_NEAR(first->outPoint().x, 5 - o.x, 1e-4);
    EXPECT_NEAR(first->inPoint().x, 5 - o.x, 1e-4);
    EXPECT_NEAR(first->inPoint().y, 10 - o.y, 1e-4);
}

TEST_F(SvgAddChildTest, BasicShapesBecomeParametricPaths) {
    LogCapture log;
    const auto nodes = convert(svgDoc("<circle cx='50' cy='40' r='5'/><rect x='0' y='0' width='20' height='10'"
                                      " rx='5' ry='3'/><rect width='4' height='4'/>"));
    ASSERT_EQ(nodes.size(), 3u);
    auto& ellipse = only<model::Ellipse>(*nodes[0]);
    EXPECT_EQ(ellipse.x(), 0);
    EXPECT_EQ(ellipse.y(), 0);
    EXPECT_EQ(ellipse.width(), 10);
    EXPECT_EQ(ellipse.height(), 10);
    auto& rounded = only<model::Rectangle>(*nodes[1]);
    EXPECT_TRUE(rounded.linkCornerRadius());
    EXPECT_EQ(rounded.cornerRadiusTL(), 5);
    EXPECT_EQ(log.count("funky radius setup", utilities::Level::WARNING), 1);
    EXPECT_EQ(only<model::Rectangle>(*nodes[2]).width(), 4);
}

TEST_F(SvgAddChildTest, AnOvalAmongOtherCommandsFails) {
    SvgRecordedPath path;
    path.commands.resize(2);
    path.commands[0].kind = SvgPathCommandKind::oval;
    file.batchSync([&] { EXPECT_THROW(getPaths(file, path, {0, 0}), std::runtime_error); });
}

// ---- Paints and gradients ----

TEST_F(SvgAddChildTest, GradientGeometryInBothUnitSystems) {
    struct Case {
        std::string name;
        std::string defs;
        std::string shape;
        native::Vec2D start, end;
    };
    const double b = std::sqrt(0.125) * 100;
    const std::vector<Case> cases = {
        {"linear box units", "<linearGradient id='g'><stop offset='0'/><stop offset='1'/></linearGradient>",
         "<rect x='10' y='10' width='20' height='10' fill='url(#g)'/>", {-10, -5}, {10, -5}},
        {"radial box units", "<radialGradient id='g'><stop offset='0'/><stop offset='1'/></radialGradient>",
         "<rect width='100' height='100' fill='url(#g)'/>", {0, 0}, {-b, -b}},
        {"radial user space",
         "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='50' cy='50' r='20'><stop offset='0'/>"
         "<stop offset='1'/></radialGradient>",
         "<rect x='40' y='40' width='20' height='20' fill='url(#g)'/>", {0, 0}, {-14.1421356, -14.1421356}},
        {"radial, scaled radius doubles",
         "<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='25' cy='25' r='20' gradientTransform='scale(2)'>"
         "<stop offset='0'/><stop offset='1'/></radialGradient>",
         "<rect x='40' y='40' width='20' height='20' fill='url(#g)'/>", {0, 0}, {-28.2842712, -28.2842712}},
    };
    for (const auto& c : cases) {
        SvgDocument doc;
        const auto nodes = doc.convert(svgDoc(c.defs + c.shape));
        auto& fill = only<model::Fill>(*nodes[0]);
        auto gradients = childrenOf<model::LinearGradient>(fill);
        ASSERT_EQ(gradients.size(), 1u) << c.name;
        const auto* g = gradients[0];
        EXPECT_NEAR(g->startX(), c.start.x, 1e-4) << c.name;
        EXPECT_NEAR(g->startY(), c.start.y, 1e-4) << c.name;
        EXPECT_NEAR(g->endX(), c.end.x, 1e-4) << c.name;
        EXPECT_NEAR(g->endY(), c.end.y, 1e-4) << c.name;
        EXPECT_EQ(c.name.rfind("radial", 0) == 0, dynamic_cast<const model::RadialGradient*>(g) != nullptr);
    }
}

TEST_F(SvgAddChildTest, StopsKeepTheirOrderAndAGradientsOpacityStaysInItsPaint) {
    const auto nodes = convert(svgDoc(
        "<linearGradient id='g'><stop offset='0' stop-color='#ff0000'/><stop offset='0.5' stop-color='#00ff00'/>"
        "<stop offset='1' stop-color='#0000ff' stop-opacity='0.5'/></linearGradient>"
        "<rect width='10' height='10' fill='url(#g)' fill-opacity='0.5' stroke='#000000' stroke-width='2'/>"));
    auto& shape = dynamic_cast<model::Shape&>(*nodes[0]);
    EXPECT_EQ(shape.opacity(), 1) << "the stroke keeps its full alpha";
    auto& gradient = only<model::LinearGradient>(only<model::Fill>(shape));
    const auto stops = childrenOf<model::GradientStop>(gradient);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0]->position(), 0);
    EXPECT_EQ(stops[1]->position(), 0.5);
    EXPECT_EQ(stops[2]->position(), 1);
    EXPECT_EQ(stops[0]->colorValue(), 0x80FF0000);
    EXPECT_EQ(stops[2]->colorValue(), 0x400000FF);
    EXPECT_EQ(only<model::SolidColor>(only<model::Stroke>(shape)).colorValue(), 0xFF000000);
}

TEST_F(SvgAddChildTest, AGradientInheritedFromAGroupIsConverted) {
    const auto nodes = convert(svgDoc(
        "<linearGradient id='g'><stop offset='0'/><stop offset='1' stop-color='#fff'/></linearGradient>"
        "<g fill='url(#g)'><rect width='10' height='10'/></g><rect width='5' height='5' style='fill:url(#g)'/>"));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(childrenOf<model::LinearGradient>(only<model::Fill>(only<model::Shape>(*nodes[0]))).size(), 1u);
    EXPECT_EQ(childrenOf<model::LinearGradient>(only<model::Fill>(*nodes[1])).size(), 1u);
}

TEST_F(SvgAddChildTest, SolidAlphaStaysInTheColour) {
    const auto nodes = convert(svgDoc("<rect width='1' height='1' fill='#ff000080'/>"));
    EXPECT_EQ(nodes[0]->opacity(), 1);
    EXPECT_EQ(only<model::SolidColor>(only<model::Fill>(*nodes[0])).colorValue(), 0x80FF0000);
}

TEST(SvgGradientMathTest, ScaleAndTransformHelpers) {
    EXPECT_EQ(scaleValue(std::nullopt, 3), 3);
    EXPECT_EQ(scaleValue(svgMatrix(2, 0, 0, 4, 0, 0), 1), 3);
    const auto p = applyTransformation({1, 1}, svgMatrix(1, 0, 0, 1, 0.5, 0.25), 10, 20);
    EXPECT_EQ(p, native::Vec2D(6, 6));
    EXPECT_EQ(applyTransformation({1, 2}, std::nullopt), native::Vec2D(1, 2));
}

}  // namespace
}  // namespace kavo::svg_to_kavo
