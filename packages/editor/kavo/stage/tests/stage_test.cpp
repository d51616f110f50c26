#include "editor/kavo/stage/stage.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "editor/kavo/stage/stage_item.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"
#include "kavo_native/canvas/ffi_tresk_factory.hpp"
#include "kavo_native/canvas/tresk_bindings.hpp"
#include "kavo_native/canvas/tresk_canvas.hpp"
#include "kavo_native/canvas/tresk_renderer.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "stage_test_support.hpp"

namespace kavo::editor {
namespace {

using native::AABB;
using native::Mat2D;
using stage_test::AdvancingBox;
using stage_test::BoxItem;
using stage_test::CachingBox;
using stage_test::LoggedTool;
using stage_test::TestStage;
using Log = std::vector<std::string>;

// Paths and paints that record what is done to them.
class RecordingPath : public native::RenderPath {
public:
    std::vector<native::Vec2D> points;
    void moveTo(double x, double y) override { points.emplace_back(x, y); }
    void lineTo(double x, double y) override { points.emplace_back(x, y); }
    void cubicTo(double, double, double, double, double, double) override {}
    void close() override {}
    void setFillType(native::PathFillType) override {}
    native::PathFillType fillType() const override { return native::PathFillType::nonZero; }
    void reset() override { points.clear(); }
    void addPath(native::RenderPath&, const Mat2D&) override {}
    AABB computeBounds(const Mat2D&) override { return {}; }
    bool hitTest(const native::Vec2D&, double, const Mat2D&) override { return false; }
    std::vector<native::PathCommand> commands() override { return {}; }
};

class RecordingPaint : public native::RenderPaint {
public:
    double thickness = 0;
    native::Color color = 0;
    void setStyle(native::PaintingStyle) override {}
    void setColor(native::Color v) override { color = v; }
    void setThickness(double v) override { thickness = v; }
    void setJoin(native::StrokeJoin) override {}
    void setCap(native::StrokeCap) override {}
    void setBlendMode(native::BlendMode) override {}
    void setFeather(double) override {}
    void setAdditiveness(double) override {}
    void setStrokePosition(native::StrokePosition) override {}
    void setGradient(std::shared_ptr<const native::RenderGradient>) override {}
};

class RecordingFactory : public native::Factory {
public:
    std::unique_ptr<native::RenderPath> makePath(bool) override {
        return std::make_unique<RecordingPath>();
    }
    std::unique_ptr<native::RenderPaint> makePaint() override {
        return std::make_unique<RecordingPaint>();
    }
    std::unique_ptr<native::RenderImage> decodeImage(const std::vector<uint8_t>&) override {
        return nullptr;
    }
    std::unique_ptr<native::RenderBuffer> makeVertexBuffer(int) override { return nullptr; }
    std::unique_ptr<native::RenderBuffer> makeIndexBuffer(int) override { return nullptr; }
    bool isSupported() const override { return true; }
};

// Logs the state calls and each stroke: its corners and the paint's thickness.
class RecordingRenderer : public native::Renderer {
public:
    RecordingFactory recordingFactory;
    Log calls;
    native::Factory& factory() override { return recordingFactory; }
    void save() override { calls.push_back("save"); }
    void restore() override { calls.push_back("restore"); }
    void transform(const Mat2D&) override { calls.push_back("transform"); }
    void clipPath(native::RenderPath&) override {}
    void drawPath(native::RenderPath& path, native::RenderPaint& paint) override {
        auto& p = static_cast<RecordingPath&>(path);
        std::string text = "draw";
        for (auto& pt : p.points) text += " " + std::to_string(int(pt.x)) + "," + std::to_string(int(pt.y));
        text += " w" + std::to_string(static_cast<RecordingPaint&>(paint).thickness);
        calls.push_back(text);
        lastColor = static_cast<RecordingPaint&>(paint).color;
    }
    void drawImage(native::RenderImage&, native::BlendMode, double,
                   std::optional<native::ImageSampler>, std::optional<double>) override {}
    void drawImageMesh(native::RenderImage&, native::RenderBuffer&, native::RenderBuffer&,
                       native::RenderBuffer&, native::BlendMode, double,
                       std::optional<native::ImageSampler>, std::optional<double>) override {}
    void modulateOpacity(double v) override { calls.push_back("opacity " + std::to_string(v)); }
    bool beginMask(native::MaskMode, const AABB&, uint64_t, double) override { return false; }
    void beginMaskSource() override {}
    void endMask() override {}
    native::Color lastColor = 0;
};

class Delegate : public StageDelegate {
public:
    bool attached = true;
    int repaints = 0;
    std::function<void()> onRepaint;
    bool isAttached() const override { return attached; }
    void requestRepaint() override {
        ++repaints;
        if (onRepaint) onRepaint();
    }
};

class StageTest : public ::testing::Test {
protected:
    StageTest() {
        viewport.setSize(100, 100);
        viewport.updateInverse();
    }
    ~StageTest() override {
        stage.reset();
    }
    TestStage& make(StageEnvironment environment = {}) {
        stage = std::make_unique<TestStage>(*harness.file, tool, std::move(environment));
        stage->setActiveViewport(&viewport);
        return *stage;
    }
    std::shared_ptr<BoxItem> box(const std::string& name, AABB bounds = AABB(0, 0, 10, 10)) {
        auto item = std::make_shared<BoxItem>();
        item->name = name;
        item->log = &log;
        item->setAabb(bounds);
        return item;
    }

    Log log;
    stage_test::OpenFileHarness harness;
    LoggedTool tool{"auto", &log};
    StageViewport viewport;
    std::unique_ptr<TestStage> stage;
};

// ---- Items and the tree ----

TEST_F(StageTest, AddingTwiceKeepsOneLeafAndRemovalIsOnlyByItsStage) {
    auto& s = make();
    auto a = box("a");
    EXPECT_EQ(a->proxyId(), -1);
    EXPECT_TRUE(s.addItem(*a));
    EXPECT_FALSE(s.addItem(*a));
    EXPECT_EQ(s.tree().toList().size(), 1u);
    EXPECT_EQ(a->stage(), &s);

    TestStage other(*harness.file, tool);
    EXPECT_FALSE(other.removeItem(*a));
    int removals = 0;
    auto sub = a->stageRemovalNotifier().listen([&] { ++removals; });
    EXPECT_TRUE(s.removeItem(*a));
    EXPECT_EQ(a->proxyId(), -1);
    EXPECT_EQ(a->stage(), nullptr);
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(s.removeItem(*a));
    EXPECT_TRUE(s.tree().toList().empty());
}

TEST_F(StageTest, BoundsFlowIntoTheTreeOnlyWhenTheyChange) {
    auto& s = make();
    auto a = box("a");
    EXPECT_EQ(BoxItem().aabb().minX(), std::numeric_limits<double>::max()) << "starts inverted";
    s.addItem(*a);
    s.advance(0);
    EXPECT_FALSE(s.needsAdvance());
    a->setAabb(AABB(0, 0, 10, 10));
    EXPECT_FALSE(s.needsAdvance()) << "an equal box reaches no stage";
    a->setAabb(AABB(50, 50, 60, 60));
    EXPECT_TRUE(s.needsAdvance());
    std::vector<StageItem*> found;
    s.tree().query(AABB(55, 55, 56, 56), [&](int, StageItem* i) { return found.push_back(i), true; });
    EXPECT_EQ(found, std::vector<StageItem*>{a.get()});
}

TEST_F(StageTest, ObjectsBecomeLinkedItemsAndNonAutomaticOnesStayOff) {
    model::spine_test::DocumentFixture document;
    auto node = document.addNode<model::Node>(*document.artboard);
    auto& s = make();
    EXPECT_EQ(s.initComponent(document.artboard), nullptr) << "no kind for artboards here";
    StageItem* item = s.initComponent(node);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(node->userData().get(), item);
    EXPECT_EQ(item->component(), node.get());
    EXPECT_NE(item->proxyId(), -1);

    s.wipe();
    EXPECT_EQ(item->proxyId(), -1);
    StageItem* again = s.initComponent(node);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->proxyId(), -1) << "after a wipe an object gets a new item normally";

    // An item that does not join on its own is linked but off the stage.
    s.automatic = false;
    auto other = document.addNode<model::Node>(*document.artboard);
    StageItem* waiting = s.initComponent(other);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(other->userData().get(), waiting);
    EXPECT_EQ(waiting->proxyId(), -1);
    EXPECT_EQ(waiting->stage(), nullptr) << "never told it was added";
}

// ---- Solo ----

TEST_F(StageTest, SoloEndsWhenItsLastItemLeavesOrTheSelectionLeavesIt) {
    auto& s = make();
    auto a = box("a"), b = box("b"), c = box("c");
    for (auto* i : {a.get(), b.get(), c.get()}) s.addItem(*i);
    log.clear();
    s.solo(Stage::SoloSet{a.get(), b.get()});
    EXPECT_EQ(log, (Log{"solo a", "solo b"}));
    log.clear();
    s.solo(Stage::SoloSet{a.get(), b.get()});
    EXPECT_TRUE(log.empty()) << "the same set again does nothing";

    s.removeItem(*a);
    EXPECT_EQ(log, (Log{"removed a", "unsolo a", "solo b"}));
    log.clear();
    harness.file->selection.select(*b);
    s.removeItem(*b);
    EXPECT_EQ(s.soloItems(), nullptr);
    EXPECT_TRUE(harness.file->selection.isEmpty());
    EXPECT_EQ(log, (Log{"removed b", "unsolo b"}));

    // Selecting outside the set ends solo and keeps the selection minus items off the stage.
    s.addItem(*a);
    s.solo(Stage::SoloSet{a.get()});
    harness.file->selection.select(*c);
    EXPECT_EQ(s.soloItems(), nullptr);
    EXPECT_EQ(harness.file->selection.items(), std::vector<SelectableItem*>{c.get()});
}

TEST_F(StageTest, CancelEndsSoloAndSelectsItsItems) {
    auto& s = make();
    auto a = box("a");
    s.addItem(*a);
    shortcuts::ShortcutAction cancel("cancel");
    EXPECT_FALSE(harness.file->triggerAction(cancel)) << "nothing soloed: offered on";
    s.solo(Stage::SoloSet{a.get()});
    EXPECT_TRUE(harness.file->triggerAction(cancel));
    EXPECT_EQ(s.soloItems(), nullptr);
    EXPECT_TRUE(a->isSelected());
}

// ---- Hover ----

TEST_F(StageTest, RemovingTheHoverItemTellsTheTool) {
    auto& s = make();
    auto a = box("a");
    s.addItem(*a);
    a->setHovered(true);
    EXPECT_EQ(s.hoverItem(), a.get());
    log.clear();
    s.setHoverItem(a.get());
    EXPECT_TRUE(log.empty()) << "the same hover item again tells no one";
    s.removeItem(*a);
    EXPECT_EQ(s.hoverItem(), nullptr);
    EXPECT_FALSE(a->isHovered());
    EXPECT_EQ(log, (Log{"hover none", "removed a"}));
}

// ---- Advancers, path caches, delegates ----

TEST_F(StageTest, AdvancersRunUntilDoneAndWalkedSetsRefuseChanges) {
    auto& s = make();
    AdvancingBox mover;
    int frames = 0;
    mover.step = [&](double) { return ++frames < 3; };
    s.addItem(mover);
    EXPECT_EQ(s.advancerCount(), 1u);
    s.advance(0.016);
    EXPECT_TRUE(s.needsAdvance());
    s.advance(0.016);
    s.advance(0.016);
    EXPECT_FALSE(s.needsAdvance());

    auto extra = box("extra");
    mover.step = [&](double) { return s.addItem(*extra); };
    EXPECT_THROW(s.advance(0), std::logic_error);
    EXPECT_EQ(extra->proxyId(), -1) << "refused before anything changed";
    mover.step = [&](double) { return s.removeItem(mover); };
    EXPECT_THROW(s.advance(0), std::logic_error);
    mover.step = [&](double) {
        s.wipe();
        return false;
    };
    EXPECT_THROW(s.advance(0), std::logic_error);
    mover.step = [](double) { return false; };
    s.advance(0);
    EXPECT_EQ(s.advancerCount(), 1u);

    // The tree refuses the same while it is walked, before anything changed.
    s.tree().all([&](int, StageItem* item) {
        EXPECT_THROW(item->setAabb(AABB(500, 500, 501, 501)), std::logic_error);
        EXPECT_THROW(s.removeItem(*item), std::logic_error);
        EXPECT_THROW(s.addItem(*extra), std::logic_error);
    });
    EXPECT_EQ(mover.aabb().minX(), std::numeric_limits<double>::max()) << "the box is unchanged";
    EXPECT_NE(mover.proxyId(), -1);
    EXPECT_EQ(extra->proxyId(), -1);

    Delegate view, other;
    s.delegateTo(view);
    view.onRepaint = [&] { s.delegateTo(other); };
    EXPECT_THROW(s.markNeedsRedraw(), std::logic_error);
    view.onRepaint = nullptr;
    view.attached = false;
    s.markNeedsRedraw();
    EXPECT_EQ(view.repaints, 1) << "a detached view is not asked";
    EXPECT_EQ(s.delegate(), &view);
}

TEST_F(StageTest, WipeForgetsItemsWithoutTellingThemAndStopsAdvancing) {
    auto& s = make();
    AdvancingBox mover;
    CachingBox cache;
    auto a = box("a");
    int advanced = 0;
    mover.step = [&](double) { return ++advanced, true; };
    s.addItem(mover);
    s.addItem(cache);
    s.addItem(*a);
    s.solo(Stage::SoloSet{a.get()});
    a->setHovered(true);
    log.clear();
    s.wipe();
    EXPECT_EQ(a->proxyId(), -1);
    EXPECT_EQ(mover.proxyId(), -1);
    EXPECT_EQ(cache.released, 1);
    EXPECT_EQ(s.pathCacheCount(), 0u);
    EXPECT_EQ(s.advancerCount(), 0u);
    EXPECT_EQ(s.soloItems(), nullptr);
    EXPECT_EQ(s.hoverItem(), nullptr);
    EXPECT_TRUE(s.tree().toList().empty());
    EXPECT_EQ(log, (Log{"hover none"})) << "no removedFromStage, no onSoloChanged";
    s.advance(0);
    EXPECT_EQ(advanced, 0) << "a wiped item is not advanced";
    EXPECT_TRUE(s.addItem(*a));
}

TEST_F(StageTest, ItemsAndStagesMayGoAwayInEitherOrder) {
    auto& s = make();
    auto kept = box("kept");
    s.addItem(*kept);
    harness.file->selection.select(*kept);
    auto restore = s.hideHandles();
    {
        auto gone = box("gone");
        s.addItem(*gone);
        harness.file->selection.select(*gone, true);
        s.solo(Stage::SoloSet{gone.get()});
        s.setHoverItem(gone.get());
    }
    EXPECT_EQ(s.tree().toList(), std::vector<StageItem*>{kept.get()});
    EXPECT_EQ(s.soloItems(), nullptr);
    EXPECT_EQ(s.hoverItem(), nullptr);

    // An item destroyed inside a walk of the tree leaves a hole the walk skips.
    auto inWalk = std::make_unique<BoxItem>();
    inWalk->setAabb(AABB(0, 0, 1, 1));
    s.addItem(*inWalk);
    s.tree().all([&](int, StageItem* i) {
        if (i == inWalk.get()) inWalk.reset();
    });
    EXPECT_EQ(s.tree().toList(), std::vector<StageItem*>{kept.get()});

    s.dispose();
    stage.reset();
    EXPECT_EQ(kept->stage(), nullptr);
    EXPECT_FALSE(restore.restore()) << "a restore after the stage went does nothing";
}

// ---- Suppressions ----

TEST_F(StageTest, SuppressionsNestAndRestoreOnce) {
    struct Nesting {
        const char* what;
        std::function<core::RestoreCallback(Stage&)> hide;
        std::function<bool(Stage&)> inEffect;
    };
    const std::vector<Nesting> kinds = {
        {"handles", [](Stage& s) { return s.hideHandles(); },
         [](Stage& s) { return s.isHidingHandles(); }},
        {"selection chrome", [](Stage& s) { return s.hideSelectionChrome(); },
         [](Stage& s) { return !s.showSelectionBounds() && s.isHidingHandles(); }},
        {"selection", [](Stage& s) { return s.hideSelection(); },
         [](Stage& s) { return !s.showSelection() && s.isSelectionSuppressed(); }},
        {"selection bounds", [](Stage& s) { return s.hideSelectionBounds(); },
         [](Stage& s) { return !s.showSelectionBounds(); }},
        {"selection suppression", [](Stage& s) { return s.suppressSelection(); },
         [](Stage& s) { return s.isSelectionSuppressed(); }},
    };
    auto& s = make();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        auto first = kind.hide(s);
        auto second = kind.hide(s);
        EXPECT_TRUE(kind.inEffect(s));
        EXPECT_FALSE(first.restore());
        EXPECT_TRUE(kind.inEffect(s)) << "one level is left";
        EXPECT_TRUE(second.restore());
        EXPECT_FALSE(kind.inEffect(s));
        EXPECT_FALSE(second.restore()) << "a restore runs once";
        EXPECT_FALSE(first.restore());
        EXPECT_FALSE(kind.inEffect(s));
    }
    s.hideCursor();
    EXPECT_FALSE(s.showSelection());
    s.showCursor();

    auto a = box("a");
    s.addItem(*a);
    int updates = 0;
    auto outer = s.suppressBoundsUpdate();
    auto inner = s.suppressBoundsUpdate();
    s.deferBoundsUpdate(*a, [&] { ++updates; });
    s.deferBoundsUpdate(*a, [&] { ++updates; });
    EXPECT_FALSE(inner.restore());
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(outer.restore());
    EXPECT_EQ(updates, 1) << "once, when the last suppression ends";
    s.deferBoundsUpdate(*a, [&] { ++updates; });
    EXPECT_EQ(updates, 2);
}

TEST_F(StageTest, BoundingBoxesShowAgain800MsAfterTheFirstHide) {
    auto now = std::chrono::system_clock::time_point{};
    StageEnvironment environment;
    environment.clock = [&] { return now; };
    auto& s = make(std::move(environment));
    s.hideSelectionBoundingBoxes(true);
    now += std::chrono::milliseconds(500);
    s.hideSelectionBoundingBoxes(false);
    EXPECT_FALSE(s.showSelection());
    EXPECT_TRUE(s.isHidingHandles());
    now += std::chrono::milliseconds(301);
    s.advance(0);
    EXPECT_TRUE(s.showSelection()) << "a later call does not extend the hide";
    EXPECT_FALSE(s.isHidingHandles());

    s.hideSelectionBoundingBoxes(true);
    s.wipe();
    EXPECT_TRUE(s.showSelection()) << "a wipe drops the timer, so it shows them at once";
    EXPECT_FALSE(s.isHidingHandles());
}

TEST_F(StageTest, SelectingAnItemMakesItsArtboardActive) {
    model::spine_test::DocumentFixture document;
    auto other = document.file.addObject(std::make_shared<model::Artboard>());
    auto node = document.addNode<model::Node>(*other);
    auto& s = make();
    StageItem* item = s.initComponent(node);
    ASSERT_NE(item, nullptr);
    harness.file->selection.select(*item);
    EXPECT_EQ(document.file.activeArtboard(), other.get());
}

TEST_F(StageTest, SelectionHandlersSeeOnlyTheirType) {
    auto& s = make();
    auto a = box("a");
    s.addItem(*a);
    int offered = 0;
    auto restorer = s.addSelectionHandler<BoxItem>([&](BoxItem&) { return ++offered, true; });
    EXPECT_FALSE(harness.file->selection.select(*a)) << "claimed by the handler";
    SelectableItem row;
    EXPECT_TRUE(harness.file->selection.select(row)) << "not a box: offered to no one";
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(restorer->restore());
    EXPECT_TRUE(harness.file->selection.select(*a));
    harness.file->selection.clear();
}

TEST_F(StageTest, ADrawingToolHidesChromeOnlyInDesignModeWithTheSetting) {
    utilities::ValueNotifier<bool> setting{true};
    StageEnvironment environment;
    environment.hideChromeWhileDrawing = &setting;
    auto& s = make(std::move(environment));
    Delegate view;
    s.delegateTo(view);
    LoggedTool pencil("pencil");
    pencil.hidesChrome = true;
    s.setTool(pencil);
    EXPECT_EQ(view.repaints, 1) << "switching to a chrome-hiding tool repaints";
    EXPECT_FALSE(s.showSelectionBounds());
    harness.file->editorModeNotifier.setValue(EditorMode::animate);
    EXPECT_TRUE(s.showSelectionBounds());
    harness.file->editorModeNotifier.setValue(EditorMode::design);
    setting.setValue(false);
    EXPECT_TRUE(s.showSelectionBounds());
    setting.setValue(true);
    int before = view.repaints;
    s.setTool(tool);
    EXPECT_EQ(view.repaints, before + 1) << "back to the auto tool repaints at once";
    EXPECT_TRUE(s.showSelectionBounds());
}

TEST_F(StageTest, ARefusingToolFallsBackAndAnInvalidOneIsReplaced) {
    auto& s = make();
    LoggedTool picky("picky", &log);
    picky.accepts = false;
    log.clear();
    s.setTool(picky);
    EXPECT_EQ(&s.tool(), &tool);
    EXPECT_EQ(log, (Log{"activate picky"})) << "the auto tool is current already";
    LoggedTool other("other", &log);
    s.setTool(other);
    other.valid = false;
    auto a = box("a");
    s.addItem(*a);
    s.advance(0);
    EXPECT_EQ(&s.tool(), &tool) << "validated in the next advance";
}

// ---- Draw passes ----

TEST_F(StageTest, DrawOrderAndBaseDrawPasses) {
    auto loose = box("loose");
    EXPECT_EQ(loose->drawOrder(), -100) << "no stage";
    auto& s = make();
    s.setActiveViewport(nullptr);
    s.addItem(*loose);
    EXPECT_EQ(loose->drawOrder(), -100) << "no active viewport";
    s.setActiveViewport(&viewport);
    EXPECT_EQ(loose->drawOrder(), 1);
    EXPECT_EQ(loose->drawPasses(viewport).size(), 1u);
    harness.file->selection.select(*loose);
    auto passes = loose->drawPasses(viewport);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_TRUE(passes[0].inWorldSpace);
    EXPECT_FALSE(passes[1].inWorldSpace);
    EXPECT_EQ(passes[1].order, 10);
    auto restore = s.hideSelectionBounds();
    EXPECT_EQ(loose->drawPasses(viewport).size(), 1u);
    restore.restore();
    auto hidden = s.hideSelection();
    EXPECT_EQ(loose->drawPasses(viewport).size(), 1u);
}

// Passes of the tool at their orders, each logging itself into the renderer's calls.
struct PassOrderCase {
    const char* what;
    std::vector<std::pair<int, bool>> passes;  // order, world space
    Log expected;
};

TEST_F(StageTest, PassesRunByOrderSwitchingSpacesOnlyWhenTheyChange) {
    const std::vector<PassOrderCase> cases = {
        {"orders 10 and -3 draw -3 first",
         {{10, true}, {-3, true}},
         {"save", "transform", "pass -3", "pass 10", "restore"}},
        {"world, world, screen, world",
         {{1, true}, {2, true}, {3, false}, {4, true}},
         {"save", "transform", "pass 1", "pass 2", "restore", "pass 3", "save", "transform",
          "pass 4", "restore"}},
        {"a last screen pass leaves nothing to undo",
         {{5, false}, {1, true}},
         {"save", "transform", "pass 1", "restore", "pass 5"}},
    };
    auto& s = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool.passes.clear();
        for (auto [order, world] : c.passes) {
            tool.passes.push_back({world, order, [order](native::Renderer& r, const StageDrawPass&) {
                                       static_cast<RecordingRenderer&>(r).calls.push_back(
                                           "pass " + std::to_string(order));
                                   }});
        }
        // A pass that draws nothing is skipped without a switch of space.
        tool.passes.push_back({false, 2, {}});
        RecordingRenderer renderer;
        s.drawPasses(renderer, viewport);
        EXPECT_EQ(renderer.calls, c.expected);
    }
    tool.passes.clear();
}

TEST_F(StageTest, EqualOrdersAllDrawAndHiddenSelectedItemsGetOnlyABoundsPass) {
    auto& s = make();
    auto a = box("a"), b = box("b"), c = box("c");
    for (auto* i : {a.get(), b.get(), c.get()}) s.addItem(*i);
    RecordingRenderer renderer;
    s.drawPasses(renderer, viewport);
    EXPECT_EQ(s.drawPassList().size(), 3u);
    for (const auto& p : s.drawPassList()) EXPECT_EQ(p.order, 1);

    // A hidden selected item with an oriented box: its bounds only, in screen space.
    model::spine_test::DocumentFixture document;
    auto node = document.addNode<model::Node>(*document.artboard);
    StageItem* item = s.initComponent(node);
    item->setAabb(AABB(0, 0, 5, 5));
    harness.file->selection.select(*item);
    document.file.batchSync([&] { node->setFlag(model::ComponentFlags::editorHidden); });
    s.drawPasses(renderer, viewport);
    auto bounds = std::count_if(s.drawPassList().begin(), s.drawPassList().end(),
                                [](const StageDrawPass& p) { return !p.inWorldSpace; });
    EXPECT_EQ(bounds, 0) << "no oriented box, no bounds pass";
    item->setObb(OBB(AABB(0, 0, 5, 5), Mat2D()));
    s.drawPasses(renderer, viewport);
    ASSERT_EQ(s.drawPassList().size(), 4u);
    EXPECT_FALSE(s.drawPassList().back().inWorldSpace);
    EXPECT_EQ(s.drawPassList().back().order, 10);
}

TEST_F(StageTest, GuidesDimAndHideByTheirViewportOptions) {
    model::spine_test::DocumentFixture document;
    auto node = document.addNode<model::Node>(*document.artboard);
    document.file.batchSync([&] { node->setFlag(model::ComponentFlags::editorGuide); });
    bool guideLayers = true;
    StageEnvironment environment;
    environment.featureFlag = [&](std::string_view name) {
        return guideLayers && name == "ENABLE_GUIDE_LAYERS";
    };
    environment.guideOpacity = [] { return 0.5; };
    auto& s = make(std::move(environment));
    StageItem* item = s.initComponent(node);
    item->setAabb(AABB(0, 0, 5, 5));

    viewport.setOption(ViewportOption::rulers, true);
    RecordingRenderer renderer;
    s.drawPasses(renderer, viewport);
    EXPECT_EQ(renderer.calls, (Log{"save", "transform", "save", "opacity 0.500000",
                                   "draw 0,0 5,0 5,5 0,5 w0.000000", "restore", "restore"}));

    viewport.setOption(ViewportOption::rulers, false);
    EXPECT_FALSE(item->isVisible(&viewport)) << "rulers and guides off";
    viewport.setOption(ViewportOption::lockGuides, true);
    s.setActiveViewport(&viewport);
    EXPECT_TRUE(item->isLocked());
    guideLayers = false;
    EXPECT_TRUE(item->isVisible(&viewport)) << "without guide layers it is no guide";
    EXPECT_FALSE(item->isLocked());
    renderer.calls.clear();
    s.drawPasses(renderer, viewport);
    EXPECT_EQ(std::count(renderer.calls.begin(), renderer.calls.end(), "opacity 0.500000"), 0);
}

TEST_F(StageTest, AChromeHidingToolLeavesASelectedItemOnlyItsMainPass) {
    auto& s = make();
    LoggedTool brush("brush");
    brush.hidesChrome = true;
    auto a = box("a");
    s.addItem(*a);
    harness.file->selection.select(*a);
    EXPECT_EQ(a->drawPasses(viewport).size(), 2u);
    s.setTool(brush);
    EXPECT_EQ(a->drawPasses(viewport).size(), 1u);
    s.setTool(tool);  // tools outlive stages; this one is the test's
}

// ---- Bounds rectangles ----

TEST_F(StageTest, BoundsRectanglesLandOnWholePixelsAndTheKeyItemIsThicker) {
    RecordingPath path;
    StageItem::makeBoundsRenderPath(Mat2D(), AABB(-2.5, -0.4, 2.5, 1.6), path);
    ASSERT_EQ(path.points.size(), 4u);
    EXPECT_EQ(path.points[0], native::Vec2D(-3, 0));
    EXPECT_EQ(path.points[2], native::Vec2D(3, 2));

    auto& s = make();
    auto a = box("a", AABB(0.3, 0.3, 10.6, 10.6));
    auto b = box("b", AABB(20, 20, 30, 30));
    s.addItem(*a);
    s.addItem(*b);
    viewport.setZoom(1.5);
    viewport.updateInverse();
    harness.file->selection.selectMultiple({a.get(), b.get()});
    RecordingRenderer renderer;
    StageDrawPass pass{false, 10, {}, &viewport};
    a->renderBounds(renderer, pass);
    EXPECT_EQ(renderer.calls[1], "draw 0,0 16,0 16,16 0,16 w1.000000");
    harness.file->selection.setKeyItem(a.get());
    renderer.calls.clear();
    a->renderBounds(renderer, pass);
    b->renderBounds(renderer, pass);
    EXPECT_EQ(renderer.calls[1], "draw 0,0 16,0 16,16 0,16 w2.000000");
    EXPECT_EQ(renderer.calls[4], "draw 30,30 45,30 45,45 30,45 w1.000000")
        << "the paint is thin again after the key item";
    EXPECT_EQ(renderer.lastColor, kStageBlue);
    EXPECT_EQ(a->boundsPathCount(), 1u);
    s.removeItem(*a);
    EXPECT_EQ(a->boundsPathCount(), 0u) << "leaving the stage drops the cached paths";
}

TEST(StageItemColours, ComponentsAndNestedArtboardsArePurple) {
    model::spine_test::DocumentFixture document;
    auto component = document.file.addObject(std::make_shared<model::Artboard>());
    document.file.batchSync([&] { component->setIsComponent(true); });
    auto inPlain = document.addNode<model::Node>(*document.artboard);
    auto inComponent = document.addNode<model::Node>(*component);
    auto nested = document.addNode<model::NestedArtboard>(*document.artboard);
    document.file.advance(0);
    EXPECT_EQ(StageItem::boundColor(nullptr), kStageBlue);
    EXPECT_EQ(StageItem::boundColor(inPlain.get()), kStageBlue);
    EXPECT_EQ(StageItem::boundColor(inComponent.get()), kStagePurple);
    EXPECT_EQ(StageItem::boundColor(nested.get()), kStagePurple);
}

// ---- Geometry ----

TEST(StageItemGeometry, RaysRectanglesAndOrientedBoxes) {
    BoxItem item;
    item.setAabb(AABB(0, 0, 100, 50));
    EXPECT_EQ(item.rayParameterToBorder({1, 0}), 50);
    EXPECT_EQ(item.rayParameterToBorder({0, -2}), 12.5);
    EXPECT_EQ(item.rayParameterToBorder({1, 1}), 25);
    EXPECT_EQ(item.rayParameterToBorder({0, 0}), 0);

    const AABB unit(0, 0, 1, 1);
    EXPECT_TRUE(rectsIntersect(unit, unit, Mat2D::fromTranslate(1, 0))) << "sharing an edge";
    EXPECT_FALSE(rectsIntersect(unit, unit, Mat2D::fromTranslate(2, 0)));
    Mat2D rotation;
    Mat2D::fromRotation(rotation, std::numbers::pi / 4);
    Mat2D about = Mat2D::fromTranslate(0.5, 0.5).mul(rotation).mul(Mat2D::fromTranslate(-0.5, -0.5));
    EXPECT_TRUE(rectsIntersect(unit, unit, about));
    std::array<float, 8> line{0, 0, 1, 1, 2, 2, 3, 3};
    EXPECT_FALSE(isPolygonCoveredByRect(line, OBB(unit, Mat2D()).corners()));

    int fired = 0;
    auto sub = item.obbNotifier().listen([&] { ++fired; });
    item.setObb(OBB(unit, Mat2D()));
    item.setObb(OBB(unit, Mat2D()));
    EXPECT_EQ(fired, 1);
    item.setObb(OBB(unit, Mat2D::fromTranslate(1, 0)));
    item.setObb(OBB(AABB(0, 0, 2, 1), Mat2D::fromTranslate(1, 0)));
    item.setObb(std::nullopt);
    item.setObb(std::nullopt);
    EXPECT_EQ(fired, 4);

    native::Vec2D p = item.closestPoint({110, 60}, 5);
    EXPECT_NEAR(native::Vec2D::distance(p, {100, 50}), 5, 1e-9);
    EXPECT_EQ(item.closestPoint({50, 60}, 5), native::Vec2D(50, 55));
}

// ---- Visibility of hideable items ----

TEST_F(StageTest, HideableVisibilityTable) {
    model::spine_test::DocumentFixture document;
    auto node = document.addNode<model::Node>(*document.artboard);
    document.file.advance(0);
    bool playing = false;
    StageEnvironment environment;
    environment.isPlaying = [&] { return playing; };
    auto& s = make(std::move(environment));
    BoxItem item;
    item.initialize(node);
    s.addItem(item);

    struct Case {
        const char* what;
        bool editorControl, collapsed, showCollapsed, selected, hidden, playing, finalPlayback;
        bool withViewport;
        bool visible;
    };
    const std::vector<Case> cases = {
        {"plain", false, false, false, false, false, false, false, true, true},
        {"hidden in the editor", false, false, false, false, true, false, false, true, false},
        {"collapsed, not shown", false, true, false, false, false, false, false, true, false},
        {"collapsed, not affected by the option", false, true, true, false, false, false, false, true, false},
        {"collapsed control, option on", true, true, true, false, false, false, false, true, true},
        {"collapsed but selected", false, true, false, true, false, false, false, true, true},
        {"collapsed without a viewport", false, true, false, false, false, false, false, false, true},
        {"control in final playback", true, false, true, false, false, true, true, true, false},
        {"control, playing without final playback", true, false, true, false, false, true, false, true, true},
        {"hidden and selected", false, false, false, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item.editorControl = c.editorControl;
        node->propagateCollapse(c.collapsed);
        viewport.setOption(ViewportOption::showCollapsed, c.showCollapsed);
        viewport.setOption(ViewportOption::showFinalPlayback, c.finalPlayback);
        playing = c.playing;
        if (c.selected) {
            harness.file->selection.select(item);
        } else {
            harness.file->selection.clear();
        }
        document.file.batchSync([&] {
            if (c.hidden) {
                node->setFlag(model::ComponentFlags::editorHidden);
            } else {
                node->clearFlag(model::ComponentFlags::editorHidden);
            }
        });
        EXPECT_EQ(item.isVisible(c.withViewport ? &viewport : nullptr), c.visible);
    }
    // Collapse of a selected item: kept with allowSelected, gone without.
    node->propagateCollapse(true);
    viewport.setOption(ViewportOption::showCollapsed, false);
    harness.file->selection.select(item);
    EXPECT_FALSE(item.isCollapsedAway(&viewport, true));
    EXPECT_TRUE(item.isCollapsedAway(&viewport, false));
    node->propagateCollapse(false);
    EXPECT_FALSE(item.isCollapsedAway(&viewport, false));
    s.removeItem(item);
}

}  // namespace
}  // namespace kavo::editor
