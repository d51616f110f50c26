// Paints, their colours and their effect chains, as document objects.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document_test_support.hpp"
#include "kavo_core/generated/fill.hpp"
#include "kavo_core/generated/stroke.hpp"
#include "kavo_core/shapes/paint/path_effects.hpp"
#include "kavo_core/shapes/paint/shape_paint.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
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
    void setFillType(native::PathFillType) override {}
    native::PathFillType fillType() const override { return native::PathFillType::nonZero; }
    void reset() override {}
    void addPath(native::RenderPath&, const native::Mat2D&) override {}
    native::AABB computeBounds(const native::Mat2D&) override { return {}; }
    bool hitTest(const native::Vec2D&, double, const native::Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override { return {}; }
};

class RecordingPaint final : public native::RenderPaint {
public:
    native::Color color = 0;
    void setStyle(native::PaintingStyle) override {}
    void setColor(native::Color v) override { color = v; }
    void setThickness(double) override {}
    void setJoin(native::StrokeJoin) override {}
    void setCap(native::StrokeCap) override {}
    void setBlendMode(native::BlendMode) override {}
    void setFeather(double) override {}
    void setAdditiveness(double) override {}
    void setStrokePosition(native::StrokePosition) override {}
    void setGradient(std::shared_ptr<const native::RenderGradient>) override {}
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

}  // namespace
}  // namespace kavo::model
