// Paths, vertices, parametric shapes and the composer, as document objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"
#include "document_test_support.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "runtime_test_support.hpp"
#include "kavo_core/component/solo.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/points_path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/star.hpp"
#include "kavo_core/shapes/straight_vertex.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {
namespace {

using native::Vec2D;

std::string shapeCoordinate(double v) {
    if (std::abs(v) < 5e-4) v = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string shapePointText(double x, double y) { return shapeCoordinate(x) + "," + shapeCoordinate(y); }

// A render path that keeps its commands as text: "M0,0 L10,0 C.. Z".
class TextRenderPath final : public native::RenderPath {
public:
    std::string text;
    int resets = 0;
    void moveTo(double x, double y) override { add("M" + shapePointText(x, y)); }
    void lineTo(double x, double y) override { add("L" + shapePointText(x, y)); }
    void cubicTo(double a, double b, double c, double d, double x, double y) override {
        add("C" + shapePointText(a, b) + " " + shapePointText(c, d) + " " + shapePointText(x, y));
    }
    void close() override { add("Z"); }
    void setFillType(native::PathFillType) override {}
    native::PathFillType fillType() const override { return native::PathFillType::nonZero; }
    void reset() override {
        text.clear();
        ++resets;
    }
    void addPath(native::RenderPath&, const native::Mat2D&) override {}
    native::AABB computeBounds(const native::Mat2D&) override { return {}; }
    bool hitTest(const Vec2D&, double, const native::Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override { return {}; }

private:
    void add(const std::string& command) { text += (text.empty() ? "" : " ") + command; }
};

class TextPathFactory final : public native::Factory {
public:
    int pathsMade = 0;
    std::unique_ptr<native::RenderPath> makePath(bool) override {
        ++pathsMade;
        return std::make_unique<TextRenderPath>();
    }
    std::unique_ptr<native::RenderPaint> makePaint() override { return nullptr; }
    std::unique_ptr<native::RenderImage> decodeImage(const std::vector<uint8_t>&) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeVertexBuffer(int) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeIndexBuffer(int) override { return nullptr; }
    bool isSupported() const override { return true; }
};

std::string renderedStream(Path& path) {
    auto* recorded = dynamic_cast<TextRenderPath*>(path.renderPath());
    return recorded != nullptr ? recorded->text : "<no render path>";
}

// Signed areas of each contour's polygon through the command end points
// (positive clockwise on screen).
class ContourAreaSink final : public native::PathInterface {
public:
    std::vector<double> areas;
    void moveTo(double x, double y) override {
        areas.push_back(0);
        start_ = last_ = {x, y};
    }
    void lineTo(double x, double y) override { edge({x, y}); }
    void cubicTo(double, double, double, double, double x, double y) override { edge({x, y}); }
    void close() override { edge(start_); }

private:
    void edge(const Vec2D& to) {
        areas.back() += (last_.x * to.y - to.x * last_.y) / 2;
        last_ = to;
    }
    Vec2D start_, last_;
};

class ShapeModelTest : public ::testing::Test {
protected:
    void SetUp() override { setPathRenderFactory(&factory); }
    void TearDown() override { setPathRenderFactory(nullptr); }

    std::shared_ptr<Shape> addShape(const std::string& name = "") {
        auto shape = std::make_shared<Shape>();
        shape->setName(name);
        shape->setParentId(doc.artboard->id());
        return doc.file.addObject(shape);
    }
    template <class T>
    std::shared_ptr<T> addChild(const Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    template <class T>
    std::shared_ptr<T> addVertex(const Component& path, double x, double y) {
        auto vertex = std::make_shared<T>();
        vertex->setX(x);
        vertex->setY(y);
        vertex->setParentId(path.id());
        return doc.file.addObject(vertex);
    }
    void settle() { doc.artboard->updateComponents(); }

    TextPathFactory factory;
    spine_test::DocumentFixture doc;
};

// ---- Golden command streams ----

enum class FirstVertexKind { straight, mirrored, detached, asymmetric };

struct VertexStreamCase {
    const char* name;
    FirstVertexKind first;
    double secondRadius;
    bool closed;
    const char* expected;
};

// A 100 x 100 square from (0, 0) clockwise: the first vertex of each kind
// (cubic ones with their out handle at (10, 0)), the second with a radius.
const VertexStreamCase vertexStreamCases[] = {
    {"StraightSharpOpen", FirstVertexKind::straight, 0, false, "M0,0 L100,0 L100,100 L0,100"},
    {"StraightSharpClosed", FirstVertexKind::straight, 0, true, "M0,0 L100,0 L100,100 L0,100 Z"},
    {"StraightRoundOpen", FirstVertexKind::straight, 10, false,
     "M0,0 L90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100"},
    {"StraightRoundClosed", FirstVertexKind::straight, 10, true,
     "M0,0 L90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100 Z"},
    {"StraightInvertedOpen", FirstVertexKind::straight, -10, false,
     "M0,0 L90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100"},
    {"StraightInvertedClosed", FirstVertexKind::straight, -10, true,
     "M0,0 L90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100 Z"},
    {"MirroredSharpOpen", FirstVertexKind::mirrored, 0, false, "M0,0 C10,0 100,0 100,0 L100,100 L0,100"},
    {"MirroredSharpClosed", FirstVertexKind::mirrored, 0, true,
     "M0,0 C10,0 100,0 100,0 L100,100 L0,100 C0,100 -10,0 0,0 Z"},
    {"MirroredRoundOpen", FirstVertexKind::mirrored, 10, false,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100"},
    {"MirroredRoundClosed", FirstVertexKind::mirrored, 10, true,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100 C0,100 -10,0 0,0 Z"},
    {"MirroredInvertedOpen", FirstVertexKind::mirrored, -10, false,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100"},
    {"MirroredInvertedClosed", FirstVertexKind::mirrored, -10, true,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100 C0,100 -10,0 0,0 Z"},
    {"DetachedSharpOpen", FirstVertexKind::detached, 0, false, "M0,0 C10,0 100,0 100,0 L100,100 L0,100"},
    {"DetachedSharpClosed", FirstVertexKind::detached, 0, true,
     "M0,0 C10,0 100,0 100,0 L100,100 L0,100 C0,100 0,10 0,0 Z"},
    {"DetachedRoundOpen", FirstVertexKind::detached, 10, false,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100"},
    {"DetachedRoundClosed", FirstVertexKind::detached, 10, true,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100 C0,100 0,10 0,0 Z"},
    {"DetachedInvertedOpen", FirstVertexKind::detached, -10, false,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100"},
    {"DetachedInvertedClosed", FirstVertexKind::detached, -10, true,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100 C0,100 0,10 0,0 Z"},
    {"AsymmetricSharpOpen", FirstVertexKind::asymmetric, 0, false, "M0,0 C10,0 100,0 100,0 L100,100 L0,100"},
    {"AsymmetricSharpClosed", FirstVertexKind::asymmetric, 0, true,
     "M0,0 C10,0 100,0 100,0 L100,100 L0,100 C0,100 -5,0 0,0 Z"},
    {"AsymmetricRoundOpen", FirstVertexKind::asymmetric, 10, false,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100"},
    {"AsymmetricRoundClosed", FirstVertexKind::asymmetric, 10, true,
     "M0,0 C10,0 90,0 90,0 C95.523,0 100,4.477 100,10 L100,100 L0,100 C0,100 -5,0 0,0 Z"},
    {"AsymmetricInvertedOpen", FirstVertexKind::asymmetric, -10, false,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100"},
    {"AsymmetricInvertedClosed", FirstVertexKind::asymmetric, -10, true,
     "M0,0 C10,0 90,0 90,0 C90,5.523 94.477,10 100,10 L100,100 L0,100 C0,100 -5,0 0,0 Z"},
};

class PathStreamTest : public ShapeModelTest, public ::testing::WithParamInterface<VertexStreamCase> {};

TEST_P(PathStreamTest, DocumentVerticesBuildTheGoldenStream) {
    const VertexStreamCase& c = GetParam();
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    path->setIsClosed(c.closed);
    switch (c.first) {
        case FirstVertexKind::straight:
            addVertex<StraightVertex>(*path, 0, 0);
            break;
        case FirstVertexKind::mirrored: {
            auto v = addVertex<CubicMirroredVertex>(*path, 0, 0);
            v->setRotation(0);
            v->setDistance(10);
            break;
        }
        case FirstVertexKind::detached: {
            auto v = addVertex<CubicDetachedVertex>(*path, 0, 0);
            v->setInRotation(std::numbers::pi / 2);
            v->setInDistance(10);
            v->setOutDistance(10);
            break;
        }
        case FirstVertexKind::asymmetric: {
            auto v = addVertex<CubicAsymmetricVertex>(*path, 0, 0);
            v->setInDistance(5);
            v->setOutDistance(10);
            break;
        }
    }
    addVertex<StraightVertex>(*path, 100, 0)->setRadius(c.secondRadius);
    addVertex<StraightVertex>(*path, 100, 100);
    addVertex<StraightVertex>(*path, 0, 100);
    settle();
    EXPECT_EQ(renderedStream(*path), c.expected);
    // The composer reads the same commands the render path got.
    TextRenderPath replay;
    path->commands().addTo(replay, native::Mat2D::identity());
    EXPECT_EQ(replay.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathStreamTest, ::testing::ValuesIn(vertexStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Building lazily, once, into one reused render path ----

TEST_F(ShapeModelTest, PathRebuildsOnlyAfterItsVerticesChange) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    addVertex<StraightVertex>(*path, 0, 0);
    auto corner = addVertex<StraightVertex>(*path, 10, 0);
    settle();
    auto* recorded = dynamic_cast<TextRenderPath*>(path->renderPath());
    ASSERT_NE(recorded, nullptr);
    const int resets = recorded->resets;
    EXPECT_EQ(recorded->text, "M0,0 L10,0");
    path->renderPath();
    EXPECT_EQ(recorded->resets, resets);

    // A radius dirties the path, not the vertex.
    corner->setDirtDirectly(0);
    corner->setRadius(2);
    EXPECT_FALSE(path->isPathValid());
    EXPECT_EQ(corner->dirt(), 0);
    EXPECT_NE(path->dirt() & ComponentDirt::path, 0);
    settle();
    EXPECT_EQ(path->renderPath(), recorded);
    EXPECT_EQ(recorded->resets, resets + 1);
    EXPECT_EQ(factory.pathsMade, 1);
}

TEST_F(ShapeModelTest, FewerThanTwoVerticesBuildAnEmptyOutline) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    addVertex<StraightVertex>(*path, 5, 5);
    settle();
    EXPECT_EQ(renderedStream(*path), "");
    EXPECT_TRUE(path->isPathValid());
    EXPECT_TRUE(path->commands().empty());
}

// ---- Vertex order ----

TEST_F(ShapeModelTest, ReorderingEditsKeepTheFirstVertexOrRotateTheOutline) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    auto a = addVertex<StraightVertex>(*path, 0, 0);
    auto b = addVertex<CubicMirroredVertex>(*path, 10, 0);
    auto c = addVertex<StraightVertex>(*path, 10, 10);
    auto d = addVertex<StraightVertex>(*path, 0, 10);
    b->setRotation(0.5);
    settle();
    ASSERT_EQ(path->vertexList(), (std::vector<PathVertex*>{a.get(), b.get(), c.get(), d.get()}));

    path->reversePoints();
    EXPECT_EQ(path->vertexList(), (std::vector<PathVertex*>{a.get(), d.get(), c.get(), b.get()}));
    EXPECT_NEAR(b->rotation(), 0.5 + std::numbers::pi, 1e-12);
    EXPECT_EQ(b->timelineName(), "Vertex 4");

    path->makeFirst(*c);
    EXPECT_EQ(path->vertexList(), (std::vector<PathVertex*>{c.get(), b.get(), a.get(), d.get()}));
    StraightVertex stranger;
    path->makeFirst(stranger);
    EXPECT_EQ(path->vertexList().front(), c.get());
    EXPECT_EQ(stranger.timelineName(), "Orphaned Vertex???");
}

TEST_F(ShapeModelTest, AVertexMovedAwayAndBackIsListedOnce) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    auto other = addChild<PointsPath>(*shape);
    auto a = addVertex<StraightVertex>(*path, 0, 0);
    settle();
    doc.file.batchSync([&] { a->setParent(other.get()); });
    doc.file.batchSync([&] { a->setParent(path.get()); });
    settle();
    EXPECT_EQ(path->vertexList().size(), 1u);
    EXPECT_TRUE(other->vertexList().empty());
}

// ---- Display vertices ----

TEST_F(ShapeModelTest, RoundedCornersShowAsTwoDisplayVerticesInChildOrder) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    path->setIsClosed(true);
    auto a = addVertex<StraightVertex>(*path, 0, 0);
    auto b = addVertex<StraightVertex>(*path, 20, 0);
    auto c = addVertex<StraightVertex>(*path, 20, 20);
    for (const auto& v : {a, b, c}) v->setRadius(5);
    settle();
    const auto& shown = path->displayVertices();
    ASSERT_EQ(shown.size(), 6u);
    const std::vector<fractional::FractionalIndex> after = {b->childOrder(), c->childOrder(),
                                                            fractional::FractionalIndex::max()};
    const StraightVertex* sources[] = {a.get(), b.get(), c.get()};
    for (size_t i = 0; i < 3; ++i) {
        const PathVertex& first = *shown[2 * i];
        const PathVertex& second = *shown[2 * i + 1];
        EXPECT_EQ(first.coreType(), 36);
        EXPECT_TRUE(first.isCornerVertex());
        EXPECT_EQ(first.sourceVertex(), sources[i]);
        EXPECT_EQ(&second.coreVertex(), sources[i]);
        EXPECT_EQ(first.childOrder().compareTo(sources[i]->childOrder()), 0);
        EXPECT_LT(sources[i]->childOrder(), second.childOrder());
        EXPECT_LT(second.childOrder(), after[i]);
    }
    // The corner at b runs from 5 before it to 5 below it.
    EXPECT_EQ(shapePointText(shown[2]->x(), shown[2]->y()), "15,0");
    EXPECT_EQ(shapePointText(shown[3]->x(), shown[3]->y()), "20,5");
    // Moving a display vertex keeps its stored points.
    auto* display = dynamic_cast<CubicVertex*>(shown[2].get());
    ASSERT_NE(display, nullptr);
    const Vec2D in = display->inPoint();
    display->setX(100);
    EXPECT_EQ(display->inPoint(), in);

    // Cached until the next rebuild; an open path leaves its ends alone.
    EXPECT_EQ(&path->displayVertices(), &shown);
    path->setIsClosed(false);
    settle();
    const auto& open = path->displayVertices();
    ASSERT_EQ(open.size(), 4u);
    EXPECT_EQ(open.front().get(), a.get());
    EXPECT_EQ(open.back().get(), c.get());
}

// ---- Winding ----

struct OutlineWindingCase {
    const char* name;
    std::vector<VertexPoints> vertices;
    bool closed;
    int expected;
};

class OutlineWindingTest : public ::testing::TestWithParam<OutlineWindingCase> {};

TEST_P(OutlineWindingTest, MeasuresTheOutline) {
    EXPECT_EQ(measureWinding(GetParam().vertices, GetParam().closed), GetParam().expected);
}

const OutlineWindingCase outlineWindingCases[] = {
    {"ClockwiseSquare", {VertexPoints::straight(0, 0), VertexPoints::straight(10, 0), VertexPoints::straight(10, 10),
                         VertexPoints::straight(0, 10)}, true, 1},
    {"CounterClockwiseSquare", {VertexPoints::straight(0, 0), VertexPoints::straight(0, 10),
                                VertexPoints::straight(10, 10), VertexPoints::straight(10, 0)}, true, -1},
    {"Collinear", {VertexPoints::straight(0, 0), VertexPoints::straight(5, 0), VertexPoints::straight(10, 0)}, true, 0},
    {"OneVertex", {VertexPoints::straight(3, 3)}, true, 0},
    // The chord back to the first vertex is implied by the area, open or not.
    {"OpenClockwise", {VertexPoints::straight(0, 0), VertexPoints::straight(10, 0), VertexPoints::straight(10, 10)},
     false, 1},
    // Two cubic vertices bulging out make a clockwise lens.
    {"CubicLens", {VertexPoints::curve({0, 0}, {0, 5}, {0, -5}), VertexPoints::curve({10, 0}, {10, -5}, {10, 5})},
     true, 1},
    {"Hairline", {VertexPoints::straight(0, 0), VertexPoints::straight(1000, 0), VertexPoints::straight(0, 0.001)},
     true, 0},
};

INSTANTIATE_TEST_SUITE_P(Outlines, OutlineWindingTest, ::testing::ValuesIn(outlineWindingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeModelTest, DesignWindingFollowsTheOutlineIntoThePathFlags) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    path->setIsClosed(true);
    addVertex<StraightVertex>(*path, 0, 0);
    addVertex<StraightVertex>(*path, 0, 10);
    addVertex<StraightVertex>(*path, 10, 10);
    settle();
    EXPECT_FALSE(path->isClockwise());
    EXPECT_EQ(path->winding(), -1);
    EXPECT_EQ(path->pathFlags(), PathFlags::counterClockwise);
}

// ---- Path flags, names and writers ----

std::vector<uint8_t> pathRuntimeBytes(const ModelObject& object, const core::ExportScope& scope) {
    native::BinaryWriter writer(64);
    core::PropertyToField fields;
    struct SameIds final : core::RuntimeIdConverter {
        int64_t from(const core::Id&, core::PropertyKey) override { return 0; }
        int64_t fromString(const std::string&) override { return 0; }
        int64_t fromLibraryString(const std::string&) override { return 0; }
        void add(const core::Id&, int64_t, core::PropertyKey) override {}
    } ids;
    object.writeRuntimeProperties(writer, fields, ids, scope);
    return writer.toBytes();
}

// The uint values of a key in a runtime record, in the order written.
std::vector<int64_t> uintsWritten(const std::vector<uint8_t>& bytes, int wanted) {
    native::BinaryReader reader(bytes);
    std::vector<int64_t> found;
    while (!reader.isEOF()) {
        const auto key = static_cast<int>(reader.readVarUint());
        if (key == wanted) {
            found.push_back(static_cast<int64_t>(reader.readVarUint()));
        } else {
            runtime_test::skipValue(reader, findPropertyDefinition(key)->field);
        }
    }
    return found;
}

// The value of key 128 in a runtime record, or -1 when it is not written.
int64_t pathFlagsWritten(const std::vector<uint8_t>& bytes) {
    const auto found = uintsWritten(bytes, 128);
    return found.empty() ? -1 : found.back();
}

// Every level of the generated chain answers true while exporting
// everything; the flag word must still go out once, from the path's writer.
TEST(PathWritersTest, FlagWordsAreWrittenOnceWhileExportingEverything) {
    const core::ExportScope all({.exportAll = true});
    std::vector<std::shared_ptr<Path>> kinds = {std::make_shared<Rectangle>(), std::make_shared<Ellipse>(),
                                                std::make_shared<Triangle>(),  std::make_shared<Polygon>(),
                                                std::make_shared<Star>(),      std::make_shared<PointsPath>()};
    for (const auto& path : kinds) {
        EXPECT_EQ(uintsWritten(pathRuntimeBytes(*path, all), 128).size(), 1u) << path->toString();
    }
}

TEST_F(ShapeModelTest, PathFlagsStoreOwnHiddennessAndWriteInheritedHiddenness) {
    auto group = addChild<Node>(*doc.artboard);
    auto shape = std::make_shared<Shape>();
    shape->setParentId(group->id());
    doc.file.addObject(shape);
    auto path = addChild<Rectangle>(*shape);
    settle();
    const core::ExportScope plain;
    const core::ExportScope all({.exportAll = true});
    EXPECT_FALSE(path->exports(128, all));
    EXPECT_EQ(pathFlagsWritten(pathRuntimeBytes(*path, plain)), -1);
    EXPECT_EQ(pathFlagsWritten(pathRuntimeBytes(*path, all)), 0);

    group->setFlag(ComponentFlags::editorHidden);
    EXPECT_EQ(path->pathFlags(), 0);
    EXPECT_EQ(pathFlagsWritten(pathRuntimeBytes(*path, plain)), PathFlags::hidden);
    core::CoopFileObject record;
    path->writeBackup(record, all);
    EXPECT_FALSE(record.properties.contains(128));

    path->setFlag(ComponentFlags::visibilityOverride);
    EXPECT_EQ(pathFlagsWritten(pathRuntimeBytes(*path, plain)), -1);
    path->setFlag(ComponentFlags::editorHidden);
    EXPECT_EQ(path->pathFlags(), PathFlags::hidden);
    core::CoopFileObject hiddenRecord;
    path->writeBackup(hiddenRecord, plain);
    EXPECT_TRUE(hiddenRecord.properties.contains(128));
}

TEST_F(ShapeModelTest, PathNamesFollowTheirShape) {
    auto shape = addShape("Body");
    auto path = addChild<Ellipse>(*shape);
    settle();
    EXPECT_EQ(path->shape(), shape.get());
    EXPECT_EQ(path->defaultName(), "Body Path");
    shape->setName("");
    EXPECT_EQ(path->defaultName(), "Shape Path");
    Ellipse loose;
    EXPECT_EQ(loose.defaultName(), "Path");
    EXPECT_FALSE(loose.isValidParent(*doc.artboard));
    EXPECT_TRUE(loose.isValidParent(*shape));
}

// ---- Cubic vertices ----

TEST(CubicVertexTest, HandleSettersStoreRotationsAndDistances) {
    auto mirrored = std::make_shared<CubicMirroredVertex>();
    mirrored->setValidated(true);
    mirrored->setOutPoint({3, 4});
    EXPECT_DOUBLE_EQ(mirrored->distance(), 5);
    EXPECT_NEAR(mirrored->rotation(), std::atan2(4, 3), 1e-12);
    EXPECT_NEAR(mirrored->inPoint().x, -3, 1e-12);
    EXPECT_NEAR(mirrored->inPoint().y, -4, 1e-12);
    mirrored->setTranslation({10, 10});
    mirrored->setInPoint({7, 6});
    EXPECT_NEAR(mirrored->outPoint().x, 13, 1e-12);
    EXPECT_NEAR(mirrored->outPoint().y, 14, 1e-12);

    auto asymmetric = std::make_shared<CubicAsymmetricVertex>();
    asymmetric->setValidated(true);
    asymmetric->setOutDistance(3);
    asymmetric->setInPoint({-2, 0});
    EXPECT_DOUBLE_EQ(asymmetric->inDistance(), 2);
    EXPECT_NEAR(asymmetric->rotation(), 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(asymmetric->outPoint().x, 3, 1e-12);

    auto turning = std::make_shared<CubicDetachedVertex>();
    turning->setValidated(true);
    turning->setOutRotation(3.0);
    turning->continuousRotation = true;
    turning->setOutPoint({std::cos(-3.0), std::sin(-3.0)});
    EXPECT_NEAR(turning->outRotation(), -3.0 + 2 * std::numbers::pi, 1e-9);
}

TEST(CubicVertexTest, ChangesDropOnlyTheHandlesTheyMove) {
    auto vertex = CubicDetachedVertex::fromValues(0, 0, {-4, 0}, {0, 6});
    EXPECT_NEAR(vertex->inPoint().x, -4, 1e-12);
    EXPECT_NEAR(vertex->outPoint().y, 6, 1e-12);
    vertex->setInDistance(8);
    EXPECT_NEAR(vertex->inPoint().x, -8, 1e-12);
    EXPECT_NEAR(vertex->outPoint().y, 6, 1e-12);
    // Moving the vertex carries both handles.
    vertex->setX(1);
    EXPECT_NEAR(vertex->inPoint().x, -7, 1e-12);
    EXPECT_NEAR(vertex->outPoint().x, 1, 1e-12);
}

TEST(CubicVertexTest, DetachedHandlesAreWrittenOnlyWithALength) {
    const core::ExportScope all({.exportAll = true});
    struct Case {
        double distance;
        bool written;
    };
    for (const Case& c : {Case{0.0005, false}, Case{0.002, true}, Case{-0.002, true},
                          Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
        CubicDetachedVertex vertex;
        vertex.inDistanceCore(c.distance);
        EXPECT_EQ(vertex.exports(84, all), c.written) << c.distance;
        EXPECT_EQ(vertex.exports(85, all), c.written) << c.distance;
        EXPECT_FALSE(vertex.exports(86, all));
        core::CoopFileObject record;
        vertex.writeBackup(record, all);
        EXPECT_EQ(record.properties.contains(84), c.written) << c.distance;
    }
}

// ---- Parametric shapes ----

TEST_F(ShapeModelTest, RectangleCornersFollowOriginAndLinkedRadii) {
    auto shape = addShape();
    auto rect = addChild<Rectangle>(*shape);
    rect->setWidth(100);
    rect->setHeight(50);
    settle();
    EXPECT_EQ(renderedStream(*rect), "M-50,-25 L50,-25 L50,25 L-50,25 Z");
    rect->setOriginX(0);
    rect->setOriginY(0);
    EXPECT_EQ(renderedStream(*rect), "M0,0 L100,0 L100,50 L0,50 Z");

    rect->setCornerRadiusTL(10);
    rect->setCornerRadiusBR(30);
    rect->setLinkCornerRadius(true);
    const std::string linked = renderedStream(*rect);
    EXPECT_NE(linked.find("C100,45.523 95.523,50 90,50"), std::string::npos) << linked;
    EXPECT_FALSE(rect->exports(163, core::ExportScope()));
    rect->setLinkCornerRadius(false);
    const std::string unlinked = renderedStream(*rect);
    EXPECT_NE(unlinked.find("L100,25"), std::string::npos) << unlinked;
    EXPECT_TRUE(rect->exports(163, core::ExportScope()));
}

TEST_F(ShapeModelTest, LayoutSizeOverridesTheDrawnBoxButNotTheMeasure) {
    auto shape = addShape();
    auto rect = addChild<Rectangle>(*shape);
    rect->setWidth(100);
    rect->setHeight(50);
    settle();
    rect->controlSize(200, 100);
    EXPECT_EQ(renderedStream(*rect), "M-100,-50 L100,-50 L100,50 L-100,50 Z");
    double w = 0, h = 0;
    rect->measure(std::numeric_limits<double>::infinity(), 20, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 20);
    rect->resetLayoutSizeOverride();
    EXPECT_FALSE(rect->isPathValid());
    EXPECT_EQ(renderedStream(*rect), "M-50,-25 L50,-25 L50,25 L-50,25 Z");
}

TEST_F(ShapeModelTest, PolygonAndStarKeepTheirStoredCountButGenerateABoundedOutline) {
    auto shape = addShape();
    auto polygon = addChild<Polygon>(*shape);
    auto star = addChild<Star>(*shape);
    polygon->setWidth(10);
    polygon->setHeight(10);
    star->setWidth(10);
    star->setHeight(10);
    settle();
    polygon->setPoints(4);
    EXPECT_EQ(renderedStream(*polygon), "M0,-5 L5,0 L0,5 L-5,0 Z");

    constexpr int64_t huge = 4294967295;
    polygon->setPoints(huge);
    star->setPoints(huge);
    EXPECT_EQ(polygon->points(), huge);
    EXPECT_EQ(star->points(), huge);
    auto count = [](const std::string& stream) { return std::count(stream.begin(), stream.end(), 'L'); };
    EXPECT_EQ(count(renderedStream(*polygon)), maxGeneratedPoints - 1);
    EXPECT_EQ(count(renderedStream(*star)), 2 * maxGeneratedPoints - 1);
    polygon->setPoints(0);
    EXPECT_EQ(renderedStream(*polygon), "");
}

// ---- Composer ----

class StubPaintLink final : public ShapePaintLink {
public:
    explicit StubPaintLink(ComposedPathKind kind) : kind_(kind) {}
    bool isVisible() const override { return true; }
    ComposedPathKind wantedPath() const override { return kind_; }
    void draw(native::Renderer&, native::RenderPath&) override {}

private:
    ComposedPathKind kind_;
};

struct ComposerMirrorCase {
    const char* name;
    double scaleX;
    double scaleY;
};

class ComposerHoleTest : public ShapeModelTest, public ::testing::WithParamInterface<ComposerMirrorCase> {};

TEST_P(ComposerHoleTest, OuterContoursArePositiveAndHolesNegative) {
    auto shape = addShape();
    shape->setScaleX(GetParam().scaleX);
    shape->setScaleY(GetParam().scaleY);
    auto outer = addChild<Rectangle>(*shape);
    outer->setWidth(100);
    outer->setHeight(100);
    auto hole = addChild<Rectangle>(*shape);
    hole->setWidth(20);
    hole->setHeight(20);
    hole->setIsHole(true);
    // A counter-clockwise drawn hole and a mirrored outer path.
    auto drawn = addChild<PointsPath>(*shape);
    drawn->setIsClosed(true);
    drawn->setIsHole(true);
    drawn->setX(30);
    addVertex<StraightVertex>(*drawn, 0, 0);
    addVertex<StraightVertex>(*drawn, 0, 10);
    addVertex<StraightVertex>(*drawn, 10, 10);
    auto flipped = addChild<Ellipse>(*shape);
    flipped->setScaleX(-1);
    flipped->setWidth(10);
    flipped->setHeight(10);
    auto fill = std::make_shared<StubPaintLink>(ComposedPathKind::localClockwise);
    shape->addPaint(fill);
    settle();

    ContourAreaSink areas;
    shape->composer().localClockwise().addTo(areas, native::Mat2D::identity());
    ASSERT_EQ(areas.areas.size(), 4u);
    EXPECT_GT(areas.areas[0], 0);
    EXPECT_LT(areas.areas[1], 0);
    EXPECT_LT(areas.areas[2], 0);
    EXPECT_GT(areas.areas[3], 0);
    auto* recorded = dynamic_cast<TextRenderPath*>(shape->composer().renderPath(ComposedPathKind::localClockwise));
    ASSERT_NE(recorded, nullptr);
    EXPECT_FALSE(recorded->text.empty());
}

const ComposerMirrorCase composerMirrorCases[] = {
    {"Plain", 1, 1}, {"MirroredX", -1, 1}, {"MirroredY", 1, -1}, {"Turned", -1, -1}};

INSTANTIATE_TEST_SUITE_P(Mirrors, ComposerHoleTest, ::testing::ValuesIn(composerMirrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeModelTest, ComposerLeavesHiddenPathsOutAndStaysEmptyWithoutAnInverse) {
    auto shape = addShape();
    auto shown = addChild<Rectangle>(*shape);
    shown->setWidth(10);
    shown->setHeight(10);
    auto hidden = addChild<Rectangle>(*shape);
    hidden->setWidth(10);
    hidden->setHeight(10);
    hidden->setFlag(ComponentFlags::editorHidden);
    auto world = std::make_shared<StubPaintLink>(ComposedPathKind::world);
    auto local = std::make_shared<StubPaintLink>(ComposedPathKind::local);
    shape->addPaint(world);
    shape->addPaint(local);
    settle();
    ContourAreaSink localAreas;
    shape->composer().local().addTo(localAreas, native::Mat2D::identity());
    EXPECT_EQ(localAreas.areas.size(), 1u);

    shape->setScaleY(0);
    settle();
    EXPECT_TRUE(shape->composer().local().empty());
    ContourAreaSink worldAreas;
    shape->composer().world().addTo(worldAreas, native::Mat2D::identity());
    EXPECT_EQ(worldAreas.areas.size(), 1u);
}

TEST_F(ShapeModelTest, PathsCollapsedByAnAncestorLeaveTheComposedOutline) {
    // A path's collapsed state changes when a group above it collapses or a
    // solo above it picks another child; the shape must recompose either way.
    struct Case {
        const char* name;
        bool useSolo;
    };
    for (const Case& c : {Case{"group collapses", false}, Case{"solo picks another child", true}}) {
        SCOPED_TRACE(c.name);
        auto shape = addShape();
        std::shared_ptr<Node> holder;
        if (c.useSolo) {
            holder = addChild<Solo>(*shape);
        } else {
            holder = addChild<Node>(*shape);
        }
        auto inside = addChild<Rectangle>(*holder);
        auto other = c.useSolo ? std::static_pointer_cast<Node>(addChild<Node>(*holder)) : nullptr;
        auto outside = addChild<Rectangle>(*shape);
        for (auto* rect : {inside.get(), outside.get()}) {
            rect->setWidth(10);
            rect->setHeight(10);
        }
        shape->addPaint(std::make_shared<StubPaintLink>(ComposedPathKind::local));
        settle();
        ContourAreaSink before;
        shape->composer().local().addTo(before, native::Mat2D::identity());
        ASSERT_EQ(before.areas.size(), 2u);

        if (c.useSolo) {
            std::static_pointer_cast<Solo>(holder)->setActiveComponent(other.get());
        } else {
            holder->propagateCollapse(true);
        }
        ASSERT_TRUE(inside->isCollapsed());
        EXPECT_TRUE(shape->composer().isDirty());
        settle();
        ContourAreaSink after;
        shape->composer().local().addTo(after, native::Mat2D::identity());
        EXPECT_EQ(after.areas.size(), 1u);
    }
}

TEST_F(ShapeModelTest, PrimaryHitTestsNeedTheBoundsAndTheOutline) {
    auto shape = addShape();
    shape->setX(200);
    auto triangle = addChild<Triangle>(*shape);
    triangle->setWidth(100);
    triangle->setHeight(100);
    settle();
    const native::AABB box = shape->worldBounds();
    EXPECT_EQ(shapePointText(box.minX(), box.minY()), "150,-50");
    EXPECT_EQ(shapePointText(box.maxX(), box.maxY()), "250,50");
    struct Probe {
        Vec2D point;
        bool hits;
    };
    const Probe probes[] = {
        {{200, 20}, true},                                         // inside
        {{155, -45}, false},                                       // in the box, outside the outline
        {{300, 0}, false},                                         // outside the box
        {{std::numeric_limits<double>::quiet_NaN(), 0}, false},    // no position
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(shape->hitTestPoint(p.point, false, true), p.hits) << p.point.x << "," << p.point.y;
    }
    // A secondary test only asks the drawables above.
    EXPECT_TRUE(shape->hitTestPoint({155, -45}, false, false));
    shape->setFlag(ComponentFlags::editorHidden);
    EXPECT_FALSE(shape->hitTestPoint({200, 20}, false, true));
}

TEST_F(ShapeModelTest, AShapeWithoutAnOutlineIsBoundedByItsPosition) {
    auto shape = addShape();
    shape->setX(7);
    shape->setY(9);
    settle();
    const native::AABB box = shape->worldBounds();
    EXPECT_EQ(shapePointText(box.minX(), box.minY()), "7,9");
    EXPECT_EQ(shapePointText(box.maxX(), box.maxY()), "7,9");
}

class CountingBoundsDelegate final : public BoundsDelegate {
public:
    int changes = 0;
    void boundsChanged() override { ++changes; }
};

TEST_F(ShapeModelTest, EditorItemsHearWhenOutlinesAndVerticesMove) {
    auto shape = addShape();
    auto path = addChild<PointsPath>(*shape);
    auto a = addVertex<StraightVertex>(*path, 0, 0);
    addVertex<StraightVertex>(*path, 10, 0);
    settle();
    auto shapeItem = std::make_shared<CountingBoundsDelegate>();
    auto pathItem = std::make_shared<CountingBoundsDelegate>();
    auto vertexItem = std::make_shared<CountingBoundsDelegate>();
    shape->setUserData(shapeItem);
    path->setUserData(pathItem);
    a->setUserData(vertexItem);

    a->setY(5);
    settle();
    EXPECT_GT(shapeItem->changes, 0);
    EXPECT_GT(pathItem->changes, 0);
    EXPECT_EQ(vertexItem->changes, 1);
    const native::AABB box = shape->worldBounds();
    EXPECT_EQ(shapePointText(box.minX(), box.minY()), "0,0");
    EXPECT_EQ(shapePointText(box.maxX(), box.maxY()), "10,5");

    // An item that went away is not told.
    vertexItem.reset();
    a->setY(6);
    settle();
}

TEST_F(ShapeModelTest, RemovedPathsLeaveTheirShape) {
    auto shape = addShape();
    auto path = addChild<Triangle>(*shape);
    settle();
    ASSERT_EQ(shape->paths().size(), 1u);
    doc.file.removeObject(*path);
    doc.file.advance(0);
    EXPECT_TRUE(shape->paths().empty());
    EXPECT_TRUE(shape->composer().local().empty());
}

}  // namespace
}  // namespace kavo::model
