// Paints, their colours and their effect chains, as document objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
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
    void moveTo(double, double) override {}
    void lineTo(double, double) override {}
    void cubicTo(double, double, double, double, double, double) override {}
    void close() override {}
    void setFillType(native::PathFillType type) override { rule = type; }
    native::PathFillType fillType() const override { return rule; }
    void reset() override {}
    native::PathFillType rule = native::PathFillType::nonZero;
    void addPath(native::RenderPath&, const native::Mat2D&) override {}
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
    void setFeather(double) override {}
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
    void transform(const native::Mat2D&) override { log.push_back("transform"); }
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

}  // namespace
}  // namespace kavo::model
