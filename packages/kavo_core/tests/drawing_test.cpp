#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing_test_support.hpp"
#include "kavo_core/drawing/draw_rules.hpp"
#include "kavo_core/drawing/layer_mask.hpp"

namespace kavo::model {
namespace {

using drawing_test::HeadlessNative;
using drawing_test::PaintedRect;
using drawing_test::Probe;
using drawing_test::Rgba;
using spine_test::DocumentFixture;

// ---- Draw order ----

// A tree of named drawables and rules, described by lines of
// "name parent" for drawables and "rule:<name> <ownerName> <targetDrawable> <before|after|none>".
class DrawOrderFixture : public DocumentFixture {
public:
    std::map<std::string, std::shared_ptr<Component>> byName;

    void build(const std::vector<std::string>& lines) {
        byName["artboard"] = artboard;
        file.batchSync([&] {
            for (const std::string& line : lines) {
                std::istringstream in(line);
                std::string name, owner, target, placement;
                in >> name >> owner >> target >> placement;
                if (name.rfind("rules:", 0) == 0) {
                    std::shared_ptr<DrawRules> rules;
                    const std::string rulesName = name.substr(6);
                    if (byName.contains(rulesName)) {
                        rules = std::dynamic_pointer_cast<DrawRules>(byName[rulesName]);
                    } else {
                        rules = std::make_shared<DrawRules>();
                        rules->setName(rulesName);
                        rules->setParentId(byName.at(owner)->id());
                        file.addObject(rules);
                        byName[rulesName] = rules;
                    }
                    auto t = std::make_shared<DrawTarget>();
                    t->setParentId(rules->id());
                    if (target != "-") t->setDrawableId(byName.at(target)->id());
                    t->setPlacementValue(placement.rfind("after", 0) == 0 ? 1 : 0);
                    file.addObject(t);
                    if (placement.find('*') != std::string::npos) rules->setDrawTargetId(t->id());
                    byName[rulesName + "/" + target] = t;
                    continue;
                }
                auto d = std::make_shared<PaintedRect>();
                d->setName(name);
                d->setParentId(byName.at(owner)->id());
                file.addObject(d);
                byName[name] = d;
            }
        });
    }

    // Names in paint order, the artboard left out.
    std::string paintOrder() {
        artboard->computeDrawOrder();
        std::string out;
        int expected = 0;
        for (Drawable* d = artboard->firstDrawable(); d != nullptr; d = d->prev()) {
            EXPECT_EQ(d->drawOrder(), expected++);
            if (d == artboard.get()) continue;
            if (!out.empty()) out += " ";
            out += d->name();
        }
        return out;
    }
};

class DrawOrderTest : public ::testing::Test, public DrawOrderFixture {};

TEST_F(DrawOrderTest, EdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::string> tree;
        std::string order;
    };
    // A trailing * on the placement selects that target.
    const std::vector<Case> cases = {
        {"no rules: later children first, a parent after its descendants",
         {"a artboard", "a1 a", "b artboard"},
         "b a1 a"},
        {"before: the group paints right after (on top of) the target",
         {"g artboard", "x g", "y g", "z artboard", "rules:r g z before*"},
         "z y x g"},
        {"after: the group paints right before (beneath) the target",
         {"z artboard", "g artboard", "x g", "rules:r g z after*"},
         "x g z"},
        {"two before targets on one drawable: the one applied later nearest to it",
         {"z artboard", "g artboard", "p g", "h artboard", "q h", "rules:r g z before*",
          "rules:s h z before*"},
         "z p g q h"},
        {"a selected target without a drawable while another is valid: natural order",
         {"z artboard", "g artboard", "x g", "rules:r g - before*", "rules:r g z before"},
         "x g z"},
        {"no selected target: natural order", {"z artboard", "g artboard", "rules:r g z before"},
         "g z"},
        {"a target inside its own group is a cycle and moves nothing",
         {"g artboard", "x g", "y g", "rules:r g x before*"},
         "y x g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawOrderFixture fixture;
        fixture.build(c.tree);
        EXPECT_EQ(fixture.paintOrder(), c.order);
    }
}

TEST_F(DrawOrderTest, InvalidSelectionFallsBackToTheEnclosingRulesOnlyWhenNoneIsValid) {
    build({"z artboard", "outer artboard", "g outer", "x g", "rules:o outer z before*",
           "rules:r g - before*"});
    // r has no valid target: its drawables follow the outer rules.
    EXPECT_EQ(paintOrder(), "z x g outer");
    auto rules = std::dynamic_pointer_cast<DrawRules>(byName["r"]);
    ASSERT_NE(rules, nullptr);
    for (DrawTarget* t : rules->targets()) EXPECT_EQ(t->ruleState(), DrawRuleState::noTarget);
}

TEST_F(DrawOrderTest, RemovingADrawableRemovesItsTargetAndForgetsTheChain) {
    build({"z artboard", "g artboard", "x g", "rules:r g z before*", "rules:r g x after"});
    EXPECT_EQ(paintOrder(), "z x g");
    const int version = artboard->drawOrderVersion();
    auto z = byName["z"];
    auto target = byName["r/z"];
    file.batchSync([&] { z->remove(); });
    EXPECT_EQ(artboard->firstDrawable(), nullptr) << "no stale link survives the removal";
    EXPECT_EQ(file.resolve<DrawTarget>(target->id()), nullptr);
    file.advance(0);
    EXPECT_NE(artboard->drawOrderVersion(), version);
    EXPECT_EQ(paintOrder(), "x g");
}

TEST_F(DrawOrderTest, TargetsAreNamedByTheirPlaceAndLeadTheirText) {
    build({"z artboard", "y artboard", "g artboard", "rules:r g z before", "rules:r g y after"});
    auto first = byName["r/z"];
    auto second = byName["r/y"];
    EXPECT_EQ(first->defaultName(), "Draw Rule 1");
    EXPECT_EQ(second->defaultName(), "Draw Rule 2");
    const std::string text = second->toString();
    EXPECT_EQ(text.rfind("Draw Rule 2 ", 0), 0u) << text;
    EXPECT_NE(text.find(" (" + second->id().toString() + ") -> Draw Rule 2"), std::string::npos)
        << text;

    file.batchSync([&] { second->setName("Front"); });
    EXPECT_EQ(second->toString().rfind("Front ", 0), 0u) << second->toString();
    EXPECT_EQ(std::make_shared<DrawTarget>()->defaultName(), "Draw Rule") << "outside any rules";
}

// ---- Painting and layer masks ----

// A renderer that records the mask and opacity calls and paints nothing.
class RecordingRenderer : public native::Renderer {
public:
    explicit RecordingRenderer(native::Factory& factory) : factory_(factory) {}
    std::vector<std::string> calls;
    bool opensMasks = true;

    native::Factory& factory() override { return factory_; }
    void save() override {}
    void restore() override {}
    void transform(const native::Mat2D&) override {}
    void clipPath(native::RenderPath&) override {}
    void drawPath(native::RenderPath&, native::RenderPaint&) override {}
    void drawImage(native::RenderImage&, native::BlendMode, double, std::optional<native::ImageSampler>,
                   std::optional<double>) override {}
    void drawImageMesh(native::RenderImage&, native::RenderBuffer&, native::RenderBuffer&,
                       native::RenderBuffer&, native::BlendMode, double,
                       std::optional<native::ImageSampler>, std::optional<double>) override {}
    void modulateOpacity(double value) override { calls.push_back("opacity " + std::to_string(value)); }
    bool beginMask(native::MaskMode, const native::AABB&, uint64_t, double) override {
        calls.push_back("begin");
        return opensMasks;
    }
    void beginMaskSource() override { calls.push_back("source"); }
    void endMask() override { calls.push_back("end"); }

private:
    native::Factory& factory_;
};

// Named groups and rects on a 100 x 100 artboard.
class MaskedArtboard : public DocumentFixture {
public:
    MaskedArtboard() {
        artboard->setWidth(100);
        artboard->setHeight(100);
        LayerMaskHandles::process().acquire = [] { return uint64_t{7}; };
        LayerMaskHandles::process().release = [](uint64_t) {};
    }
    std::shared_ptr<Node> group(const std::string& name, const Component& parent) {
        auto node = std::make_shared<Node>();
        node->setName(name);
        node->setParentId(parent.id());
        return file.addObject(node);
    }
    std::shared_ptr<PaintedRect> rect(const std::string& name, const Component& parent,
                                      native::AABB box, native::Color color) {
        auto d = std::make_shared<PaintedRect>();
        d->setName(name);
        d->setParentId(parent.id());
        d->box = box;
        d->color = color;
        d->paintLog = &painted;
        return file.addObject(d);
    }
    std::shared_ptr<LayerMask> mask(const Component& parent, const Component& source,
                                    int64_t mode = 0) {
        auto m = std::make_shared<LayerMask>();
        m->setParentId(parent.id());
        m->setSourceId(source.id());
        m->setMaskModeValue(mode);
        return file.addObject(m);
    }

    Probe paint() {
        artboard->computeDrawOrder();
        painted.clear();
        return paintFrame(native, [&](native::Renderer& renderer) { artboard->render(renderer); });
    }

    std::vector<std::string> painted;
    HeadlessNative native;
};

class LayerMaskTest : public ::testing::Test, public MaskedArtboard {
protected:
    void TearDown() override { LayerMaskHandles::process() = {}; }
};

constexpr native::Color kRed = 0xFFFF0000;
constexpr native::Color kWhiteSource = 0xFFFFFFFF;
constexpr native::Color kBlack = 0xFF000000;
const Rgba kRedPx{255, 0, 0, 255};
const Rgba kWhitePx{255, 255, 255, 255};

TEST_F(LayerMaskTest, ShowsAndRenamesItsSourcesName) {
    auto content = group("content", *artboard);
    auto source = group("", *artboard);
    auto m = mask(*content, *source);
    EXPECT_EQ(m->defaultName(), "Mask");
    EXPECT_EQ(m->name(), source->defaultName()) << "an unnamed source shows its default name";

    file.batchSync([&] { m->setName("Cutout"); });
    EXPECT_EQ(source->name(), "Cutout");
    EXPECT_EQ(m->name(), "Cutout");
    EXPECT_EQ(m->displayName(), "Cutout");
    EXPECT_EQ(m->LayerMaskBase::name(), "") << "the mask's own stored name is left alone";

    // Name changes are told by the source, the mask's own changes by the mask.
    EXPECT_EQ(&m->eventDelegateFor(Component::namePropertyKey), source.get());
    EXPECT_EQ(&m->eventDelegateFor(LayerMask::maskFlagsPropertyKey), m.get());

    // Without a source there is nothing to show or rename but the mask itself.
    auto loose = std::make_shared<LayerMask>();
    loose->setName("own");
    EXPECT_EQ(loose->name(), "own");
    EXPECT_EQ(&loose->eventDelegateFor(Component::namePropertyKey), loose.get());
    EXPECT_EQ(std::make_shared<LayerMask>()->displayName(), "Mask");
}

TEST_F(LayerMaskTest, ModesShowTheContentWhereTheSourceSays) {
    struct Case {
        const char* what;
        int64_t mode;
        native::Color sourceColor;
        Rgba underSource, besideSource;
    };
    const Case cases[] = {
        {"alpha", 0, kWhiteSource, kRedPx, kWhitePx},
        {"inverted alpha", 1, kWhiteSource, kWhitePx, kRedPx},
        {"luminance of white", 2, kWhiteSource, kRedPx, kWhitePx},
        {"luminance of black", 2, kBlack, kWhitePx, kWhitePx},
        {"inverted luminance of black", 3, kBlack, kRedPx, kRedPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaskedArtboard board;
        board.file.batchSync([&] {
            auto content = board.group("content", *board.artboard);
            board.rect("red", *content, {10, 10, 90, 90}, kRed);
            auto source = board.group("source", *board.artboard);
            board.rect("cover", *source, {10, 10, 50, 90}, c.sourceColor);
            board.mask(*content, *source, c.mode);
        });
        const Probe probe = board.paint();
        ASSERT_FALSE(probe.image.rgba.empty());
        EXPECT_EQ(probe.at(30, 50), c.underSource);
        EXPECT_EQ(probe.at(70, 50), c.besideSource);
        EXPECT_EQ(probe.at(95, 95), kWhitePx) << "outside the content";
        EXPECT_EQ(board.painted, (std::vector<std::string>{"red", "cover"}))
            << "the hidden source paints only as coverage";
    }
}

TEST_F(LayerMaskTest, TwoMasksOnOneRangeNest) {
    file.batchSync([&] {
        auto content = group("content", *artboard);
        rect("red", *content, {0, 0, 100, 100}, kRed);
        auto left = group("left", *artboard);
        rect("leftCover", *left, {0, 0, 50, 100}, kWhiteSource);
        auto top = group("top", *artboard);
        rect("topCover", *top, {0, 0, 100, 50}, kWhiteSource);
        mask(*content, *left);
        mask(*content, *top);
    });
    const Probe probe = paint();
    EXPECT_EQ(probe.at(25, 25), kRedPx);
    EXPECT_EQ(probe.at(75, 25), kWhitePx);
    EXPECT_EQ(probe.at(25, 75), kWhitePx);
    EXPECT_EQ(probe.at(75, 75), kWhitePx);
}

TEST_F(LayerMaskTest, SourceBesideTheContentErasesItWithoutALayer) {
    struct Case {
        int64_t mode;
        bool erased;
    };
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}}) {
        SCOPED_TRACE(c.mode);
        MaskedArtboard board;
        std::shared_ptr<LayerMask> m;
        board.file.batchSync([&] {
            auto content = board.group("content", *board.artboard);
            board.rect("red", *content, {0, 0, 40, 40}, kRed);
            auto source = board.group("source", *board.artboard);
            board.rect("cover", *source, {60, 60, 100, 100}, kWhiteSource);
            m = board.mask(*content, *source, c.mode);
        });
        board.artboard->computeDrawOrder();
        EXPECT_EQ(board.artboard->maskErasesEverything(*m), c.erased);
        RecordingRenderer recorder(*board.native.runtime->kavoFactory());
        board.artboard->render(recorder);
        const bool opened = !recorder.calls.empty() && recorder.calls.front() == "begin";
        EXPECT_EQ(opened, !c.erased);
        const Probe probe = board.paint();
        EXPECT_EQ(probe.at(20, 20), c.erased ? kWhitePx : kRedPx);
    }
}

TEST_F(LayerMaskTest, MasksWhoseSourcesAreEachOthersContentEndTheirCoverage) {
    std::shared_ptr<Node> a, b;
    file.batchSync([&] {
        a = group("a", *artboard);
        rect("aRect", *a, {0, 0, 60, 100}, kRed);
        b = group("b", *artboard);
        rect("bRect", *b, {40, 0, 100, 100}, kWhiteSource);
        mask(*a, *b);
        mask(*b, *a);
    });
    artboard->computeDrawOrder();
    RecordingRenderer recorder(*native.runtime->kavoFactory());
    artboard->render(recorder);
    // Each mask opens once in the main pass and at most once more inside the
    // other's coverage; then the walk ends.
    EXPECT_LE(std::count(recorder.calls.begin(), recorder.calls.end(), "begin"), 4);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "begin"),
              std::count(recorder.calls.begin(), recorder.calls.end(), "end"));
    const Probe probe = paint();
    EXPECT_FALSE(probe.image.rgba.empty()) << "the native painting ends too";
}

TEST_F(LayerMaskTest, RefusedLayerPaintsTheRangeUnmaskedAndSkipsTheCoverage) {
    file.batchSync([&] {
        auto content = group("content", *artboard);
        rect("red", *content, {0, 0, 100, 100}, kRed);
        auto source = group("source", *artboard);
        rect("cover", *source, {0, 0, 50, 100}, kWhiteSource);
        mask(*content, *source);
    });
    artboard->computeDrawOrder();
    RecordingRenderer recorder(*native.runtime->kavoFactory());
    recorder.opensMasks = false;
    artboard->render(recorder);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"begin"});
}

TEST_F(LayerMaskTest, SelfReferentialAndInvisibleMasksAreLeftOut) {
    std::shared_ptr<Node> content, inner;
    std::shared_ptr<LayerMask> visible;
    file.batchSync([&] {
        content = group("content", *artboard);
        inner = group("inner", *content);
        rect("red", *inner, {0, 0, 100, 100}, kRed);
        auto source = group("source", *artboard);
        rect("cover", *source, {0, 0, 50, 100}, kWhiteSource);
        visible = mask(*content, *source);
    });
    auto selfMask = std::make_shared<LayerMask>();
    selfMask->setParentId(content->id());
    selfMask->setSourceId(inner->id());
    file.batchSync([&] { file.addObject(selfMask); });
    EXPECT_TRUE(selfMask->isSelfReferential());
    EXPECT_EQ(file.resolve<LayerMask>(selfMask->id()), nullptr) << "scrubbed as invalid";

    file.batchSync([&] { visible->setIsVisible(false); });
    const Probe probe = paint();
    EXPECT_EQ(probe.at(75, 50), kRedPx) << "content unmasked";
    EXPECT_EQ(painted, (std::vector<std::string>{"cover", "red"})) << "the source paints normally";
}

TEST_F(LayerMaskTest, GuideOpacityModulatesAroundGuides) {
    std::shared_ptr<PaintedRect> guide;
    file.batchSync([&] {
        rect("top", *artboard, {0, 0, 10, 10}, kRed);
        guide = rect("guide", *artboard, {0, 0, 10, 10}, kRed);
        rect("bottom", *artboard, {0, 0, 10, 10}, kRed);
    });
    guide->setFlag(ComponentFlags::editorGuide);
    artboard->computeDrawOrder();
    RecordingRenderer recorder(*native.runtime->kavoFactory());
    {
        RenderSettingsScope settings(false, false, 0.5);
        artboard->render(recorder);
    }
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"opacity 0.500000", "opacity 2.000000"}));
    EXPECT_EQ(renderGuideOpacity, 1.0) << "the scope puts the default back";
}

}  // namespace
}  // namespace kavo::model

namespace kavo::model {
namespace {

TEST_F(LayerMaskTest, RemovingAComponentWhilePaintingIsACheckedError) {
    std::shared_ptr<PaintedRect> top, other;
    file.batchSync([&] {
        top = rect("top", *artboard, {0, 0, 10, 10}, kRed);
        other = rect("other", *artboard, {0, 0, 10, 10}, kRed);
    });
    artboard->computeDrawOrder();
    other->renderBefore([&](native::Renderer&, const native::Mat2D*) {
        file.batchSync([&] { top->remove(); });
    });
    RecordingRenderer recorder(*native.runtime->kavoFactory());
    EXPECT_THROW(artboard->render(recorder), fractional::ConcurrentModificationError);
}

TEST_F(LayerMaskTest, MaskLayerAboveTheNativeBudgetPaintsTheContentUnmasked) {
    artboard->setWidth(1100);
    artboard->setHeight(1100);
    std::shared_ptr<LayerMask> m;
    file.batchSync([&] {
        auto content = group("content", *artboard);
        rect("red", *content, {0, 0, 1100, 1100}, kRed);
        auto source = group("source", *artboard);
        rect("cover", *source, {0, 0, 550, 1100}, kWhiteSource);
        m = mask(*content, *source);
        // Custom bounds far past the artboard, at a resolution no layer may have.
        m->setUseCustomBounds(true);
        m->boundsXCore(-1e9);
        m->boundsYCore(-1e9);
        m->boundsWidthCore(2e9);
        m->boundsHeightCore(2e9);
        m->setResolution(1e9);
    });
    artboard->computeDrawOrder();
    auto texture = native.makeTexture();
    ASSERT_NE(texture, nullptr);
    texture->makeRenderTexture(1100, 1100);
    ASSERT_TRUE(texture->clear(0xFFFFFFFF));
    {
        auto renderer = texture->makeRenderer();
        artboard->render(*renderer);
        EXPECT_EQ(renderer->maskDepth(), 0u);
    }
    ASSERT_TRUE(texture->flush(1));
    const Probe probe{texture->toImage()};
    EXPECT_EQ(probe.at(800, 500), kRedPx) << "unmasked where the source is not";
}

}  // namespace
}  // namespace kavo::model
