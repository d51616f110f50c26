// Pixel probes of the design stage's overlays on a headless texture: the pixel grid, the
// focus brackets, the measure lines and the view-model connection lines; and the release of
// their paths per viewport.
#include <gtest/gtest.h>

#include "design_stage_test_support.hpp"
#include "editor/kavo/stage/focus_overlay.hpp"
#include "editor/kavo/stage/measure_overlay.hpp"
#include "editor/kavo/stage/pixel_grid.hpp"
#include "kavo_native/render/render_texture.hpp"

namespace kavo::editor {
namespace {

using model::drawing_test::Rgba;
using native::AABB;

constexpr Rgba kDark{0x18, 0x18, 0x18, 255};
constexpr Rgba kBlue{0x33, 0xA7, 0xFF, 255};

class DesignStageDrawingTest : public design_test::DesignStageFixture {
protected:
    DesignStageDrawingTest() {
        viewport.setSize(120, 80);
        viewport.updateInverse();
    }
    ~DesignStageDrawingTest() override {
        if (stage) {
            for (auto* box : added) stage->removeItem(*box);
            stage->setActiveViewport(nullptr);
            stage->dispose();
            stage.reset();  // before the library its paths came from
        }
    }

    model::drawing_test::Probe draw(StageViewport& view) {
        auto texture = nativeLib.makeTexture();
        EXPECT_NE(texture, nullptr);
        if (!texture) return {};
        texture->makeRenderTexture(static_cast<int>(view.width()), static_cast<int>(view.height()));
        EXPECT_TRUE(texture->clear(0xFFFFFFFF));
        stage->drawKavoRenderer(*texture, {0, 0}, {view.width(), view.height()}, view,
                                {view.width(), view.height()}, 1.0, true);
        EXPECT_TRUE(texture->flush(1));
        return {texture->toImage()};
    }

    bool hasPassOfOrder(int order) const {
        for (const auto& pass : stage->drawPassList()) {
            if (pass.order == order) return true;
        }
        return false;
    }

    stage_test::BoxItem& box(AABB bounds) {
        auto& item = boxes.emplace_back(std::make_unique<stage_test::BoxItem>());
        item->setAabb(bounds);
        item->color = 0xFF181818;  // drawn in the background's colour: only chrome shows
        stage->addItem(*item);
        added.push_back(item.get());
        return *item;
    }

    // First, so paths and paints go before their library.
    model::drawing_test::HeadlessNative nativeLib;
    StageViewport viewport;
    std::vector<std::unique_ptr<stage_test::BoxItem>> boxes;
    std::vector<stage_test::BoxItem*> added;
};

// ---- Pixel grid ----

TEST_F(DesignStageDrawingTest, PixelGridFromZoomEight) {
    make();
    // Half a pixel across, so world line k lies on pixel column and row 8k.
    viewport.setViewTransform(native::Mat2D(7.99, 0, 0, 7.99, 0.5, 0.5));
    auto below = draw(viewport);
    EXPECT_EQ(below.at(8, 4), kDark) << "no grid at 7.99";

    viewport.setViewTransform(native::Mat2D(8, 0, 0, 8, 0.5, 0.5));
    auto grid = draw(viewport);
    EXPECT_NE(grid.at(8, 4), kDark) << "a vertical line on world x = 1";
    EXPECT_NE(grid.at(4, 16), kDark) << "a horizontal line on world y = 2";
    EXPECT_NE(grid.at(0, 4), kDark) << "the line on the box's left edge";
    EXPECT_EQ(grid.at(4, 4), kDark) << "between lines";
    EXPECT_GT(grid.at(8, 4).r, kDark.r) << "the difference blend lightens the dark stage";
    EXPECT_EQ(stage->pixelGrid().pathCount(), 1u);

    auto hidden = stage->pixelGrid().suppress();
    EXPECT_EQ(draw(viewport).at(8, 4), kDark);
    hidden.restore();
}

// ---- Focus brackets ----

TEST_F(DesignStageDrawingTest, FocusBracketsAroundTheFocusedBox) {
    std::optional<FocusTarget> target = FocusTarget{AABB(10, 10, 110, 50), false};
    environment.focusTarget = [&] { return target; };
    playing = true;
    viewport.setOption(ViewportOption::focusBrackets, true);
    make();

    auto probe = draw(viewport);
    ASSERT_TRUE(hasPassOfOrder(FocusOverlay::passOrder));
    // A 100 x 40 box grows to (7, 7)-(113, 53) with arms of 12 and a 2 px stroke.
    EXPECT_EQ(probe.at(12, 6), kBlue) << "top-left arm";
    EXPECT_EQ(probe.at(6, 12), kBlue) << "left arm of the top-left corner";
    EXPECT_EQ(probe.at(30, 6), kDark) << "between the arms";
    EXPECT_EQ(probe.at(6, 30), kDark);
    EXPECT_EQ(probe.at(108, 53), kBlue) << "bottom-right arm";
    EXPECT_EQ(probe.at(60, 30), kDark) << "the box itself is not filled";

    // A 10 x 4 box gets arms of 5: (47, 47)-(63, 57).
    target = FocusTarget{AABB(50, 50, 60, 54), true};
    theme["iconNeutral"] = 0xFF00FF00;
    probe = draw(viewport);
    EXPECT_EQ(probe.at(50, 46), (Rgba{0, 255, 0, 255})) << "neutral colour inside hosted artboards";
    EXPECT_EQ(probe.at(54, 46), kDark) << "arm of 5 ends at 52";
}

TEST_F(DesignStageDrawingTest, FocusBracketsOnlyWhilePlayingWithTheOption) {
    environment.focusTarget = [] { return FocusTarget{AABB(10, 10, 50, 50), false}; };
    make();
    struct Case {
        const char* name;
        bool playing;
        bool brackets;
        bool finalPlayback;
        bool shown;
    };
    const Case cases[] = {
        {"not playing", false, true, false, false},
        {"option off", true, false, false, false},
        {"final playback", true, true, true, false},
        {"shown", true, true, false, true},
    };
    for (const Case& c : cases) {
        playing = c.playing;
        viewport.setOption(ViewportOption::focusBrackets, c.brackets);
        viewport.setOption(ViewportOption::showFinalPlayback, c.finalPlayback);
        draw(viewport);
        EXPECT_EQ(hasPassOfOrder(FocusOverlay::passOrder), c.shown) << c.name;
    }
}

// ---- Measure overlay ----

class MeasureDrawingTest : public DesignStageDrawingTest {
protected:
    MeasureDrawingTest() {
        held.insert("alternate");
        // Labels 8 x 6 with no digits drawn.
        environment.shapeMeasureText = [](const std::string&, native::Factory&) {
            return MeasureTextShape{nullptr, {8, 6}};
        };
        viewport.setViewTransform(native::Mat2D(1, 0, 0, 1, 0.5, 0.5));
    }
    // A stage with `selected` selected and `target` hovered.
    void measureBetween(AABB selected, AABB target) {
        make();
        auto& selectedBox = box(selected);
        auto& targetBox = box(target);
        harness.file->selection.select(selectedBox);
        stage->setHoverItem(&targetBox);
    }
};

TEST_F(MeasureDrawingTest, TargetBelowGetsOneVerticalLineThroughTheOverlap) {
    measureBetween(AABB(0, 0, 20, 10), AABB(10, 30, 40, 40));

    auto probe = draw(viewport);
    ASSERT_TRUE(hasPassOfOrder(MeasureOverlay::passOrder));
    // The overlap is x 10..20, so the line runs down x = 15 from y 10 to 30.
    EXPECT_EQ(probe.at(15, 11), kBlue) << "first dash";
    EXPECT_EQ(probe.at(15, 15), kDark) << "the gap after a dash of 4";
    EXPECT_EQ(probe.at(12, 10), kBlue) << "the cap at the selection's edge";
    EXPECT_EQ(probe.at(18, 30), kBlue) << "the cap at the target's edge";
    EXPECT_EQ(probe.at(15, 20), kBlue) << "the label box centred on the line";
    EXPECT_EQ(probe.at(25, 20), kDark) << "one line only";
    EXPECT_EQ(stage->measureOverlay().verticalText().value(), 20);
    EXPECT_EQ(stage->measureOverlay().verticalText().text(), "20");
}

TEST_F(MeasureDrawingTest, TargetUpLeftGetsAnLWithGuides) {
    measureBetween(AABB(50, 50, 70, 70), AABB(10, 10, 20.5, 30));
    auto probe = draw(viewport);
    EXPECT_EQ(stage->measureOverlay().verticalText().value(), 20) << "50 - 30";
    EXPECT_EQ(stage->measureOverlay().horizontalText().value(), 29.5) << "50 - 20.5";
    EXPECT_EQ(stage->measureOverlay().horizontalText().text(), "29.5");
    EXPECT_EQ(probe.at(50, 40), kBlue) << "the vertical line up x = 50 (label box)";
    EXPECT_EQ(stage->measureOverlay().pathPool().pathCount(viewport), 10u)
        << "two lines of four paths and two guides";
    draw(viewport);
    EXPECT_EQ(stage->measureOverlay().pathPool().pathCount(viewport), 10u) << "reused";
}

TEST_F(MeasureDrawingTest, NothingForOverlapsOrWhenInactive) {
    make();
    auto& selected = box(AABB(0, 0, 20, 20));
    auto& target = box(AABB(10, 10, 30, 30));
    harness.file->selection.select(selected);
    stage->setHoverItem(&target);
    auto probe = draw(viewport);
    EXPECT_TRUE(hasPassOfOrder(MeasureOverlay::passOrder)) << "active, but draws nothing";
    EXPECT_EQ(probe.at(25, 25), kDark);

    stage_test::LoggedTool other("pen");
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> unset;
    };
    const Case cases[] = {
        {"alternate released", [&] { held.erase("alternate"); }, [&] { held.insert("alternate"); }},
        {"another tool", [&] { stage->setTool(other); }, [&] { stage->setTool(tool); }},
        {"empty selection", [&] { harness.file->selection.clear(); },
         [&] { harness.file->selection.select(selected); }},
        {"no hover", [&] { stage->setHoverItem(nullptr); }, [&] { stage->setHoverItem(&target); }},
        {"hovering the selection", [&] { stage->setHoverItem(&selected); },
         [&] { stage->setHoverItem(&target); }},
    };
    for (const Case& c : cases) {
        c.set();
        draw(viewport);
        EXPECT_FALSE(hasPassOfOrder(MeasureOverlay::passOrder)) << c.name;
        c.unset();
    }
}

TEST_F(MeasureDrawingTest, DeepClickMeasuresTheFrontMostHitComponent) {
    placeArtboard(AABB(0, 0, 120, 80));
    make();
    auto inArtboard = [&](AABB bounds) -> stage_test::BoxItem& {
        auto node = std::make_shared<model::Node>();
        node->setParentId(artboard->id());
        document.addObject(node);
        auto& item = *boxes.emplace_back(std::make_unique<stage_test::BoxItem>());
        item.initialize(node);
        item.setAabb(bounds);
        stage->addItem(item);
        added.push_back(&item);
        return item;
    };
    auto& selected = inArtboard(AABB(0, 0, 20, 10));
    auto& hovered = inArtboard(AABB(10, 30, 40, 40));
    inArtboard(AABB(60, 30, 80, 40));  // behind
    inArtboard(AABB(60, 30, 80, 40));  // in front: equal order, the later wins
    ASSERT_EQ(selected.artboard(), artboard.get());
    harness.file->selection.select(selected);
    stage->setHoverItem(&hovered);
    stage->setActiveViewport(&viewport);
    stage->updateWorldMouse(70.5, 35.5, &viewport);

    draw(viewport);
    EXPECT_EQ(stage->measureOverlay().verticalText().value(), 20);
    EXPECT_EQ(stage->measureOverlay().horizontalText().value(), 0) << "below: no horizontal line";

    held.insert("deep-click");
    EXPECT_NE(stage->measureOverlay().resolveHoverTarget(), &hovered);
    draw(viewport);
    EXPECT_EQ(stage->measureOverlay().horizontalText().value(), 40) << "60 - 20";
}

TEST_F(MeasureDrawingTest, SelectionsInOtherArtboardsAreIgnored) {
    placeArtboard(AABB(0, 0, 120, 80));
    make();
    auto node = std::make_shared<model::Node>();
    node->setParentId(artboard->id());
    document.addObject(node);
    auto& selected = box(AABB(0, 0, 20, 10));  // in no artboard
    auto& target = box(AABB(10, 30, 40, 40));
    target.initialize(node);
    harness.file->selection.select(selected);
    stage->setHoverItem(&target);
    auto probe = draw(viewport);
    EXPECT_EQ(stage->measureOverlay().verticalText().value(), 0) << "nothing measured";
    EXPECT_EQ(probe.at(15, 20), kDark);
}

TEST(MeasureTextTest, LabelsShowTwoDecimalsAtMost) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{12, "12"},      {12.5, "12.5"}, {3.14159, "3.14"},
                          {0.005, "0.01"}, {2.999, "3"},   {0, "0"}};
    for (const Case& c : cases) EXPECT_EQ(MeasureText::format(c.value), c.text) << c.value;
}

// ---- Connection lines ----

TEST_F(DesignStageDrawingTest, ConnectionLineFromArtboardCentreToInstance) {
    placeArtboard(AABB(0, 0, 20, 20));
    auto instance = placeInstance({90, 10});
    bindings[artboard.get()] = instance;
    backboard->setColorValue(static_cast<int64_t>(0xFFFFFFFF));
    viewport.setViewTransform(native::Mat2D(1, 0, 0, 1, 0.5, 0.5));
    make();
    stage->invalidateConnectionBounds(artboard.get());
    auto probe = draw(viewport);
    ASSERT_EQ(stage->connectionCount(), 1u) << "aligned before the draw";
    EXPECT_EQ(probe.at(50, 10), (Rgba{0, 0, 0, 255})) << "opaque black on a white stage";
    EXPECT_EQ(probe.at(50, 30), (Rgba{255, 255, 255, 255}));

    offStage.insert(instance.get());
    probe = draw(viewport);
    EXPECT_EQ(probe.at(50, 10), (Rgba{255, 255, 255, 255})) << "hidden off the stage";
    EXPECT_EQ(stage->connectionCount(), 1u) << "but the item stays";
}

// ---- Per-viewport paths ----

TEST_F(MeasureDrawingTest, DisposingAViewportFreesOnlyItsPaths) {
    environment.focusTarget = [] { return FocusTarget{AABB(0, 30, 10, 40), false}; };
    playing = true;
    measureBetween(AABB(0, 0, 20, 10), AABB(10, 30, 40, 40));
    StageViewport second;
    second.setSize(120, 80);
    for (StageViewport* view : {&viewport, &second}) {
        view->setViewTransform(native::Mat2D(8, 0, 0, 8, 0, 0));
        view->setOption(ViewportOption::focusBrackets, true);
        draw(*view);
    }
    ASSERT_EQ(stage->measureOverlay().pathPool().viewportCount(), 2u);
    ASSERT_EQ(stage->focusOverlay().pathCount(), 2u);
    ASSERT_EQ(stage->pixelGrid().pathCount(), 2u);

    stage->viewportDisposed(viewport);
    EXPECT_EQ(stage->measureOverlay().pathPool().viewportCount(), 1u);
    EXPECT_EQ(stage->measureOverlay().pathPool().pathCount(viewport), 0u);
    EXPECT_GT(stage->measureOverlay().pathPool().pathCount(second), 0u);
    EXPECT_EQ(stage->focusOverlay().pathCount(), 1u);
    EXPECT_EQ(stage->pixelGrid().pathCount(), 1u);

    draw(second);  // the other viewport keeps drawing with its own paths
    EXPECT_EQ(stage->focusOverlay().pathCount(), 1u);
}

}  // namespace
}  // namespace kavo::editor
