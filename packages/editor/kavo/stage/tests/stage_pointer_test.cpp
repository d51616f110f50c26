// Pointer routing, hover and view navigation of the stage, driven by synthesised pointer
// sequences on a stage with a hand-stepped wall clock.
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "editor/kavo/stage/tests/stage_test_support.hpp"
#include "editor/kavo/kavo_exception.hpp"
#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {
namespace {

using native::AABB;
using native::Vec2D;
using stage_test::BoxItem;
using stage_test::TestStage;
using Log = std::vector<std::string>;

// A box with the hover flags and draw order a case asks for.
class PointerBox : public BoxItem {
public:
    bool outsideClip = true;
    bool precedence = false;
    int order = 1;
    bool locked = false;
    bool hoversOutsideArtboardClip() const override { return outsideClip; }
    bool takesHoverPrecedence() const override { return precedence; }
    bool isLocked() const override { return locked; }
    std::vector<StageDrawPass> drawPasses(StageViewport& viewport) override {
        StageDrawPass pass;
        pass.order = order;
        pass.viewport = &viewport;
        return {pass};
    }
};

class ResponderBox : public PointerBox, public StageMouseResponder {
public:
    int doubleClicks = 0;
    void onDoubleClick(const Vec2D&) override { ++doubleClicks; }
};

// Logs what the stage asks of it; transforming or draggable as a case sets.
class PointerTool : public StageTool {
public:
    explicit PointerTool(Log& log) : log(log) {}
    bool transforming = true;
    bool draggable = false;
    bool dragValid = true;
    bool handlesClick = false;
    bool throwOnEndClick = false;
    bool translating = false;
    bool valid = true;
    bool isTransforming() const override { return transforming; }
    bool isDraggable() const override { return draggable; }
    bool translates() const override { return translating; }
    bool validate(Stage&) override { return valid; }
    void stageClick(const Vec2D& w) override { log.push_back(at("click", w)); }
    bool endClick() override {
        log.push_back("endClick");
        if (throwOnEndClick) throw std::runtime_error("tool failed");
        return handlesClick;
    }
    void startTransformers(const std::vector<StageItem*>& items, const Vec2D& w) override {
        log.push_back(at("start" + std::to_string(items.size()), w));
    }
    void advanceTransformers(const Vec2D& w) override { log.push_back(at("advance", w)); }
    void completeTransformers() override { log.push_back("complete"); }
    bool validateDrag(bool starting) override {
        log.push_back(starting ? "validate starting" : "validate");
        return dragValid;
    }
    void startDrag(const std::vector<StageItem*>&, const Vec2D& w) override {
        log.push_back(at("startDrag", w));
    }
    void drag(const Vec2D& w) override { log.push_back(at("drag", w)); }
    void endDrag() override { log.push_back("endDrag"); }
    void stageTransformChangeComplete() override { ++transformCompletes; }

    static std::string at(const std::string& what, const Vec2D& w) {
        return what + " " + std::to_string(static_cast<int>(std::lround(w.x))) + "," +
               std::to_string(static_cast<int>(std::lround(w.y)));
    }
    Log& log;
    int transformCompletes = 0;
};

class RightClickStage : public TestStage {
public:
    using TestStage::TestStage;
    std::vector<StageItem*> rightClicks;
    std::vector<StageItem*> doubleClicks;
    bool onRightClick(StageItem* item, double, double) override {
        rightClicks.push_back(item);
        return false;
    }
    void onDoubleClick(StageItem* target) override {
        doubleClicks.push_back(target);
        TestStage::onDoubleClick(target);
    }
};

class StagePointerTest : public ::testing::Test {
protected:
    StagePointerTest() {
        viewport.setSize(840, 440);
        viewport.updateInverse();
    }
    ~StagePointerTest() override { stage.reset(); }
    RightClickStage& make() {
        StageEnvironment environment;
        environment.clock = [this] { return now; };
        environment.isHeld = [this](std::string_view name) { return held.count(std::string(name)) > 0; };
        environment.captureJournalEntry = [this] { ++journalEntries; };
        environment.showCursor = [this](std::string_view icon, double rotation) {
            cursors.push_back(std::string(icon) + " " + std::to_string(rotation));
            return std::make_shared<int>(0);
        };
        environment.passesSelectOnly = [this](StageItem& item) { return selectOnly(item); };
        stage = std::make_unique<RightClickStage>(*harness.file, tool, std::move(environment));
        stage->setActiveViewport(&viewport);
        stage->mouseEnter(0, 0);
        return *stage;
    }
    template <class T = PointerBox>
    std::shared_ptr<T> add(AABB bounds, int order = 1) {
        auto item = std::make_shared<T>();
        item->setAabb(bounds);
        item->order = order;
        stage->addItem(*item);
        items.push_back(item);
        return item;
    }
    void click(double x, double y, int button = 1) {
        stage->mouseMove(x, y);
        stage->mouseDown(button, x, y);
        stage->mouseUp(button, x, y);
    }

    Log log;
    stage_test::OpenFileHarness harness;
    PointerTool tool{log};
    StageViewport viewport;
    std::chrono::system_clock::time_point now{std::chrono::seconds(1000)};
    std::set<std::string> held;
    int journalEntries = 0;
    Log cursors;
    std::function<bool(StageItem&)> selectOnly = [](StageItem&) { return true; };
    std::vector<std::shared_ptr<StageItem>> items;
    std::unique_ptr<RightClickStage> stage;
};

// ---- Press, drag, release ----

TEST_F(StagePointerTest, ADragStartsFiveViewPixelsFromThePressAtThePressPoint) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    EXPECT_TRUE(a->isSelected());
    // 3² + 4² = 25 is the tolerance; one less stays a click.
    EXPECT_FALSE(stage->mouseDrag(1, nullptr, 13, 13.9));
    EXPECT_FALSE(stage->isDragging());
    EXPECT_TRUE(stage->mouseDrag(1, nullptr, 13, 14));
    EXPECT_TRUE(stage->isDragging());
    EXPECT_TRUE(stage->mouseDrag(1, nullptr, 20, 20));
    stage->mouseUp(1, 20, 20);
    EXPECT_EQ(log, (Log{"click 10,10", "start1 10,10", "advance 13,14", "advance 20,20",
                        "endClick", "complete"}));
    EXPECT_EQ(journalEntries, 1);
    EXPECT_FALSE(stage->isDragging());
    EXPECT_TRUE(a->isSelected());
}

TEST_F(StagePointerTest, PressingEmptySpaceClearsTheSelectionUnlessTheToolHandledIt) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    click(10, 10);
    ASSERT_TRUE(a->isSelected());
    now += std::chrono::seconds(1);
    tool.handlesClick = true;
    click(300, 300);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(journalEntries, 1);  // the handled click is one entry
    now += std::chrono::seconds(1);
    tool.handlesClick = false;
    click(300, 300);
    EXPECT_FALSE(a->isSelected());
}

TEST_F(StagePointerTest, ASecondaryClickOpensTheMenuAndASecondaryDragPans) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    click(10, 10, 2);
    ASSERT_EQ(stage->rightClicks.size(), 1u);
    EXPECT_EQ(stage->rightClicks[0], a.get());
    EXPECT_TRUE(log.empty());  // tools never see secondary presses

    stage->mouseDown(2, 10, 10);
    EXPECT_TRUE(stage->isPanning());
    EXPECT_TRUE(stage->mouseDrag(2, nullptr, 20, 10));
    EXPECT_TRUE(stage->mouseDrag(2, nullptr, 25, 12));
    EXPECT_DOUBLE_EQ(viewport.xPosTarget(), 15);
    EXPECT_DOUBLE_EQ(viewport.yPosTarget(), 2);
    EXPECT_TRUE(stage->isPanningCursorShown());
    stage->mouseUp(2, 25, 12);
    EXPECT_EQ(stage->rightClicks.size(), 1u);
    EXPECT_FALSE(stage->isPanning());
    EXPECT_FALSE(stage->isPanningCursorShown());
    // The view follows the pan on the next frames.
    stage->advance(1);
    EXPECT_DOUBLE_EQ(viewport.xPos(), 15);

    // Scrolled five units since the press: no menu either.
    stage->mouseDown(2, 10, 10);
    stage->mouseWheel(false, false, 3, 4);
    stage->mouseUp(2, 10, 10);
    EXPECT_EQ(stage->rightClicks.size(), 1u);
}

struct DoubleClickCase {
    const char* name;
    std::chrono::milliseconds gap;
    bool secondOnControl;
    bool expectDouble;
};

TEST_F(StagePointerTest, DoubleClicksNeedTwoReleasesUnder400MsAndPassThroughControls) {
    const DoubleClickCase cases[] = {
        {"399 ms on the same item", std::chrono::milliseconds(399), false, true},
        {"400 ms is too slow", std::chrono::milliseconds(400), false, false},
        {"through a control to the object beneath", std::chrono::milliseconds(100), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage.reset();
        items.clear();
        make();
        auto object = add<ResponderBox>(AABB(0, 0, 100, 100), 1);
        std::shared_ptr<PointerBox> control;
        // The stage's creation counts as the last release.
        now += std::chrono::seconds(1);
        click(50, 50);
        if (c.secondOnControl) {
            control = add(AABB(40, 40, 60, 60), 20);
            control->editorControl = true;
        }
        now += c.gap;
        click(50, 50);
        if (c.secondOnControl) {
            EXPECT_EQ(stage->hoverItem(), control.get());
        }
        if (c.expectDouble) {
            ASSERT_EQ(stage->doubleClicks.size(), 1u);
            EXPECT_EQ(stage->doubleClicks[0], object.get());
            EXPECT_EQ(object->doubleClicks, 1);
        } else {
            EXPECT_TRUE(stage->doubleClicks.empty());
        }
    }
}

TEST_F(StagePointerTest, PressingASelectedItemMakesItKeyOrDeselectsItWithMultiSelect) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    auto b = add(AABB(100, 0, 150, 50));
    harness.file->selection.selectMultiple({a.get(), b.get()});

    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    EXPECT_EQ(stage->pendingKeyItem(), a.get());
    stage->mouseUp(1, 10, 10);
    EXPECT_EQ(harness.file->selection.keyItem(), a.get());

    // A drag is no key click.
    now += std::chrono::seconds(1);
    harness.file->selection.retireKey();
    stage->mouseDown(1, 110, 10);
    stage->mouseDrag(1, nullptr, 130, 10);
    EXPECT_EQ(stage->pendingKeyItem(), nullptr);
    stage->mouseUp(1, 130, 10);
    EXPECT_EQ(harness.file->selection.keyItem(), nullptr);

    now += std::chrono::seconds(1);
    held.insert("multi-select");
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    EXPECT_EQ(stage->pendingDeselectItem(), a.get());
    EXPECT_TRUE(a->isSelected());
    stage->mouseUp(1, 10, 10);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
}

TEST_F(StagePointerTest, APendingItemThatLeavesTheStageIsForgotten) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    auto b = add(AABB(100, 0, 150, 50));
    harness.file->selection.selectMultiple({a.get(), b.get()});
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->removeItem(*a);
    EXPECT_EQ(stage->pendingKeyItem(), nullptr);
    stage->mouseUp(1, 10, 10);
    EXPECT_EQ(harness.file->selection.keyItem(), nullptr);
}

TEST_F(StagePointerTest, AnItemHoldingTheCaptureReleasesItWhenItLeavesOrIsDestroyed) {
    make();
    auto removed = add<ResponderBox>(AABB(0, 0, 50, 50));
    stage->captureMouse(*removed);
    stage->removeItem(*removed);
    EXPECT_EQ(stage->mouseResponder(), nullptr);
    auto destroyed = std::make_unique<ResponderBox>();
    destroyed->setAabb(AABB(0, 0, 50, 50));
    stage->addItem(*destroyed);
    stage->captureMouse(*destroyed);
    destroyed.reset();
    EXPECT_EQ(stage->mouseResponder(), nullptr);
    // The next pointer events reach no freed capture.
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->mouseUp(1, 10, 10);
}

TEST_F(StagePointerTest, ADragRefusedByTheToolIsCancelledForTheRestOfThePress) {
    make();
    tool.transforming = true;
    tool.draggable = true;
    tool.dragValid = false;
    add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    EXPECT_FALSE(stage->mouseDrag(1, nullptr, 30, 10));
    EXPECT_TRUE(stage->isDragCancelled());
    EXPECT_FALSE(stage->mouseDrag(1, nullptr, 40, 10));
    EXPECT_FALSE(stage->isDragging());
    stage->mouseUp(1, 40, 10);
    EXPECT_EQ(log, (Log{"click 10,10", "start1 10,10", "validate starting", "complete",
                        "endClick"}));
    EXPECT_FALSE(stage->isDragCancelled());
    EXPECT_EQ(journalEntries, 0);
}

TEST_F(StagePointerTest, CancelEndsTheDragWithoutAJournalEntryAndFreesTheCapture) {
    make();
    struct Capture : StageMouseResponder {
        int cancels = 0;
        void onCaptureMouseCancel() override { ++cancels; }
    } capture;
    add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    stage->captureMouse(capture);
    stage->mouseCancel();
    EXPECT_EQ(capture.cancels, 1);
    EXPECT_EQ(stage->mouseResponder(), nullptr);
    EXPECT_FALSE(stage->isDragging());
    EXPECT_TRUE(stage->isDragCancelled());
    EXPECT_FALSE(stage->mouseDrag(1, nullptr, 40, 10));
    EXPECT_EQ(journalEntries, 0);
    EXPECT_EQ(log.back(), "complete");
}

TEST_F(StagePointerTest, AThrowingEndClickStillLeavesTheNextDragJournaled) {
    make();
    add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    tool.throwOnEndClick = true;
    EXPECT_THROW(stage->mouseUp(1, 30, 10), std::runtime_error);
    EXPECT_FALSE(stage->isDragging());
    tool.throwOnEndClick = false;
    log.clear();
    now += std::chrono::seconds(1);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    stage->mouseUp(1, 30, 10);
    EXPECT_EQ(journalEntries, 1);
    EXPECT_EQ(log.back(), "complete");
}

TEST_F(StagePointerTest, TheTranslationDuplicatesOnDragAndJournalsOnRelease) {
    struct Duplicator : DragDuplicator {
        int* completes;
        explicit Duplicator(int* c) : completes(c) {}
        void completeDrag() override { ++*completes; }
    };
    int completes = 0;
    make();
    tool.translating = true;
    // The environment is the stage's own copy: a second stage gets the duplicator.
    StageEnvironment environment;
    environment.clock = [this] { return now; };
    environment.captureJournalEntry = [this] { ++journalEntries; };
    environment.makeDragDuplicator = [&](const std::vector<StageItem*>&) {
        return std::make_unique<Duplicator>(&completes);
    };
    stage.reset();
    stage = std::make_unique<RightClickStage>(*harness.file, tool, std::move(environment));
    stage->setActiveViewport(&viewport);
    stage->mouseEnter(0, 0);
    auto a = add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    stage->mouseUp(1, 30, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(journalEntries, 2);  // the duplicate, then the move
}

// ---- Hover ----

struct HoverCase {
    const char* name;
    int orderA;
    bool precedenceA;
    int orderB;
    bool precedenceB;
    char expect;
};

TEST_F(StagePointerTest, HoverPrefersPrecedenceThenDrawOrderThenTheLaterMet) {
    const HoverCase cases[] = {
        {"higher draw order", 5, false, 2, false, 'a'},
        {"lower draw order", 2, false, 5, false, 'b'},
        {"precedence beats draw order", 1, true, 9, false, 'a'},
        {"both take precedence: draw order", 1, true, 3, true, 'b'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage.reset();
        items.clear();
        make();
        auto a = add(AABB(0, 0, 50, 50), c.orderA);
        a->precedence = c.precedenceA;
        auto b = add(AABB(0, 0, 50, 50), c.orderB);
        b->precedence = c.precedenceB;
        stage->mouseMove(20, 20);
        EXPECT_EQ(stage->hoverItem(), c.expect == 'a' ? a.get() : b.get());
        EXPECT_EQ(Stage::compareHoverPrecedence(*a, *b) > 0, c.expect == 'a');
    }
}

struct ClipCase {
    const char* name;
    bool editorControl;
    bool selected;
    bool outsideClip;
    bool hovered;
};

TEST_F(StagePointerTest, OrdinaryObjectsOutsideAnArtboardAreNotHovered) {
    // The test boxes have no artboard, so an ordinary one is always clipped away.
    const ClipCase cases[] = {
        {"ordinary", false, false, false, false},
        {"editor control", true, false, false, true},
        {"selected", false, true, false, true},
        {"hovers outside the clip", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage.reset();
        items.clear();
        make();
        auto a = add(AABB(0, 0, 50, 50));
        a->editorControl = c.editorControl;
        a->outsideClip = c.outsideClip;
        if (c.selected) harness.file->selection.select(*a);
        stage->mouseMove(20, 20);
        EXPECT_EQ(stage->hoverItem() == a.get(), c.hovered);
    }
}

TEST_F(StagePointerTest, HoverSkipsLockedFilteredAndUnselectableItems) {
    make();
    auto a = add(AABB(0, 0, 50, 50));
    stage->mouseMove(20, 20);
    EXPECT_EQ(stage->hoverItem(), a.get());
    a->locked = true;
    stage->mouseMove(21, 20);
    EXPECT_EQ(stage->hoverItem(), nullptr);
    a->locked = false;
    selectOnly = [](StageItem&) { return false; };
    stage->mouseMove(20, 20);
    EXPECT_EQ(stage->hoverItem(), nullptr);
    selectOnly = [](StageItem&) { return true; };
    stage->mouseMove(20, 20);
    EXPECT_EQ(stage->hoverItem(), a.get());
    // A hidden cursor freezes the hover; leaving clears it.
    stage->hideCursor();
    stage->mouseMove(400, 400);
    EXPECT_EQ(stage->hoverItem(), a.get());
    stage->showCursor();
    stage->mouseExit(400, 400);
    EXPECT_EQ(stage->hoverItem(), nullptr);
    stage->mouseMove(20, 20);
    EXPECT_EQ(stage->hoverItem(), a.get());
}

struct HoverBoxCase {
    double zoom;
    bool viewport;
    double extent;
};

TEST_F(StagePointerTest, TheHoverBoxIsThreeViewPixelsButAtLeastOneWorldUnit) {
    const HoverBoxCase cases[] = {{0.5, true, 6}, {10, true, 1}, {1, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        stage.reset();
        items.clear();
        make();
        viewport.setZoom(c.zoom);
        viewport.updateInverse();
        if (!c.viewport) stage->setActiveViewport(nullptr);
        auto item = add(AABB(0, 0, 10, 10));
        item->outsideClip = true;
        auto near = [&](double distance) {
            bool met = false;
            stage->updateWorldMouse(0, 0);
            Vec2D origin = stage->worldMouse();
            // Place the pointer `distance` world units left of the box.
            item->setAabb(AABB(origin.x + distance, origin.y, origin.x + distance + 10,
                               origin.y + 10));
            stage->updateBounds(*item);
            stage->forEachHover([&](StageItem& i) {
                met = met || &i == item.get();
                return true;
            });
            return met;
        };
        EXPECT_TRUE(near(c.extent));
        EXPECT_FALSE(near(c.extent + 0.01));
        viewport.setZoom(1);
        viewport.updateInverse();
    }
}

TEST_F(StagePointerTest, CycleHoverStepsThroughTheHitsInPrecedenceOrder) {
    make();
    auto low = add(AABB(0, 0, 50, 50), 1);
    auto mid = add(AABB(0, 0, 50, 50), 2);
    auto top = add(AABB(0, 0, 50, 50), 3);
    shortcuts::ShortcutAction cycle("cycle-hover");
    stage->mouseMove(20, 20);
    EXPECT_EQ(stage->hoverItem(), top.get());
    EXPECT_TRUE(harness.file->triggerAction(cycle));
    EXPECT_EQ(stage->hoverItem(), mid.get());
    EXPECT_TRUE(harness.file->triggerAction(cycle));
    EXPECT_EQ(stage->hoverItem(), low.get());
    EXPECT_TRUE(harness.file->triggerAction(cycle));
    EXPECT_EQ(stage->hoverItem(), top.get());  // wraps round
    stage->mouseMove(20, 21);
    EXPECT_EQ(stage->hoverCycle(), -1);
    EXPECT_EQ(stage->hoverItem(), top.get());
    stage->mouseExit(500, 500);
    EXPECT_FALSE(harness.file->triggerAction(cycle));
}

TEST_F(StagePointerTest, TheCrashActionThrowsACatastrophe) {
    make();
    try {
        harness.file->triggerAction(shortcuts::ShortcutAction("crash"));
        FAIL() << "no throw";
    } catch (const KavoException& e) {
        EXPECT_STREQ(e.what(), "User-initiated crash");
        EXPECT_TRUE(e.catastrophic());
    }
    // Other actions go on to later handlers.
    EXPECT_FALSE(harness.file->triggerAction(shortcuts::ShortcutAction("action-up")));
}

TEST_F(StagePointerTest, ThePanKeyShowsItsCursorOnlyWhenHeldPast200Ms) {
    make();
    stage->mouseMove(10, 10);
    held.insert("pan");
    stage->panActionChanged(true);
    now += std::chrono::milliseconds(150);
    stage->advance(0);
    held.erase("pan");
    stage->panActionChanged(false);
    now += std::chrono::milliseconds(300);
    stage->advance(0);
    EXPECT_FALSE(stage->isPanIconShown());
    EXPECT_TRUE(cursors.empty());

    held.insert("pan");
    stage->panActionChanged(true);
    now += std::chrono::milliseconds(201);
    stage->advance(0);
    stage->advance(0);
    EXPECT_TRUE(stage->isPanIconShown());
    EXPECT_EQ(cursors.size(), 1u);
    // Pressing with the pan key pans instead of selecting.
    stage->mouseDown(1, 10, 10);
    EXPECT_TRUE(stage->isPanning());
    stage->mouseUp(1, 10, 10);
    held.erase("pan");
    stage->panActionChanged(false);
    EXPECT_FALSE(stage->isPanIconShown());
}

TEST_F(StagePointerTest, CustomCursorsTurnWithTheViewOnlyWhenRotated) {
    make();
    viewport.setRotation(0.25);
    stage->showCustomCursor("pan", 0.5);
    stage->showCustomCursor("pan");
    EXPECT_EQ(cursors, (Log{"pan 0.750000", "pan 0.000000"}));
}

// ---- Tools ----

TEST_F(StagePointerTest, ChangingOrInvalidatingTheToolMidDragCompletesTheDrag) {
    make();
    PointerTool other(log);
    add(AABB(0, 0, 50, 50));
    stage->mouseMove(10, 10);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    stage->setTool(other);
    EXPECT_FALSE(stage->isDragging());
    EXPECT_EQ(journalEntries, 1);
    stage->mouseUp(1, 30, 10);
    EXPECT_EQ(journalEntries, 1);

    now += std::chrono::seconds(1);
    stage->mouseDown(1, 10, 10);
    stage->mouseDrag(1, nullptr, 30, 10);
    ASSERT_TRUE(stage->isDragging());
    other.valid = false;
    stage->addItem(*add(AABB(200, 200, 210, 210)));  // debounces the validation
    stage->advance(0);
    EXPECT_FALSE(stage->isDragging());
    EXPECT_EQ(&stage->tool(), &tool);  // the fallback
    EXPECT_EQ(journalEntries, 2);
}

TEST_F(StagePointerTest, ADraggableToolGetsTheDragItself) {
    make();
    tool.transforming = false;
    tool.draggable = true;
    stage->mouseDown(1, 300, 300);
    stage->mouseDrag(1, nullptr, 310, 300);
    stage->mouseDrag(1, nullptr, 320, 300);
    stage->mouseUp(1, 320, 300);
    EXPECT_EQ(log, (Log{"click 300,300", "validate starting", "startDrag 300,300", "validate",
                        "drag 320,300", "endClick", "endDrag"}));
    EXPECT_EQ(journalEntries, 1);
}

// ---- View navigation ----

TEST_F(StagePointerTest, ZoomToBoundsFitsWithATwentyPixelMargin) {
    make();
    stage->zoomToBounds(AABB(0, 0, 100, 50));
    EXPECT_DOUBLE_EQ(viewport.requestedZoom(), 8);
    EXPECT_DOUBLE_EQ(viewport.zoomTarget(), 8);
    EXPECT_DOUBLE_EQ(viewport.xPosTarget(), 400 + 20 - 50 * 8);
    EXPECT_DOUBLE_EQ(viewport.yPosTarget(), 200 + 20 - 25 * 8);
    stage->advance(1);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 8);
    EXPECT_EQ(viewport.viewToWorld({420, 220}).x, 50);
    // A tiny box is clamped to the largest zoom.
    stage->zoomToBounds(AABB(0, 0, 0.001, 0.001));
    EXPECT_DOUBLE_EQ(viewport.requestedZoom(), 256);
}

struct EaseCase {
    const char* name;
    double elapsed;
    double zoomGoal;
    double xGoal;
    double expectZoom;
    double expectX;
    bool moreFrames;
};

TEST_F(StagePointerTest, TheViewEasesTowardsItsGoalsAndLandsOnThem) {
    const EaseCase cases[] = {
        {"no time: nothing moves, another frame", 0, 2, 10, 1, 0, true},
        {"a thirtieth: lands at once", 1.0 / 30, 2, 10, 2, 10, true},
        {"half way", 1.0 / 60, 2, 10, 1.5, 5, true},
        {"within thresholds: snaps, no frame", 0, 1 + 0.9e-5, 0.009, 1 + 0.9e-5, 0.009, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage.reset();
        make();
        stage->setZoom(1, 0, 0);
        stage->advance(1);
        viewport.setRequestedZoom(c.zoomGoal);
        viewport.setXPosTarget(c.xGoal);
        tool.transformCompletes = 0;
        stage->advance(c.elapsed);
        EXPECT_NEAR(viewport.zoom(), c.expectZoom, 1e-9);
        EXPECT_NEAR(viewport.xPos(), c.expectX, 1e-6);
        EXPECT_EQ(stage->needsAdvance(), c.moreFrames);
        // The tool hears the view stopped only when it did not move.
        EXPECT_EQ(tool.transformCompletes, c.moreFrames ? 0 : 1);
    }
}

TEST_F(StagePointerTest, ABrokenViewRepairsToItsGoals) {
    make();
    viewport.setRequestedZoom(3);
    viewport.setXPosTarget(7);
    // Too large for the single-precision matrix: its scale entries overflow.
    viewport.setZoom(1e300);
    ASSERT_FALSE(std::isfinite(viewport.viewTransform()[0]));
    stage->advance(0);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 3);
    EXPECT_DOUBLE_EQ(viewport.xPos(), 7);
    EXPECT_TRUE(std::isfinite(viewport.viewTransform()[0]));
}

TEST_F(StagePointerTest, ARotationEasesAboutItsAnchor) {
    make();
    viewport.setZoom(2);
    viewport.setRequestedZoom(2);
    viewport.updateInverse();
    Vec2D anchor{300, 200};
    Vec2D world = viewport.viewToWorld(anchor);
    stage->rotateTo(viewport, anchor.x, anchor.y, std::numbers::pi / 2);
    for (int frame = 0; frame < 100 && viewport.panHoldAnchor(); ++frame) {
        stage->advance(1.0 / 120);
        Vec2D shown = viewport.worldToView(world);
        EXPECT_NEAR(shown.x, anchor.x, 1e-2);
        EXPECT_NEAR(shown.y, anchor.y, 1e-2);
    }
    EXPECT_FALSE(viewport.panHoldAnchor());
    EXPECT_NEAR(viewport.rotation(), std::numbers::pi / 2, 1e-5);
}

TEST_F(StagePointerTest, AnglesWrapAndOrbitsKeepTheirPoint) {
    EXPECT_NEAR(Stage::wrapAngle(3 * std::numbers::pi / 2), -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(Stage::wrapAngle(std::numbers::pi), std::numbers::pi, 1e-12);
    EXPECT_NEAR(Stage::wrapAngle(-std::numbers::pi), std::numbers::pi, 1e-12);
    native::Mat2D m(1, 0, 0, 1, 10, 20);
    Vec2D t = Stage::orbit(m, 10, 20, 1.0);  // about the origin's view point: no move
    EXPECT_NEAR(t.x, 10, 1e-12);
    EXPECT_NEAR(t.y, 20, 1e-12);
}

struct WheelCase {
    const char* name;
    bool trackpad;
    std::chrono::milliseconds gap;
    double dy;
    double expect;  // change at zoom 2
};

TEST_F(StagePointerTest, WheelZoomFollowsTheWheelsSpeed) {
    using std::chrono::milliseconds;
    const WheelCase cases[] = {
        {"trackpad", true, milliseconds(0), 10, -0.2},
        {"slow wheel: 1 %", false, milliseconds(600), -1, 0.02},
        {"100 ms apart: 10 %", false, milliseconds(100), -1, 0.2},
        {"10 ms apart: capped at 50 %", false, milliseconds(10), -1, 1.0},
        {"reversed within 10 ms: ignored", false, milliseconds(5), 1, 0},
        {"reversed after 10 ms", false, milliseconds(10), 1, -1.0},
    };
    std::chrono::system_clock::time_point clock{std::chrono::seconds(5)};
    Zoomer zoomer([&] { return clock; });
    zoomer.velocity(false, -1, 2);  // a first step sets the direction
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock += c.gap;
        EXPECT_NEAR(zoomer.velocity(c.trackpad, c.dy, 2), c.expect, 1e-12);
    }
}

TEST_F(StagePointerTest, WheelZoomKeepsThePointUnderThePointer) {
    make();
    held.insert("mouse-wheel-zoom");
    stage->mouseMove(200, 100);
    Vec2D before = viewport.viewToWorld({200, 100});
    stage->mouseWheel(false, false, 0, -1);
    stage->advance(1);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 1.01);
    Vec2D after = viewport.viewToWorld({200, 100});
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    // Zoom is clamped to the stage's range.
    stage->zoomTo(0, 0, 1000);
    EXPECT_DOUBLE_EQ(viewport.requestedZoom(), 256);
}

TEST_F(StagePointerTest, ZoomFitCentresSelectionOrTheDefaultBounds) {
    make();
    auto a = add(AABB(0, 0, 100, 50));
    harness.file->selection.select(*a);
    Stage::ZoomFit atOnce;
    atOnce.animate = false;
    stage->zoomFit(atOnce);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 8);
    EXPECT_DOUBLE_EQ(viewport.xPos(), 20);
    // A point keeps the zoom goal and is centred.
    a->setAabb(AABB(10, 10, 10, 10));
    Stage::ZoomFit point = atOnce;
    point.items = {a.get()};
    stage->zoomFit(point);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 8);
    EXPECT_DOUBLE_EQ(viewport.xPos(), 420 - 80);
    // Nothing: the default box.
    harness.file->selection.clear();
    stage->zoomFit(atOnce);
    EXPECT_DOUBLE_EQ(viewport.zoom(), 40);
}

}  // namespace
}  // namespace kavo::editor
