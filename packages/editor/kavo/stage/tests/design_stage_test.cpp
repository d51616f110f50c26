// The design stage's table, listeners, background, connection lines, expanded groups and
// the level meter.
#include <gtest/gtest.h>

#include <set>

#include "design_stage_test_support.hpp"
#include "editor/kavo/stage/pixel_grid.hpp"
#include "editor/kavo/stage/volume_unit_meter.hpp"
#include "kavo_core/context/kavo_core_context.hpp"

namespace kavo::editor {
namespace {

using design_test::DesignStageFixture;
using native::AABB;

// ---- The stage item table ----

TEST(DesignStageTableTest, SeventyRowsOfUniqueKeys) {
    const auto& rows = DesignStage::stageItemTable();
    EXPECT_EQ(rows.size(), 70u);
    std::set<int> keys;
    for (const auto& row : rows) EXPECT_TRUE(keys.insert(row.typeKey).second) << row.typeKey;
}

TEST_F(DesignStageFixture, EveryRowMakesAnItemOfItsKind) {
    make();
    ASSERT_EQ(stage->stageItemFactories().size(), DesignStage::stageItemTable().size());
    for (const auto& row : DesignStage::stageItemTable()) {
        auto item = stage->stageItemFactories().at(row.typeKey)();
        ASSERT_NE(item, nullptr) << row.coreType;
        EXPECT_EQ(designStageItemKind(*item), row.itemKind) << row.coreType;
    }
}

TEST_F(DesignStageFixture, ObjectsGetItemsByTheirTypeKey) {
    make();
    struct Case {
        core::TypeKey typeKey;
        std::string_view kind;  // empty: no item
    };
    const Case cases[] = {
        {110, "StageScriptedDrawable"},  // a scripted transition is a scripted drawable
        {603, "StageScriptedDrawable"},
        {2, "StageNode"},
        {41, "StageBone"},
        {20, ""},  // Fill
        {31, ""},  // LinearAnimation
    };
    for (const Case& c : cases) {
        auto object = model::KavoCoreDefinitions::shared()->makeCoreInstance(c.typeKey);
        if (!object) continue;  // a kind the model does not make yet
        StageItem* item = stage->initComponent(object);
        if (c.kind.empty()) {
            EXPECT_EQ(item, nullptr) << c.typeKey;
        } else {
            ASSERT_NE(item, nullptr) << c.typeKey;
            EXPECT_EQ(designStageItemKind(*item), c.kind);
            EXPECT_EQ(item->stage(), stage.get());
        }
    }
}

TEST_F(DesignStageFixture, AnArtboardsPlaceholderTakesItsBounds) {
    placeArtboard(AABB(100, 200, 500, 700));
    make();
    StageItem* item = stage->initComponent(artboard);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(designStageItemKind(*item), "StageArtboard");
    EXPECT_EQ(item->aabb(), AABB(100, 200, 500, 700));

    activeArtboard.setValue(artboard.get());
    EXPECT_EQ(stage->defaultZoomFitBounds(), AABB(100, 182, 500, 700))
        << "the header strip above the artboard is fitted too";
    activeArtboard.setValue(nullptr);
    EXPECT_EQ(stage->defaultZoomFitBounds(), AABB(0, 0, 10, 10));
}

// ---- Listeners ----

TEST_F(DesignStageFixture, ActiveArtboardChangeResendsThePointerAndRedraws) {
    make();
    int moves = tool.moves;
    int repaints = delegate.repaints;
    activeArtboard.setValue(artboard.get());
    EXPECT_EQ(tool.moves, moves + 1);
    EXPECT_GT(delegate.repaints, repaints);
    EXPECT_EQ(stage->activeArtboard(), artboard.get());
}

TEST_F(DesignStageFixture, SpacesChangeDefersTheRepairsToTheEndOfTheFrame) {
    std::vector<std::string> log;
    environment.adoptUnscopedStageTabs = [&] { log.push_back("adopt"); };
    environment.repairArtboardSpacesOnSpaceChange = [&] { log.push_back("repair"); };
    make();
    stage_test::BoxItem box;
    box.setAabb(AABB(0, 0, 10, 10));
    stage->addItem(box);
    stage->setHoverItem(&box);
    int repaints = delegate.repaints;

    spaces.notify();
    spaces.notify();
    EXPECT_EQ(stage->hoverItem(), nullptr);
    EXPECT_GT(delegate.repaints, repaints);
    EXPECT_TRUE(log.empty()) << "deferred";
    harness.timers.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(log, (std::vector<std::string>{"adopt", "repair"})) << "once per frame, in order";
    stage->removeItem(box);
}

TEST_F(DesignStageFixture, ActiveViewportChangeSyncsTheArtboardOnlyWithAViewport) {
    int syncs = 0;
    environment.syncActiveArtboardToFocusedSpace = [&] { ++syncs; };
    make();
    StageViewport viewport;
    stage->setActiveViewport(&viewport);
    harness.timers.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(syncs, 1);
    stage->setActiveViewport(nullptr);
    harness.timers.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(syncs, 1);
}

TEST_F(DesignStageFixture, ListenersStopWithTheStageAndLateFramesDoNothing) {
    int work = 0;
    environment.adoptUnscopedStageTabs = [&] { ++work; };
    make();
    spaces.notify();
    stage->dispose();
    harness.timers.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(work, 0) << "a frame that ends after dispose runs nothing";
    int moves = tool.moves;
    activeArtboard.setValue(artboard.get());
    spaces.notify();
    EXPECT_EQ(tool.moves, moves);
}

// ---- Background and contrast ----

TEST_F(DesignStageFixture, BackgroundColourAndContrastPaints) {
    struct Case {
        const char* name;
        std::optional<native::Color> space;
        native::Color backboardColor;
        native::Color background;
        native::Color contrast;
        native::Color purple;
    };
    constexpr native::Color themeBackground = 0xFF202122;
    const Case cases[] = {
        {"default backboard: theme", std::nullopt, 0xFF181818, themeBackground, 0x80FFFFFF,
         0xFFAF87F5},
        {"white backboard", std::nullopt, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF905AEE},
        {"space exactly the default: theme", 0xFF181818, 0xFFFFFFFF, themeBackground, 0x80FFFFFF,
         0xFFAF87F5},
        {"space colour wins", 0xFF102030, 0xFFFFFFFF, 0xFF102030, 0x80FFFFFF, 0xFFAF87F5},
        {"light space", 0xFFEEEEEE, 0xFF181818, 0xFFEEEEEE, 0xFF000000, 0xFF905AEE},
    };
    theme["stageBackground"] = themeBackground;
    std::optional<native::Color> space;
    environment.spaceColor = [&](StageViewport&, bool) { return space; };
    make();
    StageViewport viewport;
    for (const Case& c : cases) {
        space = c.space;
        backboard->setColorValue(static_cast<int64_t>(c.backboardColor));
        EXPECT_EQ(stage->backgroundColorFor(viewport), c.background) << c.name;
        EXPECT_EQ(DesignStage::contrastColor(), c.contrast) << c.name;
        EXPECT_EQ(DesignStage::purpleContrastColor(), c.purple) << c.name;
    }
}

TEST_F(DesignStageFixture, BackgroundWithoutDocumentIsTheThemesOrTheFallback) {
    environment.document = nullptr;
    make();
    StageViewport viewport;
    EXPECT_EQ(stage->backgroundColorFor(viewport), 0xFF181818u);
    theme["stageBackground"] = 0xFF333333;
    EXPECT_EQ(stage->backgroundColorFor(viewport), 0xFF333333u);
}

// ---- Small queries ----

TEST_F(DesignStageFixture, SnapToPixelFollowsTheActiveViewport) {
    make();
    EXPECT_TRUE(stage->snapToPixel()) << "no active viewport";
    StageViewport viewport;
    stage->setActiveViewport(&viewport);
    EXPECT_FALSE(stage->snapToPixel());
    viewport.setOptions(2);
    EXPECT_TRUE(stage->snapToPixel());
    stage->setActiveViewport(nullptr);
}

TEST_F(DesignStageFixture, OutOfSpaceAndSpaceScopedArtboards) {
    auto second = document.addObject(std::make_shared<model::Artboard>());
    environment.itemSpaceId = [](StageItem&) { return std::optional<std::string>("b"); };
    environment.artboardSpaceId = [this](model::Artboard& board) {
        return &board == artboard.get() ? std::string("a") : std::string("b");
    };
    make();
    stage_test::BoxItem box;
    StageViewport viewport;
    viewport.setSpaceId("a");
    EXPECT_FALSE(stage->isItemOutOfSpace(box, &viewport)) << "a document without spaces";
    EXPECT_EQ(stage->spaceScopedArtboards(&viewport).size(), 2u);
}

TEST_F(DesignStageFixture, LayoutAnimationWritesTheBackboardOnlyOnChange) {
    make();
    EXPECT_TRUE(stage->enableLayoutAnimation());
    int repaints = delegate.repaints;
    stage->setEnableLayoutAnimation(true);
    EXPECT_EQ(delegate.repaints, repaints);
    stage->setEnableLayoutAnimation(false);
    EXPECT_FALSE(backboard->enableLayoutAnimation());
    EXPECT_GT(delegate.repaints, repaints);
}

TEST_F(DesignStageFixture, SuppressedMouseFreezesHover) {
    make();
    stage_test::BoxItem box;
    box.editorControl = true;  // no artboard clips it
    box.setAabb(AABB(0, 0, 10, 10));
    stage->addItem(box);
    StageViewport viewport;
    viewport.setSize(100, 100);
    stage->setActiveViewport(&viewport);
    stage->suppressMouseInteractionUntilMoved();
    stage->mouseMove(5, 5, &viewport);
    EXPECT_EQ(stage->hoverItem(), nullptr) << "frozen until the pointer moves";
    stage->clearMouseSuppressedUntilMoved();
    EXPECT_TRUE(stage->suppressMouseInteraction());
    stage->mouseMove(5, 5, &viewport);
    EXPECT_EQ(stage->hoverItem(), nullptr);
    EXPECT_FALSE(stage->restoreMouseInteraction());
    stage->mouseMove(5, 6, &viewport);
    EXPECT_EQ(stage->hoverItem(), &box);
    stage->removeItem(box);
    stage->setActiveViewport(nullptr);
}

// ---- View-model connection lines ----

TEST(ConnectionKeyTest, KeysCompareByIdentity) {
    auto board = std::make_shared<model::Artboard>();
    auto a = std::make_shared<model::Node>();
    auto b = std::make_shared<model::Node>();
    ArtboardViewModelInstanceConnection one{board.get(), a.get()};
    ArtboardViewModelInstanceConnection same{board.get(), a.get()};
    ArtboardViewModelInstanceConnection other{board.get(), b.get()};
    EXPECT_EQ(one, same);
    EXPECT_EQ(ArtboardViewModelInstanceConnectionHash()(one),
              ArtboardViewModelInstanceConnectionHash()(same));
    EXPECT_NE(one, other) << "equal-looking but distinct instances";
}

TEST_F(DesignStageFixture, BindingCreatesOneLineAtTheNextAlignment) {
    placeArtboard(AABB(100, 50, 300, 150));
    auto instance = placeInstance({0, 300});
    bindings[artboard.get()] = instance;
    make();
    EXPECT_TRUE(stage->invalidateConnectionBounds(artboard.get()));
    EXPECT_FALSE(stage->invalidateConnectionBounds(artboard.get())) << "already queued";
    EXPECT_EQ(stage->connectionCount(), 0u) << "created at the next alignment";
    stage->alignConnections();
    ASSERT_EQ(stage->connectionCount(), 1u);
    auto* item = stage->connectionItem({artboard.get(), instance.get()});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->stage(), stage.get());
    EXPECT_EQ(item->aabb(), AABB(0, 100, 200, 300));

    // Realigned when the artboard moves; still one line.
    artboard->setWidth(400);
    EXPECT_TRUE(stage->invalidateConnectionBounds(artboard.get()));
    stage->alignConnections();
    EXPECT_EQ(stage->connectionCount(), 1u);
    EXPECT_EQ(item->aabb(), AABB(0, 100, 300, 300)) << "the start follows the centre";
    EXPECT_FALSE(stage->invalidateConnectionBounds(nullptr));
}

TEST_F(DesignStageFixture, LinesArePrunedWhenTheBindingOrInstanceGoes) {
    auto first = placeInstance({0, 0});
    auto second = placeInstance({50, 50});
    bindings[artboard.get()] = first;
    make();
    stage->invalidateConnectionBounds(artboard.get());
    stage->alignConnections();
    ASSERT_EQ(stage->connectionCount(), 1u);
    StageItem* old = stage->connectionItem({artboard.get(), first.get()});

    bindings[artboard.get()] = second;
    stage->invalidateConnectionBounds(artboard.get());
    stage->advance(0);  // the debounced pruning
    EXPECT_EQ(stage->connectionItem({artboard.get(), first.get()}), nullptr);
    EXPECT_EQ(stage->connectionCount(), 0u);
    stage->alignConnections();
    auto* fresh = stage->connectionItem({artboard.get(), second.get()});
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);

    document.removeObject(*second);
    stage->advance(0);
    EXPECT_EQ(stage->connectionCount(), 0u);
    EXPECT_EQ(stage->tree().toList().size(), 0u);
}

TEST_F(DesignStageFixture, QueuedLinesOfRemovedObjectsAreDropped) {
    auto instance = placeInstance({0, 0});
    bindings[artboard.get()] = instance;
    make();
    stage->invalidateConnectionBounds(artboard.get());
    document.removeObject(*instance);
    stage->alignConnections();
    EXPECT_EQ(stage->connectionCount(), 0u);
}

// ---- Expanded groups ----

class Expandable : public StageExpandable {
public:
    bool isExpanded() const override { return expanded; }
    void setIsExpanded(bool value) override {
        expanded = value;
        if (onSet) onSet();
    }
    bool expanded = true;
    std::function<void()> onSet;
};

TEST_F(DesignStageFixture, ClearingExpandedNodesCollapsesThemInOrder) {
    make();
    Expandable inner, outer;
    stage->setExpandedNodes({&inner, &outer});
    EXPECT_EQ(stage->expandedScope(), &inner);
    stage->clearExpandedNodes();
    EXPECT_FALSE(inner.expanded);
    EXPECT_FALSE(outer.expanded);
    EXPECT_EQ(stage->expandedScope(), nullptr);
}

TEST_F(DesignStageFixture, ChangingExpandedNodesWhileClearingIsACheckedError) {
    make();
    Expandable inner, outer;
    inner.onSet = [&] { stage->setExpandedNodes({&outer}); };
    stage->setExpandedNodes({&inner, &outer});
    EXPECT_THROW(stage->clearExpandedNodes(), std::logic_error);
    inner.onSet = nullptr;
    stage->clearExpandedNodes();  // the guard is down again
    EXPECT_EQ(stage->expandedScope(), nullptr);
}

// ---- Pixel grid suppression ----

TEST(PixelGridTest, ZoomThresholdAndNestedSuppression) {
    PixelGrid grid;
    StageViewport viewport;
    viewport.setSize(10, 10);
    viewport.setZoom(7.99);
    EXPECT_TRUE(grid.drawPasses(viewport).empty());
    viewport.setZoom(8);
    ASSERT_EQ(grid.drawPasses(viewport).size(), 1u);
    EXPECT_TRUE(grid.drawPasses(viewport)[0].inWorldSpace);

    auto first = grid.suppress();
    auto second = grid.suppress();
    EXPECT_TRUE(grid.drawPasses(viewport).empty());
    EXPECT_FALSE(second.restore());
    EXPECT_TRUE(grid.drawPasses(viewport).empty());
    EXPECT_TRUE(first.restore()) << "shows again after the last restore";
    EXPECT_FALSE(first.restore()) << "a restore runs once";
    EXPECT_EQ(grid.drawPasses(viewport).size(), 1u);
}

// ---- Level meter ----

class FedLevel : public AudioLevelSource {
public:
    double level(int) override { return value; }
    double value = 0;
};

TEST(VolumeUnitMeterTest, AttackHoldAndDecay) {
    FedLevel engine;
    VolumeUnitMeter meter;
    engine.value = 1.0;
    meter.advance(engine, 0, 0.01);
    EXPECT_EQ(meter.level(), 1.0) << "instant attack";
    EXPECT_EQ(meter.peak(), 1.0);

    engine.value = 0;
    meter.advance(engine, 0, 0.01);
    EXPECT_DOUBLE_EQ(meter.level(), 0.8);
    EXPECT_EQ(meter.peak(), 1.0);
    for (int i = 0; i < 20; ++i) meter.advance(engine, 0, 0.01);
    EXPECT_EQ(meter.peak(), 1.0) << "held for 0.21 s";
    meter.advance(engine, 0, 0.02);
    EXPECT_EQ(meter.peak(), meter.level()) << "past 0.22 s the peak follows the level";
    EXPECT_GT(meter.level(), 0);

    meter.advance(engine, 0, 1.0);
    EXPECT_EQ(meter.level(), 0) << "a step of 50 ms or more reaches the input at once";
    EXPECT_EQ(meter.peak(), 0);
    EXPECT_FALSE(meter.isActive());
}

TEST(VolumeUnitMeterTest, TinyLevelsSnapToSilence) {
    FedLevel engine;
    VolumeUnitMeter meter;
    engine.value = 0.0015;
    meter.advance(engine, 3, 0.01);
    engine.value = 0;
    meter.advance(engine, 3, 0.01);
    EXPECT_DOUBLE_EQ(meter.level(), 0.0012);
    meter.advance(engine, 3, 0.01);
    EXPECT_EQ(meter.level(), 0) << "0.00096 is below 0.001";
}

}  // namespace
}  // namespace kavo::editor

namespace kavo::editor {
namespace {

using design_test::DesignStageFixture;

// ---- Pointer hooks ----

class ClickCountingTool : public design_test::MoveCountingTool {
public:
    void validateClick() override { ++clicks; }
    int clicks = 0;
};

TEST_F(DesignStageFixture, APressWhileSuppressedIsSwallowedWithItsRelease) {
    ClickCountingTool clicking;
    std::vector<bool> fonts;
    environment.setFallbackFonts = [&](bool on) { fonts.push_back(on); };
    stage = std::make_unique<DesignStage>(*harness.file, clicking, environment);
    activeArtboard.setValue(artboard.get());
    StageViewport viewport;
    viewport.setSize(100, 100);
    stage->setActiveViewport(&viewport);

    stage->suppressMouseInteraction();
    stage->mouseDown(1, 5, 5);
    EXPECT_EQ(clicking.clicks, 0) << "the press reaches neither the tool nor the stage";
    EXPECT_TRUE(fonts.empty());
    EXPECT_FALSE(stage->mouseDrag(1, &viewport, 30, 30));
    stage->mouseUp(1, 30, 30);
    EXPECT_EQ(clicking.clicks, 0);
    EXPECT_EQ(fonts, (std::vector<bool>{false, true})) << "components still update on release";
    EXPECT_TRUE(stage->isMouseInteractionSuppressed()) << "lasts to the next real press";

    fonts.clear();
    stage->restoreMouseInteraction();
    stage->mouseDown(1, 5, 5);
    stage->mouseUp(1, 5, 5);
    EXPECT_EQ(clicking.clicks, 1);
    EXPECT_EQ(fonts, (std::vector<bool>{false, true, false, true}));
    stage->setActiveViewport(nullptr);
    stage->dispose();  // before its tool goes
}

TEST_F(DesignStageFixture, ComponentsUpdateOnlyWithAnActiveArtboard) {
    std::vector<bool> fonts;
    environment.setFallbackFonts = [&](bool on) { fonts.push_back(on); };
    make();
    stage->mouseDown(1, 5, 5);
    stage->mouseUp(1, 5, 5);
    EXPECT_TRUE(fonts.empty());
}

// ---- Header chrome loads ----

class Header : public StageArtboardHeader {
public:
    void focusNameForRename() override { ++focused; }
    int focused = 0;
};

class HeaderManager : public StageHeaderManager {
public:
    StageArtboardHeader* headerFor(model::Artboard& board) override {
        return &board == artboard ? &header : nullptr;
    }
    void dispose() override { ++disposed; }
    model::Artboard* artboard = nullptr;
    Header header;
    int disposed = 0;
};

class HeaderLoadTest : public DesignStageFixture {
protected:
    HeaderLoadTest() {
        environment.featureFlag = [this](std::string_view name) {
            return flagOn && name == "enableKavArtboardHeader";
        };
        environment.loadHeaderManager =
            [this](DesignStage&, std::function<void(std::shared_ptr<StageHeaderManager>)> done) {
                ++headerLoads;
                completeHeader = std::move(done);
            };
        environment.loadDefaultArtboardMarker =
            [this](DesignStage& on, std::function<void(std::shared_ptr<StageItem>)> done) {
                completeMarker = [&on, done = std::move(done)](std::shared_ptr<StageItem> marker) {
                    on.addItem(*marker);
                    done(marker);
                };
            };
        manager->artboard = artboard.get();
    }
    bool flagOn = true;
    int headerLoads = 0;
    std::function<void(std::shared_ptr<StageHeaderManager>)> completeHeader;
    std::function<void(std::shared_ptr<StageItem>)> completeMarker;
    std::shared_ptr<HeaderManager> manager = std::make_shared<HeaderManager>();
};

TEST_F(HeaderLoadTest, ALoadedManagerOpensTheWaitingArtboardName) {
    make();
    ASSERT_TRUE(completeHeader);
    stage->openHeaderNameWhenReady(*artboard);
    completeHeader(manager);
    EXPECT_EQ(stage->headerManager(), manager.get());
    EXPECT_EQ(manager->header.focused, 1);
    auto marker = std::make_shared<stage_test::BoxItem>();
    completeMarker(marker);
    EXPECT_EQ(stage->defaultArtboardMarker(), marker.get());

    stage->dispose();
    EXPECT_EQ(manager->disposed, 1);
    EXPECT_EQ(marker->stage(), nullptr);
}

TEST_F(HeaderLoadTest, LoadsThatFinishAfterDisposeUndoThemselves) {
    make();
    auto marker = std::make_shared<stage_test::BoxItem>();
    stage->dispose();
    completeHeader(manager);
    EXPECT_EQ(manager->disposed, 1);
    completeMarker(marker);
    EXPECT_EQ(marker->proxyId(), -1) << "taken off the stage again";
}

TEST_F(HeaderLoadTest, NothingLoadsWithTheFlagOff) {
    flagOn = false;
    make();
    EXPECT_EQ(headerLoads, 0);
    stage->openHeaderNameWhenReady(*artboard);  // ignored
}

}  // namespace
}  // namespace kavo::editor
