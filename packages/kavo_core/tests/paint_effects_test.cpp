// Paints, their colours and their effect chains, as document objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/shapes/clipping_shape.hpp"
#include "kavo_core/shapes/paint/feather.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/shapes/paint/paint_outset.hpp"
#include "kavo_core/shapes/paint/linear_gradient.hpp"
#include "kavo_core/shapes/paint/radial_gradient.hpp"
#include "kavo_core/shapes/paint/path_effects.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/shapes/parametric_shapes.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::model {
namespace {

class StubEffectPath final : public native::RenderPath {
public:
    explicit StubEffectPath(std::string label = "") : label(std::move(label)) {}
    std::string label;
    // What was written into it, as "M x,y L x,y ... Z".
    std::string text;
    int pathsAdded = 0;
    void moveTo(double x, double y) override { write("M", x, y); }
    void lineTo(double x, double y) override { write("L", x, y); }
    void cubicTo(double, double, double, double, double x, double y) override { write("C", x, y); }
    void close() override { text += text.empty() ? "Z" : " Z"; }
    void setFillType(native::PathFillType type) override { rule = type; }
    native::PathFillType fillType() const override { return rule; }
    void reset() override {
        text.clear();
        pathsAdded = 0;
    }
    native::PathFillType rule = native::PathFillType::nonZero;
    void addPath(native::RenderPath&, const native::Mat2D&) override { ++pathsAdded; }

private:
    void write(const char* verb, double x, double y) {
        auto number = [](double v) {
            std::string out = std::to_string(std::lround(v * 100) / 100.0);
            out.erase(out.find_last_not_of('0') + 1);
            if (out.back() == '.') out.pop_back();
            return out == "-0" ? std::string("0") : out;
        };
        text += (text.empty() ? "" : " ") + std::string(verb) + number(x) + "," + number(y);
    }

public:
    native::AABB computeBounds(const native::Mat2D&) override { return {}; }
    bool hitTest(const native::Vec2D&, double, const native::Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override { return {}; }
};

class RecordingPaint final : public native::RenderPaint {
public:
    native::Color color = 0;
    native::PaintingStyle style = native::PaintingStyle::fill;
    double thickness = -1;
    native::StrokeJoin join = native::StrokeJoin::round;
    native::StrokeCap cap = native::StrokeCap::round;
    native::StrokePosition position = native::StrokePosition::outside;
    native::BlendMode blend = native::BlendMode::clear;
    double additiveness = -1;
    void setStyle(native::PaintingStyle v) override { style = v; }
    void setColor(native::Color v) override { color = v; }
    void setThickness(double v) override { thickness = v; }
    void setJoin(native::StrokeJoin v) override { join = v; }
    void setCap(native::StrokeCap v) override { cap = v; }
    void setBlendMode(native::BlendMode v) override { blend = v; }
    void setFeather(double v) override { feather = v; }
    double feather = -1;
    void setAdditiveness(double v) override { additiveness = v; }
    void setStrokePosition(native::StrokePosition v) override { position = v; }
    void setGradient(std::shared_ptr<const native::RenderGradient> v) override {
        gradient = std::move(v);
        ++gradientsSet;
    }
    std::shared_ptr<const native::RenderGradient> gradient;
    int gradientsSet = 0;
};

// Logs what a shape asks of the renderer.
class LoggingRenderer final : public native::Renderer {
public:
    explicit LoggingRenderer(native::Factory& factory) : factory_(factory) {}
    std::vector<std::string> log;
    native::Factory& factory() override { return factory_; }
    void save() override { log.push_back("save"); }
    void restore() override { log.push_back("restore"); }
    void transform(const native::Mat2D& m) override {
        const bool shift = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && (m[4] != 0 || m[5] != 0);
        log.push_back(shift ? "translate " + std::to_string(std::lround(m[4])) + "," + std::to_string(std::lround(m[5]))
                            : "transform");
    }
    void clipPath(native::RenderPath&) override { log.push_back("clip"); }
    void drawPath(native::RenderPath& path, native::RenderPaint& paint) override {
        auto& p = static_cast<RecordingPaint&>(paint);
        std::string kind = p.style == native::PaintingStyle::stroke ? "stroke" : "fill";
        log.push_back("draw " + kind + " " + std::to_string(p.color & 0xFF) + " rule " +
                      std::to_string(static_cast<int>(path.fillType())));
    }
    void drawImage(native::RenderImage&, native::BlendMode, double, std::optional<native::ImageSampler>,
                   std::optional<double>) override {}
    void drawImageMesh(native::RenderImage&, native::RenderBuffer&, native::RenderBuffer&, native::RenderBuffer&,
                       native::BlendMode, double, std::optional<native::ImageSampler>,
                       std::optional<double>) override {}
    void modulateOpacity(double) override {}
    bool beginMask(native::MaskMode, const native::AABB&, uint64_t, double) override { return false; }
    void beginMaskSource() override {}
    void endMask() override {}

private:
    native::Factory& factory_;
};

class PaintFactory final : public native::Factory {
public:
    std::unique_ptr<native::RenderPath> makePath(bool) override { return std::make_unique<StubEffectPath>(); }
    std::unique_ptr<native::RenderPaint> makePaint() override { return std::make_unique<RecordingPaint>(); }
    std::unique_ptr<native::RenderImage> decodeImage(const std::vector<uint8_t>&) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeVertexBuffer(int) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeIndexBuffer(int) override { return nullptr; }
    bool isSupported() const override { return true; }
};

// Labels each output with what made it, and counts the calls.
class LabellingEngine final : public PathEffectEngine {
public:
    std::vector<std::string> calls;
    std::unique_ptr<native::RenderPath> dash(const DashSpec& spec, native::RenderPath& path) override {
        return labelled("dash" + std::to_string(spec.dashes.size()), path);
    }
    std::unique_ptr<native::RenderPath> trim(const TrimSpec& spec, native::RenderPath& path, bool fill) override {
        return labelled(std::string(fill ? "ftrim" : "trim") + std::to_string(static_cast<int>(spec.end * 10)), path);
    }

private:
    std::unique_ptr<native::RenderPath> labelled(const std::string& name, native::RenderPath& path) {
        std::string from = static_cast<StubEffectPath&>(path).label;
        calls.push_back(name);
        return std::make_unique<StubEffectPath>(from.empty() ? name : from + ">" + name);
    }
};

std::string labelOf(native::RenderPath* path) {
    return path == nullptr ? "<none>" : static_cast<StubEffectPath*>(path)->label;
}

class PaintEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPathRenderFactory(&factory);
        setPathEffectEngine(&engine);
        shape = add<Shape>(*doc.artboard);
    }
    void TearDown() override {
        setPathEffectEngine(nullptr);
        setPathRenderFactory(nullptr);
    }

    template <class T>
    std::shared_ptr<T> add(const Component& parent) {
        auto object = std::make_shared<T>();
        object->setParentId(parent.id());
        return doc.file.addObject(object);
    }
    // A paint is only valid with a colour, so both join in one batch.
    template <class P>
    std::shared_ptr<P> addPaint(int64_t colour = 0xFF112233) {
        std::shared_ptr<P> paint;
        doc.file.batchSync([&] {
            paint = add<P>(*shape);
            add<SolidColor>(*paint)->setColorValue(colour);
        });
        return paint;
    }
    std::shared_ptr<DashPath> addDashPath(const Component& parent, std::vector<double> lengths) {
        auto dashPath = add<DashPath>(parent);
        for (double length : lengths) add<Dash>(*dashPath)->setLength(length);
        return dashPath;
    }
    std::string draw(ShapePaint& paint) { return labelOf(paint.resolveEffectPath(input)); }

    PaintFactory factory;
    LabellingEngine engine;
    spine_test::DocumentFixture doc;
    std::shared_ptr<Shape> shape;
    StubEffectPath input;
};

uint32_t paintColour(const ShapePaint& paint) {
    return static_cast<RecordingPaint*>(paint.renderPaint())->color;
}

// ---- Colours ----

TEST_F(PaintEffectsTest, RemovingTheActiveColourAdoptsTheLastRemaining) {
    struct Case {
        const char* name;
        std::vector<int> removed;  // indices of the three colours, in order of removal
        int active;                // -1: no colour left
    };
    const Case cases[] = {
        {"active one", {2}, 1},
        {"inactive one", {0}, 2},
        {"active then next", {2, 1}, 0},
        {"all", {2, 1, 0}, -1},
        {"inactive ones first", {0, 1}, 2},
    };
    const int64_t colours[] = {0xFF0000AA, 0xFF00AA00, 0xFFAA0000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Fill> fill;
        std::vector<std::shared_ptr<SolidColor>> solids;
        doc.file.batchSync([&] {
            fill = add<Fill>(*shape);
            for (int64_t colour : colours) {
                solids.push_back(add<SolidColor>(*fill));
                solids.back()->setColorValue(colour);
            }
        });
        ASSERT_EQ(fill->paintMutator(), solids[2].get());
        for (int index : c.removed) doc.file.removeObject(*solids[index]);
        if (c.active < 0) {
            EXPECT_EQ(fill->paintMutator(), nullptr);
            EXPECT_FALSE(fill->doesRender());
        } else {
            EXPECT_EQ(fill->paintMutator(), solids[c.active].get());
            EXPECT_TRUE(fill->doesRender());
            EXPECT_TRUE(solids[c.active]->isActiveMutatorOf(fill.get()));
            // The fresh render paint carries the adopted colour at once.
            EXPECT_EQ(paintColour(*fill), static_cast<uint32_t>(colours[c.active]));
            solids[c.active]->setColorValue(0xFF123456);
            EXPECT_EQ(paintColour(*fill), 0xFF123456u);
        }
        doc.file.removeObject(*fill);
    }
}

TEST_F(PaintEffectsTest, ColourFollowsRenderOpacityAndIgnoresEqualValues) {
    auto fill = addPaint<Fill>(0xFF102030);
    auto* colour = static_cast<SolidColor*>(fill->paintMutator());
    colour->setRenderOpacity(0.5);
    EXPECT_EQ(paintColour(*fill), 0x80102030u);
    static_cast<RecordingPaint*>(fill->renderPaint())->color = 0;
    colour->setRenderOpacity(0.5);
    EXPECT_EQ(paintColour(*fill), 0u);  // no sync for the same value
    colour->setRenderOpacity(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(paintColour(*fill), 0x00102030u);
    EXPECT_TRUE(fill->doesRender());  // NaN is not 0
}

// ---- Chains ----

TEST_F(PaintEffectsTest, ChangingAnEffectInvalidatesOnlyItAndLaterOnes) {
    auto stroke = addPaint<Stroke>();
    auto first = add<TrimPath>(*stroke);
    first->setEnd(0.5);
    auto second = addDashPath(*stroke, {4, 2});
    auto third = add<TrimPath>(*stroke);
    third->setEnd(0.8);
    EXPECT_EQ(draw(*stroke), "trim5>dash2>trim8");
    engine.calls.clear();
    EXPECT_EQ(draw(*stroke), "trim5>dash2>trim8");
    EXPECT_TRUE(engine.calls.empty());  // all cached
    add<Dash>(*second)->setLength(1);
    EXPECT_EQ(draw(*stroke), "trim5>dash3>trim8");
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"dash3", "trim8"}));
}

TEST_F(PaintEffectsTest, DashPassesFillsThroughAndTrimClosesThem) {
    auto fill = addPaint<Fill>();
    addDashPath(*fill, {4, 2});
    EXPECT_EQ(draw(*fill), "<none>");
    add<TrimPath>(*fill)->setEnd(0.3);
    EXPECT_EQ(draw(*fill), "ftrim3");
}

TEST_F(PaintEffectsTest, UnusableDashPatternsPassThePathThrough) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> lengths;
        const char* drawn;
    };
    const Case cases[] = {
        {"none", {}, "<none>"},
        {"all zero", {0, 0}, "<none>"},
        {"negative", {5, -1}, "<none>"},
        {"infinite", {inf, 2}, "<none>"},
        {"huge sum", {1e308, 1e308}, "<none>"},
        {"zero dash, positive gap", {0, 3}, "dash2"},
        {"usable", {4, 2}, "dash2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stroke = addPaint<Stroke>();
        auto dashPath = addDashPath(*stroke, c.lengths);
        engine.calls.clear();
        EXPECT_EQ(draw(*stroke), c.drawn);
        // A NaN length is refused by the setter and leaves the last good one.
        if (!c.lengths.empty()) {
            auto* dash = static_cast<Dash*>(dashPath->children()[0]);
            double before = dash->length();
            dash->setLength(nan);
            EXPECT_EQ(dash->length(), before);
        }
        doc.file.removeObject(*stroke);
    }
}

TEST_F(PaintEffectsTest, EffectMovedToAnotherPaintLeavesTheOldChain) {
    auto a = addPaint<Stroke>();
    auto b = addPaint<Stroke>();
    auto trim = add<TrimPath>(*a);
    trim->setEnd(0.5);
    EXPECT_EQ(draw(*a), "trim5");
    trim->setParentId(b->id());
    EXPECT_TRUE(a->effects().empty());
    ASSERT_EQ(b->effects().size(), 1u);
    EXPECT_EQ(b->effects()[0], trim.get());
    EXPECT_EQ(draw(*a), "<none>");
    EXPECT_EQ(draw(*b), "trim5");
    // Edits now reach the new paint only.
    trim->setEnd(0.7);
    EXPECT_TRUE(b->isEffectPathDirty());
    EXPECT_EQ(draw(*b), "trim7");
    // Moved again, under something that is no paint: in no chain at all.
    trim->setParentId(shape->id());
    EXPECT_TRUE(b->effects().empty());
    EXPECT_EQ(trim->joinedContainer(), nullptr);
    doc.file.removeObject(*trim);
}

// ---- Groups and targets ----

TEST_F(PaintEffectsTest, GroupSharedByTwoStrokesKeepsStateForEach) {
    auto group = add<GroupEffect>(*shape);
    auto trim = add<TrimPath>(*group);
    trim->setEnd(0.4);
    auto a = addPaint<Stroke>();
    auto b = addPaint<Stroke>();
    for (auto* paint : {a.get(), b.get()}) add<TargetEffect>(*paint)->setTargetId(group->id());
    EXPECT_EQ(draw(*a), "trim4");
    EXPECT_EQ(draw(*b), "trim4");
    EXPECT_EQ(trim->effectPathCount(), 2u);
    engine.calls.clear();
    trim->setEnd(0.6);
    EXPECT_TRUE(a->isEffectPathDirty());
    EXPECT_TRUE(b->isEffectPathDirty());
    EXPECT_EQ(draw(*a), "trim6");
    EXPECT_EQ(draw(*b), "trim6");
    EXPECT_EQ(engine.calls.size(), 2u);
}

TEST_F(PaintEffectsTest, TargetsThatLeadBackToTheirOwnChainAreRefused) {
    auto g1 = add<GroupEffect>(*shape);
    auto g2 = add<GroupEffect>(*shape);
    add<TrimPath>(*g1)->setEnd(0.5);
    // Directly: a target inside a group applying that group.
    auto self = add<TargetEffect>(*g1);
    self->setTargetId(g1->id());
    EXPECT_EQ(self->groupEffect(), nullptr);
    // Through another group: g1 applies g2, then g2 tries to apply g1.
    auto forward = add<TargetEffect>(*g1);
    forward->setTargetId(g2->id());
    EXPECT_EQ(forward->groupEffect(), g2.get());
    auto back = add<TargetEffect>(*g2);
    back->setTargetId(g1->id());
    EXPECT_EQ(back->groupEffect(), nullptr);
    // A paint applying g1 still draws, and terminates.
    auto stroke = addPaint<Stroke>();
    add<TargetEffect>(*stroke)->setTargetId(g1->id());
    EXPECT_EQ(draw(*stroke), "trim5");
}

TEST_F(PaintEffectsTest, TargetMovedIntoItsOwnGroupLetsGoOfIt) {
    auto group = add<GroupEffect>(*shape);
    add<TrimPath>(*group)->setEnd(0.5);
    auto stroke = addPaint<Stroke>();
    auto target = add<TargetEffect>(*stroke);
    target->setTargetId(group->id());
    EXPECT_EQ(draw(*stroke), "trim5");
    target->setParentId(group->id());
    EXPECT_EQ(target->groupEffect(), nullptr);
    EXPECT_TRUE(stroke->effects().empty());
    EXPECT_EQ(draw(*stroke), "<none>");
}

TEST_F(PaintEffectsTest, DeepGroupChainsStopAtTheNestingCap) {
    // An acyclic chain deeper than the cap: each group applies the next.
    std::vector<std::shared_ptr<GroupEffect>> groups;
    for (int i = 0; i < GroupEffect::maxNesting + 8; ++i) groups.push_back(add<GroupEffect>(*shape));
    add<TrimPath>(*groups.back())->setEnd(0.5);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        add<TargetEffect>(*groups[i])->setTargetId(groups[i + 1]->id());
    }
    auto stroke = addPaint<Stroke>();
    add<TargetEffect>(*stroke)->setTargetId(groups.front()->id());
    // The far end is past the cap: drawing passes through instead of recursing on.
    EXPECT_EQ(draw(*stroke), "<none>");
}

// ---- Render paint state, order and drawing ----

RecordingPaint& recorded(const ShapePaint& paint) { return *static_cast<RecordingPaint*>(paint.renderPaint()); }

TEST_F(PaintEffectsTest, StrokeSettingsReachTheRenderPaint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int64_t cap, join, position;
        double thickness;
        native::StrokeCap wantCap;
        native::StrokeJoin wantJoin;
        native::StrokePosition wantPosition;
        bool renders;
    };
    const Case cases[] = {
        {"defaults", 0, 0, 1, 1, native::StrokeCap::butt, native::StrokeJoin::miter, native::StrokePosition::center, true},
        {"round, inside", 1, 1, 0, 2, native::StrokeCap::round, native::StrokeJoin::round, native::StrokePosition::inside, true},
        {"square, bevel, outside", 2, 2, 2, 3, native::StrokeCap::square, native::StrokeJoin::bevel,
         native::StrokePosition::outside, true},
        {"past the tables", 3, 9, 7, 0.01, native::StrokeCap::butt, native::StrokeJoin::miter,
         native::StrokePosition::center, true},
        {"negative position, no thickness", 1, 1, -1, 0, native::StrokeCap::round, native::StrokeJoin::round,
         native::StrokePosition::center, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the paint is valid (as a file is read) and again after.
        std::shared_ptr<Stroke> stroke;
        doc.file.batchSync([&] {
            stroke = add<Stroke>(*shape);
            stroke->setCap(c.cap);
            stroke->setJoin(c.join);
            stroke->setPosition(c.position);
            stroke->setThickness(c.thickness);
            add<SolidColor>(*stroke);
        });
        auto check = [&](const RecordingPaint& p) {
            EXPECT_EQ(p.style, native::PaintingStyle::stroke);
            EXPECT_EQ(p.cap, c.wantCap);
            EXPECT_EQ(p.join, c.wantJoin);
            EXPECT_EQ(p.position, c.wantPosition);
            EXPECT_DOUBLE_EQ(p.thickness, c.thickness);
        };
        check(recorded(*stroke));
        EXPECT_EQ(stroke->doesRender(), c.renders);
        // A new colour makes a new render paint with the same settings.
        add<SolidColor>(*stroke);
        check(recorded(*stroke));
        stroke->setThickness(nan);
        EXPECT_FALSE(stroke->doesRender() && std::isnan(stroke->thickness()));
        doc.file.removeObject(*stroke);
    }
    // Hooks after the paint is valid.
    auto stroke = addPaint<Stroke>();
    stroke->setThickness(4);
    stroke->setCap(2);
    stroke->setPosition(0);
    EXPECT_DOUBLE_EQ(recorded(*stroke).thickness, 4);
    EXPECT_EQ(recorded(*stroke).cap, native::StrokeCap::square);
    EXPECT_EQ(recorded(*stroke).position, native::StrokePosition::inside);
}

TEST_F(PaintEffectsTest, BlendModeComesFromThePaintOrItsShape) {
    struct Case {
        int64_t paintMode, paintAmount, shapeMode, shapeAmount;
        native::BlendMode want;
        double additiveness;
    };
    const Case cases[] = {
        {127, 255, 24, 255, native::BlendMode::multiply, 0},  // the shape's multiply
        {127, 255, 12, 51, native::BlendMode::plus, 0.2},     // the shape's plus and amount
        {12, 255, 3, 0, native::BlendMode::plus, 1},          // its own plus, its own amount
        {3, 100, 12, 255, native::BlendMode::srcOver, 0},
        {60, 255, 12, 255, native::BlendMode::srcOver, 0},    // no such mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paintMode);
        auto fill = addPaint<Fill>();
        fill->setBlendModeValue(c.paintMode);
        fill->setAdditiveAmount(c.paintAmount);
        shape->setBlendModeValue(c.shapeMode);
        shape->setAdditiveAmount(c.shapeAmount);
        shape->addDirt(ComponentDirt::blendMode);
        doc.artboard->updateComponents();
        EXPECT_EQ(recorded(*fill).blend, c.want);
        EXPECT_DOUBLE_EQ(recorded(*fill).additiveness, c.additiveness);
        doc.file.removeObject(*fill);
    }
}

TEST_F(PaintEffectsTest, PaintOrderPutsLegacyFillsBeforeLegacyStrokes) {
    struct Paint {
        bool stroke;
        int64_t version;
    };
    struct Case {
        const char* name;
        std::vector<Paint> paints;  // in child order
        std::vector<int> drawn;     // indices into paints
    };
    const Case cases[] = {
        {"legacy stroke, legacy fill, new fill", {{true, 0}, {false, 0}, {false, 1}}, {1, 2, 0}},
        {"new fill first", {{false, 1}, {true, 0}}, {1, 0}},
        {"only new", {{true, 1}, {false, 1}, {true, 1}}, {0, 1, 2}},
        {"only legacy", {{true, 0}, {false, 0}, {true, 0}, {false, 0}}, {1, 3, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = add<Shape>(*doc.artboard);
        std::vector<ShapePaint*> made;
        doc.file.batchSync([&] {
            for (const auto& p : c.paints) {
                std::shared_ptr<ShapePaint> paint;
                if (p.stroke) {
                    paint = add<Stroke>(*host);
                } else {
                    paint = add<Fill>(*host);
                }
                paint->setVersion(p.version);
                add<SolidColor>(*paint);
                made.push_back(paint.get());
            }
        });
        ASSERT_EQ(host->shapePaints(), made);
        std::vector<ShapePaint*> want;
        for (int i : c.drawn) want.push_back(made[i]);
        EXPECT_EQ(host->sortedShapePaints(), want);
    }
}

TEST_F(PaintEffectsTest, PaintSetChangesAreToldOnce) {
    int told = 0;
    shape->shapePaintsChanged = [&] { ++told; };
    auto fill = addPaint<Fill>();
    EXPECT_EQ(told, 1);
    shape->updateShapePaints();
    EXPECT_EQ(told, 1);  // same paints, same order
    doc.file.removeObject(*fill);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(shape->shapePaints().empty());
}

TEST_F(PaintEffectsTest, ShapeDrawsEachPaintWithItsPathAndTransform) {
    add<Rectangle>(*shape);
    auto fill = addPaint<Fill>(0xFF000001);
    fill->setFillRule(1);
    auto local = addPaint<Stroke>(0xFF000002);
    auto world = addPaint<Stroke>(0xFF000003);
    world->setTransformAffectsStroke(false);
    auto hidden = addPaint<Fill>(0xFF000004);
    hidden->setIsVisible(false);
    doc.artboard->updateComponents();
    LoggingRenderer renderer(factory);
    shape->render(renderer);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{
                                "save", "transform", "draw fill 1 rule 1", "restore",   // even-odd local path
                                "save", "transform", "draw stroke 2 rule 1", "restore",  // the same local path
                                "draw stroke 3 rule 0",                                  // world path, untransformed
                            }));
    // A dashed stroke draws the dasher's output instead.
    addDashPath(*local, {3, 1});
    renderer.log.clear();
    shape->render(renderer);
    EXPECT_EQ(engine.calls.back(), "dash2");
}

TEST_F(PaintEffectsTest, ANewOutlineRunsTheEffectsAgain) {
    auto rect = add<Rectangle>(*shape);
    auto stroke = addPaint<Stroke>();
    addDashPath(*stroke, {3, 1});
    doc.artboard->updateComponents();
    LoggingRenderer renderer(factory);
    shape->render(renderer);
    shape->render(renderer);
    EXPECT_EQ(engine.calls.size(), 1u) << "cached while the outline stands";
    doc.file.batchSync([&] { rect->setWidth(30); });
    doc.artboard->updateComponents();
    shape->render(renderer);
    EXPECT_EQ(engine.calls.size(), 2u);
}

TEST_F(PaintEffectsTest, CreatedPaintsAreNewStyleAndColoured) {
    auto fill = shape->createFill(0xFF102030);
    auto stroke = shape->createStroke(0xFF405060);
    auto round = shape->createStroke(0xFF000000, true, true);
    EXPECT_EQ(shape->shapePaints(), (std::vector<ShapePaint*>{fill.get(), stroke.get(), round.get()}));
    EXPECT_EQ(fill->version(), 1);
    EXPECT_EQ(fill->fillRule(), 2) << "clockwise";
    EXPECT_EQ(paintColour(*fill), 0xFF102030u);
    EXPECT_EQ(paintColour(*stroke), 0xFF405060u);
    EXPECT_EQ(stroke->thickness(), 1);
    EXPECT_EQ(stroke->cap(), 0);
    EXPECT_EQ(stroke->join(), 0);
    EXPECT_EQ(round->cap(), 1);
    EXPECT_EQ(round->join(), 1);
    auto loose = std::make_shared<Shape>();
    EXPECT_THROW(loose->createFill(0), std::logic_error);
}

// ---- Gradients ----

// A paint coloured by a gradient of the given kind with stops (position, ARGB).
template <class G, class P = Fill>
struct GradientFill {
    std::shared_ptr<P> fill;
    std::shared_ptr<G> gradient;
    std::vector<std::shared_ptr<GradientStop>> stops;
    const RecordingPaint& paint() const { return *static_cast<RecordingPaint*>(fill->renderPaint()); }
};

class GradientTest : public PaintEffectsTest {
protected:
    template <class G = LinearGradient, class P = Fill>
    GradientFill<G, P> addGradient(std::vector<std::pair<double, int64_t>> stops) {
        GradientFill<G, P> result;
        doc.file.batchSync([&] {
            result.fill = add<P>(*shape);
            result.gradient = add<G>(*result.fill);
            for (auto [position, colour] : stops) {
                auto stop = add<GradientStop>(*result.gradient);
                stop->setPosition(position);
                stop->setColorValue(colour);
                result.stops.push_back(stop);
            }
        });
        doc.artboard->updateComponents();
        return result;
    }
};

TEST_F(GradientTest, RenderGradientSortsClampsAndFadesStops) {
    auto g = addGradient({{0.7, 0xFFFF0000}, {-0.2, 0xFF00FF00}, {1.7, 0x800000FF}});
    g.gradient->setEndX(10);
    g.gradient->setOpacity(0.5);
    g.gradient->setRenderOpacity(0.5);
    doc.artboard->updateComponents();
    auto linear = std::dynamic_pointer_cast<const native::RenderLinearGradient>(g.paint().gradient);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->start, (native::Vec2D{0, 0}));
    EXPECT_EQ(linear->end, (native::Vec2D{10, 0}));
    EXPECT_EQ(linear->stops, (std::vector<double>{0, 0.7, 1}));
    // Alpha 255 x 0.5 x 0.5; the half-transparent stop fades to an eighth.
    EXPECT_EQ(linear->colors, (std::vector<native::Color>{0x4000FF00, 0x40FF0000, 0x200000FF}));
    EXPECT_DOUBLE_EQ(g.stops[1]->position(), -0.2);
    EXPECT_DOUBLE_EQ(g.stops[2]->position(), 1.7);
    std::vector<GradientStop*> sorted{g.stops[1].get(), g.stops[0].get(), g.stops[2].get()};
    EXPECT_EQ(g.gradient->gradientStops(), sorted);

    // Products above one clamp; NaN fades to nothing.
    g.gradient->setRenderOpacity(1);
    g.gradient->setOpacity(3);
    doc.artboard->updateComponents();
    EXPECT_EQ(g.paint().gradient->colors[0], 0xFF00FF00u);
}

TEST_F(GradientTest, RadialRadiusIsTheDistanceToTheEnd) {
    struct Case {
        double endX, endY, radius;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 4, 5}, Case{-6, 8, 10}}) {
        auto g = addGradient<RadialGradient>({{0, 0xFFFFFFFF}, {1, 0xFF000000}});
        g.gradient->setStartX(1);
        g.gradient->setEndX(1 + c.endX);
        g.gradient->setEndY(c.endY);
        doc.artboard->updateComponents();
        auto radial = std::dynamic_pointer_cast<const native::RenderRadialGradient>(g.paint().gradient);
        ASSERT_NE(radial, nullptr);
        EXPECT_EQ(radial->start, (native::Vec2D{1, 0}));
        EXPECT_DOUBLE_EQ(radial->radius, c.radius);
    }
}

TEST_F(GradientTest, EditsMarkDirtAndRebuildOncePerUpdate) {
    struct Case {
        const char* name;
        std::function<void(GradientFill<LinearGradient>&)> edit;
        int64_t dirt;
        bool resorts;
        bool dirtiesShape;  // the shape's own changes already cover the last two
    };
    const Case cases[] = {
        {"stop moved", [](auto& g) { g.stops[0]->setPosition(0.9); }, 0x600, true, true},
        {"stop colour", [](auto& g) { g.stops[0]->setColorValue(0xFF123456); }, 0x200, false, true},
        {"start moved", [](auto& g) { g.gradient->setStartX(4); }, 0x80, false, true},
        {"opacity", [](auto& g) { g.gradient->setOpacity(0.3); }, 0x200, false, true},
        {"render opacity", [](auto& g) { g.gradient->setRenderOpacity(0.3); }, 0x200, false, false},
        {"world space", [](auto& g) { g.gradient->setPaintsInWorldSpace(true); }, 0x200, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = addGradient({{0.2, 0xFFFF0000}, {0.5, 0xFF00FF00}});
        int before = g.paint().gradientsSet;
        c.edit(g);
        EXPECT_EQ(g.gradient->dirt() & c.dirt, c.dirt);
        EXPECT_EQ((shape->dirt() & ComponentDirt::paint) != 0, c.dirtiesShape);
        c.edit(g);  // a second edit before the update costs no second rebuild
        doc.artboard->updateComponents();
        EXPECT_EQ(g.paint().gradientsSet, before + 1);
        EXPECT_EQ(g.gradient->gradientStops().front() == g.stops[1].get(), c.resorts);
    }
}

// A fill's gradient stays in local space; an untransformed stroke's follows
// the shape's world transform.
TEST_F(GradientTest, WorldTransformRebuildsOnlyAWorldSpaceGradient) {
    for (bool world : {false, true}) {
        SCOPED_TRACE(world);
        auto g = addGradient<LinearGradient, Stroke>({{0, 0xFFFFFFFF}, {1, 0xFF000000}});
        g.gradient->setEndX(10);
        g.fill->setTransformAffectsStroke(!world);
        doc.artboard->updateComponents();
        ASSERT_EQ(g.gradient->paintsInWorldSpace(), world);
        int before = g.paint().gradientsSet;
        shape->setX(shape->x() + 100);
        doc.artboard->updateComponents();
        EXPECT_EQ(g.paint().gradientsSet, before + (world ? 1 : 0));
        auto linear = std::dynamic_pointer_cast<const native::RenderLinearGradient>(g.paint().gradient);
        ASSERT_NE(linear, nullptr);
        EXPECT_DOUBLE_EQ(linear->end.x - linear->start.x, 10);
        EXPECT_DOUBLE_EQ(linear->start.x, world ? shape->x() : 0);
    }
}

TEST_F(GradientTest, StrokeDrawnInWorldSpacePutsItsGradientThere) {
    std::shared_ptr<Stroke> stroke;
    std::shared_ptr<LinearGradient> gradient;
    doc.file.batchSync([&] {
        stroke = add<Stroke>(*shape);
        gradient = add<LinearGradient>(*stroke);
        add<GradientStop>(*gradient);
        add<GradientStop>(*gradient)->setPosition(1);
    });
    doc.artboard->updateComponents();
    EXPECT_FALSE(gradient->paintsInWorldSpace());
    stroke->setTransformAffectsStroke(false);
    doc.artboard->updateComponents();
    EXPECT_TRUE(gradient->paintsInWorldSpace());
    stroke->setTransformAffectsStroke(true);
    doc.artboard->updateComponents();
    EXPECT_FALSE(gradient->paintsInWorldSpace());
}

TEST_F(GradientTest, StopsJoinOnceAndLeaveOnRemoval) {
    auto g = addGradient({{0, 0xFFFFFFFF}, {1, 0xFF000000}, {0.5, 0xFF808080}});
    int notices = 0;
    g.gradient->stopsNotifier = [&] { ++notices; };
    g.gradient->childAdded(*g.stops[0]);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(g.gradient->gradientStops().size(), 3u);
    EXPECT_EQ(g.stops[0]->gradient(), g.gradient.get());
    doc.file.removeObject(*g.stops[2]);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(g.gradient->gradientStops().size(), 2u);
    EXPECT_EQ(g.gradient->dirt() & 0x600, 0x600);
    doc.artboard->updateComponents();
    EXPECT_EQ(g.paint().gradient->stops, (std::vector<double>{0, 1}));
}

TEST_F(GradientTest, RemovingAGradientTakesItsStopsAndUndoBringsThemBackOnce) {
    auto g = addGradient({{0, 0xFFFF0000}, {1, 0xFF0000FF}});
    const auto gradientId = g.gradient->id();
    const std::vector<core::Id> stopIds{g.stops[0]->id(), g.stops[1]->id()};
    doc.file.captureJournalEntry();
    doc.file.removeObject(*g.gradient);
    doc.file.cleanDirt();
    doc.file.captureJournalEntry();
    for (const auto& id : stopIds) EXPECT_FALSE(doc.file.has(id)) << id.toString();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(doc.file.undo());
        doc.file.cleanDirt();
        auto restored = doc.file.resolve<LinearGradient>(gradientId);
        ASSERT_NE(restored, nullptr);
        ASSERT_EQ(restored->gradientStops().size(), 2u);
        for (auto* stop : restored->gradientStops()) {
            EXPECT_NE(std::find(stopIds.begin(), stopIds.end(), stop->id()), stopIds.end());
        }
        ASSERT_TRUE(doc.file.redo());
        doc.file.cleanDirt();
        EXPECT_FALSE(doc.file.has(gradientId));
        for (const auto& id : stopIds) EXPECT_FALSE(doc.file.has(id)) << id.toString();
    }
    spine_test::expectEditsStillRecorded(doc.file);
}

TEST_F(GradientTest, ValidationNeedsTwoStopsAContainerAndAGradientParent) {
    for (int stops : {1, 2}) {
        SCOPED_TRACE(stops);
        std::vector<std::pair<double, int64_t>> list(stops, {0.0, 0xFFFFFFFF});
        auto g = addGradient(list);
        EXPECT_EQ(doc.file.resolve<LinearGradient>(g.gradient->id()) != nullptr, stops == 2);
    }
    auto solidFill = addPaint<Fill>();
    auto orphan = add<GradientStop>(*solidFill);
    EXPECT_EQ(orphan->gradient(), nullptr);
    EXPECT_EQ(doc.file.resolve<GradientStop>(orphan->id()), nullptr);
}

TEST_F(GradientTest, TranslucencyAndApplyTo) {
    auto g = addGradient({{0, 0xFFFFFFFF}, {1, 0xFF000000}});
    EXPECT_FALSE(g.gradient->isTranslucent());
    g.gradient->setOpacity(0.99);
    EXPECT_TRUE(g.gradient->isTranslucent());
    g.gradient->setOpacity(1);
    g.stops[1]->setColorValue(0xFE000000);
    EXPECT_TRUE(g.gradient->isTranslucent());

    RecordingPaint other;
    g.gradient->applyTo(other, 0.5);
    ASSERT_NE(other.gradient, nullptr);
    EXPECT_EQ(other.gradient->colors, (std::vector<native::Color>{0x80FFFFFF, 0x7F000000}));

    auto fill = addPaint<Fill>(0xFF112233);
    auto* solid = dynamic_cast<SolidColor*>(fill->paintMutator());
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->isTranslucent());
    solid->setColorValue(0xFE112233);
    EXPECT_TRUE(solid->isTranslucent());
    solid->setColorValue(0xFF112233);
    solid->applyTo(other, 0.5);
    EXPECT_EQ(other.color, 0x80112233u);
}

// ---- Feathers ----

// A source path of known commands and bounds.
class FeatherSourcePath final : public native::RenderPath {
public:
    explicit FeatherSourcePath(native::AABB box) : box_(box) {}
    void moveTo(double, double) override {}
    void lineTo(double, double) override {}
    void cubicTo(double, double, double, double, double, double) override {}
    void close() override {}
    void setFillType(native::PathFillType) override {}
    native::PathFillType fillType() const override { return native::PathFillType::clockWise; }
    void reset() override {}
    void addPath(native::RenderPath&, const native::Mat2D&) override {}
    native::AABB computeBounds(const native::Mat2D&) override { return box_; }
    bool hitTest(const native::Vec2D&, double, const native::Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override {
        const native::Vec2D a{box_.minX(), box_.minY()}, b{box_.maxX(), box_.minY()},
            c{box_.maxX(), box_.maxY()}, d{box_.minX(), box_.maxY()};
        return {{native::PathVerb::move, {a}},
                {native::PathVerb::line, {a, b}},
                {native::PathVerb::line, {b, c}},
                {native::PathVerb::line, {c, d}},
                {native::PathVerb::close, {}}};
    }

private:
    native::AABB box_;
};

double featherAmountOf(const ShapePaint& paint) { return static_cast<RecordingPaint*>(paint.renderPaint())->feather; }

TEST_F(PaintEffectsTest, FeatherAmountFollowsStrengthSwitchColourAndRemoval) {
    add<Rectangle>(*shape);
    auto fill = addPaint<Fill>();
    int told = 0;
    fill->featherChanged = [&] { ++told; };
    auto feather = add<Feather>(*fill);
    EXPECT_EQ(told, 1);
    doc.artboard->updateComponents();
    EXPECT_EQ(featherAmountOf(*fill), 12) << "the default strength";

    struct Step {
        const char* what;
        std::function<void()> edit;
        double amount;
    };
    const Step steps[] = {
        {"strength", [&] { feather->setStrength(5); }, 5},
        {"disabled", [&] { feather->setIsEnabled(false); }, 0},
        {"enabled again", [&] { feather->setIsEnabled(true); }, 5},
        // A new colour brings a new render paint; the feather writes into it.
        {"new colour", [&] { add<SolidColor>(*fill); }, 5},
    };
    for (const Step& step : steps) {
        doc.file.batchSync(step.edit);
        doc.artboard->updateComponents();
        EXPECT_EQ(featherAmountOf(*fill), step.amount) << step.what;
    }
    EXPECT_EQ(told, 3) << "added, disabled, enabled";
    doc.file.batchSync([&] { feather->remove(); });
    EXPECT_EQ(featherAmountOf(*fill), 0) << "the paint draws hard again";
    EXPECT_EQ(told, 4);
    EXPECT_EQ(fill->featherObject(), nullptr);
}

TEST_F(PaintEffectsTest, FeatherEditsMarkOnlyWhatTheyChange) {
    add<Rectangle>(*shape);
    auto fill = addPaint<Fill>();
    auto stroke = addPaint<Stroke>();
    struct Case {
        const char* what;
        bool onStroke;
        bool inner;
        std::function<void(Feather&)> edit;
        int64_t dirt;
    };
    const Case cases[] = {
        {"outer offset", false, false, [](Feather& f) { f.setOffsetX(3); }, ComponentDirt::paint},
        {"outer strength", false, false, [](Feather& f) { f.setStrength(3); }, ComponentDirt::paint},
        {"inner offset", false, true, [](Feather& f) { f.setOffsetY(3); },
         ComponentDirt::paint | ComponentDirt::worldTransform},
        {"space", false, false, [](Feather& f) { f.setSpaceValue(1); },
         ComponentDirt::paint | ComponentDirt::worldTransform},
        {"stroke's inner offset", true, true, [](Feather& f) { f.setOffsetX(3); },
         ComponentDirt::paint | ComponentDirt::worldTransform},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Feather> feather;
        doc.file.batchSync([&] {
            feather = add<Feather>(c.onStroke ? static_cast<Component&>(*stroke) : *fill);
            feather->setInner(c.inner);
        });
        doc.artboard->updateComponents();
        // Only a fill's feather is ever inner, and only that one gets a path.
        EXPECT_EQ(feather->isInner(), c.inner && !c.onStroke);
        EXPECT_EQ(feather->innerPath() != nullptr, feather->isInner());
        ASSERT_EQ(feather->dirt(), 0);
        doc.file.batchSync([&] { c.edit(*feather); });
        EXPECT_EQ(feather->dirt(), c.dirt);
        doc.file.batchSync([&] { feather->remove(); });
    }
    EXPECT_EQ(Feather::timelinePropertyUIKey(Feather::strengthPropertyKey), "feather_amount_ext");
    EXPECT_EQ(Feather::timelinePropertyUIKey(Feather::innerPropertyKey), "feather_inner");
    EXPECT_EQ(Feather::timelinePropertyUIKey(Feather::spaceValuePropertyKey), std::nullopt);
    EXPECT_EQ(Feather::timelinePropertyUIKey(Feather::isEnabledPropertyKey), std::nullopt);
}

TEST_F(PaintEffectsTest, InnerFeatherCutsTheShiftedShapeOutOfAPaddedBox) {
    add<Rectangle>(*shape);
    auto fill = addPaint<Fill>();
    std::shared_ptr<Feather> feather;
    doc.file.batchSync([&] {
        feather = add<Feather>(*fill);
        feather->setInner(true);
        feather->setStrength(10);
    });
    doc.artboard->updateComponents();
    ASSERT_NE(feather->innerPath(), nullptr);
    auto& inner = static_cast<StubEffectPath&>(*feather->innerPath());
    FeatherSourcePath source({0, 0, 100, 50});
    const native::Mat2D quarterTurn(0, 1, -1, 0, 0, 0);
    struct Case {
        const char* what;
        double offsetX;
        bool worldSpace;
        std::string cutOut;
    };
    const Case cases[] = {
        {"no offset", 0, true, "M0,50 L100,50 L100,0 L0,0 Z"},
        // A world offset is carried into the turned shape's space.
        {"world offset", 5, true, "M0,45 L100,45 L100,-5 L0,-5 Z"},
        {"local offset", 5, false, "M5,50 L105,50 L105,0 L5,0 Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feather->setOffsetX(c.offsetX);
        feather->rebuildInnerPath(source, quarterTurn, c.worldSpace);
        EXPECT_EQ(inner.text, "M-15,-15 L115,-15 L115,65 L-15,65 Z " + c.cutOut);
        EXPECT_EQ(inner.rule, native::PathFillType::clockWise) << "the source's fill type";
        EXPECT_FALSE(feather->rebuildFromEffectPath());
    }
    // A singular transform leaves a world offset as it is.
    feather->rebuildInnerPath(source, native::Mat2D(0, 0, 0, 0, 0, 0), true);
    EXPECT_EQ(inner.text, "M-15,-15 L115,-15 L115,65 L-15,65 Z M5,50 L105,50 L105,0 L5,0 Z");
    // Disabled: the path stays empty.
    feather->setIsEnabled(false);
    feather->rebuildInnerPath(source, quarterTurn, true);
    EXPECT_EQ(inner.text, "");
    // Effects changing mark it for a rebuild from their output.
    addDashPath(*fill, {3, 1});
    EXPECT_TRUE(feather->rebuildFromEffectPath());
}

TEST_F(PaintEffectsTest, FeatheredPaintsDrawShiftedOrClippedInside) {
    add<Rectangle>(*shape);
    auto fill = addPaint<Fill>(0xFF000001);
    std::shared_ptr<Feather> feather;
    doc.file.batchSync([&] {
        feather = add<Feather>(*fill);
        feather->setOffsetX(4);
        feather->setOffsetY(2);
    });
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool update;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"world offset shifts ahead of the transform", [] {}, true,
         {"save", "translate 4,2", "transform", "draw fill 1 rule 0", "restore"}},
        {"local offset shifts after it", [&] { feather->setSpaceValue(1); }, true,
         {"save", "transform", "translate 4,2", "draw fill 1 rule 0", "restore"}},
        {"disabled draws plain", [&] { feather->setIsEnabled(false); }, true,
         {"save", "transform", "draw fill 1 rule 0", "restore"}},
        {"inner clips to the shape", [&] {
             feather->setIsEnabled(true);
             feather->setInner(true);
         },
         true, {"save", "transform", "clip", "draw fill 1 rule 0", "restore"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.file.batchSync(c.setUp);
        if (c.update) doc.artboard->updateComponents();
        LoggingRenderer renderer(factory);
        shape->render(renderer);
        EXPECT_EQ(renderer.log, c.log);
    }
    // An inner feather that was never updated has no path: nothing is drawn.
    auto other = addPaint<Fill>(0xFF000002);
    doc.file.batchSync([&] { add<Feather>(*other)->setInner(true); });
    LoggingRenderer renderer(factory);
    other->render(renderer, *shape->composer().renderPath(ComposedPathKind::local), shape->worldTransform());
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"save", "transform", "restore"}));
}

// ---- Paint outsets ----

TEST(PaintOutsetTest, StrokeAndFeatherReach) {
    struct Case {
        int64_t cap, join, position;
        std::optional<double> thickness;
        double feather;
        double outset;
    };
    const Case cases[] = {
        {0, 0, 1, 10, 0, 20},                   // centred miter: x 0.5 x 4
        {2, 1, 1, 10, 0, 7.0710678118654755},   // round join, square cap
        {0, 1, 1, 10, 0, 5},                    // round join, butt cap
        {0, 1, 2, 10, 0, 10},                   // outside
        {0, 1, 0, 10, 0, 5},                    // inside counts as centre
        {0, 0, 1, std::nullopt, 12, 18},        // a fill with a feather
        {0, 0, 1, std::nullopt, 0, 0},
        {0, 1, 1, 10, std::nan(""), std::nan("")},  // NaN feather counts as one
    };
    for (const Case& c : cases) {
        const double got = paintBoundsOutset(c.cap, c.join, c.position, c.thickness, c.feather);
        if (std::isnan(c.outset)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_NEAR(got, c.outset, 1e-9) << c.cap << " " << c.join << " " << c.position;
        }
    }
    EXPECT_NEAR(findMaxScale(native::Mat2D(0, 1, -1, 0, 7, 9)), 1, 1e-6) << "rotation only";
    EXPECT_NEAR(findMaxScale(native::Mat2D::fromScale(2, -3)), 3, 1e-9);
    EXPECT_NEAR(findMaxScale(native::Mat2D(2, 0, 2, 2, 0, 0)), std::sqrt(6 + std::sqrt(20)), 1e-5) << "skew";
    EXPECT_EQ(findMaxScale(native::Mat2D(1, std::numeric_limits<double>::infinity(), 0, 1, 0, 0)), 0);
}

TEST_F(PaintEffectsTest, WorldOutsetTakesTheLargestReachOfThePaints) {
    auto fill = addPaint<Fill>();
    std::shared_ptr<Feather> feather;
    doc.file.batchSync([&] {
        feather = add<Feather>(*fill);
        feather->setOffsetX(3);
        feather->setOffsetY(4);
    });
    const std::vector<ShapePaint*> paints{fill.get()};
    // A world offset does not scale; the feather's reach does.
    EXPECT_NEAR(shapePaintsWorldOutset(paints, native::Mat2D()), 23, 1e-9);
    EXPECT_NEAR(shapePaintsWorldOutset(paints, native::Mat2D::fromScale(2, 2)), 41, 1e-9);
    feather->setSpaceValue(1);
    EXPECT_NEAR(shapePaintsWorldOutset(paints, native::Mat2D::fromScale(2, 2)), 46, 1e-9) << "local offset scales";

    auto stroke = addPaint<Stroke>();
    stroke->setThickness(10);
    stroke->setJoin(1);
    stroke->setTransformAffectsStroke(false);
    EXPECT_NEAR(shapePaintOutset(*stroke).outset, 5, 1e-9);
    EXPECT_FALSE(shapePaintOutset(*stroke).pathIsLocal);
    EXPECT_NEAR(shapePaintsWorldOutset({stroke.get()}, native::Mat2D::fromScale(2, 2)), 5, 1e-9)
        << "a world-space stroke is not scaled";

    // Paints that show nothing reach nowhere.
    fill->setIsVisible(false);
    EXPECT_EQ(shapePaintOutset(*fill).outset, 0);
    stroke->setThickness(0);
    EXPECT_EQ(shapePaintsWorldOutset({fill.get(), stroke.get()}, native::Mat2D()), 0);
    // An infinite reach is ignored.
    stroke->setThickness(std::numeric_limits<double>::infinity());
    EXPECT_EQ(shapePaintsWorldOutset({stroke.get()}, native::Mat2D()), 0);
}

TEST_F(PaintEffectsTest, PaintedBoundsGrowByTheStrokeReach) {
    auto rect = add<Rectangle>(*shape);
    doc.file.batchSync([&] {
        rect->setWidth(10);
        rect->setHeight(10);
    });
    auto stroke = addPaint<Stroke>();
    stroke->setThickness(10);
    doc.artboard->updateComponents();
    const native::AABB box = shape->worldBounds();
    const auto painted = shape->paintedWorldBounds();
    ASSERT_TRUE(painted.has_value());
    EXPECT_DOUBLE_EQ(painted->minX(), box.minX() - 20) << "a centred miter stroke of 10 reaches 20";
    EXPECT_DOUBLE_EQ(painted->maxY(), box.maxY() + 20);
    stroke->setIsVisible(false);
    EXPECT_DOUBLE_EQ(shape->paintedWorldBounds()->minX(), box.minX());
}

// ---- Clipping shapes ----

class ClippingShapeTest : public PaintEffectsTest {
protected:
    void SetUp() override {
        PaintEffectsTest::SetUp();
        doc.file.batchSync([&] {
            source = add<Node>(*doc.artboard);
            clipped = add<Node>(*doc.artboard);
            sourceShape = add<Shape>(*source);
            add<Rectangle>(*sourceShape);
        });
        // The drawable that is clipped.
        doc.file.batchSync([&] {
            inside = add<Shape>(*clipped);
            add<Rectangle>(*inside);
        });
    }
    std::shared_ptr<ClippingShape> addClip() {
        std::shared_ptr<ClippingShape> clip;
        doc.file.batchSync([&] {
            clip = add<ClippingShape>(*clipped);
            clip->setSourceId(source->id());
        });
        doc.artboard->updateComponents();
        return clip;
    }
    StubEffectPath& clipPath(ClippingShape& clip) { return static_cast<StubEffectPath&>(*clip.renderPath()); }

    std::shared_ptr<Node> source, clipped;
    std::shared_ptr<Shape> sourceShape, inside;
};

TEST_F(ClippingShapeTest, ClipsByTheSourceFillsOrElseItsPaths) {
    auto clip = addClip();
    ASSERT_EQ(clip->shapes(), std::vector<Shape*>{sourceShape.get()});
    // No fills: the raw path.
    EXPECT_EQ(clipPath(*clip).pathsAdded, 0);
    EXPECT_FALSE(clipPath(*clip).text.empty());
    // A fill: its composed path instead.
    auto fill = std::make_shared<Fill>();
    doc.file.batchSync([&] {
        fill->setParentId(sourceShape->id());
        doc.file.addObject(fill);
        add<SolidColor>(*fill);
    });
    doc.artboard->updateComponents();
    EXPECT_EQ(clipPath(*clip).pathsAdded, 1);
    EXPECT_EQ(clipPath(*clip).text, "");

    const std::pair<int64_t, native::PathFillType> rules[] = {
        {1, native::PathFillType::evenOdd}, {2, native::PathFillType::clockWise}, {5, native::PathFillType::nonZero}};
    for (auto [rule, type] : rules) {
        doc.file.batchSync([&] { clip->setFillRule(rule); });
        doc.artboard->updateComponents();
        EXPECT_EQ(clipPath(*clip).rule, type) << rule;
    }
}

TEST_F(ClippingShapeTest, DrawablesClipByEveryVisibleClipAbove) {
    auto clip = addClip();
    EXPECT_EQ(inside->clippingShapes(), std::vector<ClippingShape*>{clip.get()});
    EXPECT_TRUE(sourceShape->clippingShapes().empty());
    LoggingRenderer renderer(factory);
    EXPECT_TRUE(inside->rendererClip(renderer));
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"save", "clip"}));

    // Hidden: it stays, clips nothing, and the source is told.
    doc.artboard->updateComponents();
    doc.file.batchSync([&] { clip->setIsVisible(false); });
    EXPECT_NE(source->dirt() & ComponentDirt::paint, 0);
    renderer.log.clear();
    EXPECT_TRUE(inside->rendererClip(renderer));
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"save"}));

    LoggingRenderer plain(factory);
    EXPECT_FALSE(sourceShape->rendererClip(plain));
    EXPECT_TRUE(plain.log.empty());
}

TEST_F(ClippingShapeTest, FollowsItsSourceByNameAndIntoRemoval) {
    auto clip = addClip();
    EXPECT_EQ(clip->name(), source->defaultName()) << "an unnamed source shows its default name";
    doc.file.batchSync([&] { clip->setName("Cutout"); });
    EXPECT_EQ(source->name(), "Cutout");
    EXPECT_EQ(clip->name(), "Cutout");
    EXPECT_EQ(&clip->eventDelegateFor(Component::namePropertyKey), source.get());
    EXPECT_EQ(&clip->eventDelegateFor(ClippingShape::fillRulePropertyKey), clip.get());

    // A source id naming nothing leaves it invalid: the document does not keep it.
    std::shared_ptr<ClippingShape> loose;
    doc.file.batchSync([&] { loose = add<ClippingShape>(*clipped); });
    EXPECT_FALSE(loose->validate());
    EXPECT_EQ(&loose->source(), &Node::unknown());

    // Its source leaving takes it along, and the drawable stops clipping.
    const core::Id clipId = clip->id();
    doc.file.batchSync([&] { source->remove(); });
    EXPECT_EQ(doc.file.resolve(clipId), nullptr);
    doc.artboard->updateComponents();
    EXPECT_TRUE(inside->clippingShapes().empty());
    LoggingRenderer renderer(factory);
    EXPECT_FALSE(inside->rendererClip(renderer));
}

}  // namespace
}  // namespace kavo::model
