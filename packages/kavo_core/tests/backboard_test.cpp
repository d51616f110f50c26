#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/assets/image_asset.hpp"

namespace kavo::model {
namespace {

class BackboardTest : public ::testing::Test {
protected:
    KavoFile file;
    std::shared_ptr<Backboard> backboard = file.addObject(std::make_shared<Backboard>());
};

TEST_F(BackboardTest, GuideOpacityIsKeptBetweenZeroAndOne) {
    struct Case {
        double set;
        double stored;
    };
    const Case cases[] = {{1.5, 1.0}, {-0.25, 0.0}, {0.4, 0.4}, {0.0, 0.0}};
    for (const auto& c : cases) {
        backboard->setGuideOpacity(c.set);
        EXPECT_DOUBLE_EQ(backboard->guideOpacity(), c.stored) << c.set;
    }
    backboard->setGuideOpacity(std::nan(""));
    EXPECT_DOUBLE_EQ(backboard->guideOpacity(), 0.0) << "NaN is refused";
}

TEST(BackboardDetachedTest, AnInvalidBackboardStoresTheValueAsGiven) {
    Backboard loose;
    loose.setGuideOpacity(1.5);
    EXPECT_DOUBLE_EQ(loose.guideOpacity(), 1.5) << "hooks run only on a valid backboard";
}

TEST_F(BackboardTest, ShaderOutputFlagsAreNormalised) {
    struct Case {
        int64_t set;
        int64_t stored;
    };
    const Case cases[] = {{47 | 16, 47}, {0x10, 0x08}, {0x40, 0x00}, {0x10 | 0x40 | 0x1, 0x09}, {0x5, 0x5}};
    for (const auto& c : cases) {
        backboard->setShaderOutputFlags(c.set);
        EXPECT_EQ(backboard->shaderOutputFlags(), c.stored) << c.set;
    }
}

TEST_F(BackboardTest, PackedSettingsReplaceOnlyTheirOwnBits) {
    backboard->setTreeFlags(0xFFF);
    backboard->setAssetTreeMode(TreeSortMode::source);
    EXPECT_EQ(backboard->treeFlags(), 0xFFD);
    backboard->setDataTreeMode(TreeSortMode::custom);
    EXPECT_EQ(backboard->treeFlags(), 0xFF1);
    backboard->setAnimationTreeMode(TreeSortMode::dataValues);
    EXPECT_EQ(backboard->treeFlags(), 0xFD1);
    EXPECT_EQ(backboard->assetTreeMode(), TreeSortMode::source);
    EXPECT_EQ(backboard->dataTreeMode(), TreeSortMode::custom);
    EXPECT_EQ(backboard->animationTreeMode(), TreeSortMode::dataValues);

    backboard->setAnimationPanelFilters(0x15);  // only the low four bits count
    EXPECT_EQ(backboard->animationPanelFilters(), 0x5);
    EXPECT_EQ(backboard->treeFlags(), 0xAD1);
    backboard->setShowPrivateInstanceProperties(false);
    EXPECT_FALSE(backboard->showPrivateInstanceProperties());
    EXPECT_EQ(backboard->treeFlags(), 0x2D1);

    backboard->setTreeFlags(0x3);
    EXPECT_EQ(backboard->assetTreeMode(), TreeSortMode::custom) << "3 names no mode";

    EXPECT_EQ(backboard->dependencyGraphState(), 2047) << "every link shown by default";
    backboard->setDepGraphShowBones(false);
    backboard->setDepGraphShowGuideComponents(false);
    EXPECT_EQ(backboard->dependencyGraphState(), 2047 & ~0x8 & ~0x400);
    EXPECT_FALSE(backboard->depGraphShowBones());
    EXPECT_TRUE(backboard->depGraphShowClips());

    backboard->setClearConsoleOnPlay(true);
    EXPECT_EQ(backboard->scriptPanelFlags(), 1);
}

TEST_F(BackboardTest, NameBasedDataBindIsAThreeWayChoice) {
    backboard->setDataBindOptionsFlags(0x10);
    EXPECT_FALSE(backboard->overridesWorkspaceDataBindRelative());
    backboard->setCreateNameBasedDataBind(true);
    EXPECT_EQ(backboard->dataBindOptionsFlags(), 0x11);
    EXPECT_TRUE(backboard->createNameBasedDataBind());
    backboard->setCreateNameBasedDataBind(false);
    EXPECT_EQ(backboard->dataBindOptionsFlags(), 0x12);
    EXPECT_FALSE(backboard->createNameBasedDataBind());
    EXPECT_TRUE(backboard->overridesWorkspaceDataBindRelative());
}

TEST_F(BackboardTest, ActiveArtboardFollowsItsId) {
    auto a = file.addObject(std::make_shared<Artboard>());
    auto b = file.addObject(std::make_shared<Artboard>());
    int told = 0;
    auto subscription = backboard->activeArtboardChanged().listen([&] { ++told; });
    EXPECT_EQ(backboard->activeArtboard(), a.get()) << "the first artboard becomes active";

    backboard->setActiveArtboard(b.get());
    EXPECT_EQ(backboard->activeArtboard(), b.get());
    EXPECT_EQ(file.activeArtboard(), b.get());
    EXPECT_EQ(told, 1);

    // An id naming no artboard is not kept.
    backboard->setActiveArtboardId(backboard->id());
    EXPECT_EQ(backboard->activeArtboard(), nullptr);
    EXPECT_EQ(backboard->activeArtboardId(), core::Id::zero);
    EXPECT_EQ(told, 2);

    backboard->setActiveArtboard(a.get());
    file.removeObject(*a);
    EXPECT_EQ(backboard->activeArtboard(), b.get()) << "the document moves on to the next";
}

TEST_F(BackboardTest, MainArtboardIsDroppedWhenRemovedAndTheBackboardMayGoFirst) {
    auto a = file.addObject(std::make_shared<Artboard>());
    int told = 0;
    auto subscription = backboard->mainArtboardNotifier().listen([&] { ++told; });
    backboard->setMainArtboard(a.get());
    EXPECT_EQ(backboard->mainArtboard(), a.get());
    EXPECT_EQ(told, 1);

    file.removeObject(*a);
    EXPECT_EQ(backboard->mainArtboard(), nullptr);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(backboard->mainArtboardId(), a->id()) << "the stored id stays for undo";

    // A backboard that goes away before its main artboard leaves no watch behind.
    auto c = file.addObject(std::make_shared<Artboard>());
    backboard->setMainArtboard(c.get());
    subscription.cancel();
    file.removeObject(*backboard);
    backboard.reset();
    file.removeObject(*c);
}

TEST_F(BackboardTest, EachNotifierFiresOnItsOwnSetting) {
    struct Row {
        const char* name;
        Notifier& notifier;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"panel filters: assets", backboard->panelFiltersNotifier(), [&] { backboard->setAssetPanelFilters(3); }},
        {"panel filters: data", backboard->panelFiltersNotifier(), [&] { backboard->setDataPanelFilters(1); }},
        {"panel filters: hierarchy", backboard->panelFiltersNotifier(),
         [&] { backboard->setHierarchyPanelFilters(4); }},
        {"tree flags", backboard->treeFlagsNotifier(), [&] { backboard->setAnimationPanelFilters(2); }},
        {"motion paths", backboard->motionPathsNotifier(), [&] { backboard->setMotionPathsEnabled(false); }},
        {"dependency graph", backboard->dependencyGraphNotifier(),
         [&] { backboard->setDepGraphShowBones(false); }},
        {"interpolation type", backboard->defaultInterpolationNotifier(),
         [&] { backboard->setDefaultInterpolation(KeyFrameInterpolation::cubic); }},
        {"interpolator", backboard->defaultInterpolationNotifier(),
         [&] { backboard->setDefaultInterpolatorId(core::Id(0, 99)); }},
        {"collapse text styles", backboard->collapseTextStylesNotifier(),
         [&] { backboard->setCollapseTextStyles(true); }},
        {"data bind design", backboard->dataBindDesignNotifier(), [&] { backboard->setDataBindDesignActive(true); }},
        {"data bind options", backboard->dataBindOptionsNotifier(),
         [&] { backboard->setCreateNameBasedDataBind(true); }},
        {"script panel", backboard->scriptPanelNotifier(), [&] { backboard->setClearConsoleOnPlay(true); }},
        {"layout transform migrated", backboard->layoutTransformMigratedNotifier(),
         [&] { backboard->setLayoutTransformMigrated(true); }},
        {"expanded spaces", backboard->expandedSpacesNotifier(), [&] { backboard->addExpandedSpace(core::Id(0, 5)); }},
    };
    std::vector<int> counts(std::size(rows), 0);
    std::vector<utilities::Subscription> subscriptions;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        subscriptions.push_back(rows[i].notifier.listen([&counts, i] { ++counts[i]; }));
    }
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::vector<int> before = counts;
        rows[i].change();
        for (std::size_t j = 0; j < std::size(rows); ++j) {
            // Rows sharing a notifier count together.
            const bool shared = &rows[j].notifier == &rows[i].notifier;
            EXPECT_EQ(counts[j], before[j] + (shared ? 1 : 0)) << rows[j].name;
        }
    }
}

TEST_F(BackboardTest, ExpandedRowsAreInsertionOrderedSets) {
    file.captureJournalEntry();
    const auto undoable = file.defaultJournal().index;
    const core::Id a(0, 1), b(0, 2), c(0, 3);
    backboard->addExpandedAsset(a);
    backboard->addExpandedAsset(b);
    backboard->addExpandedAsset(a);
    backboard->addExpandedAsset(c);
    EXPECT_EQ(backboard->expandedAssets(), (core::IdList{a, b, c}));
    backboard->removeExpandedAsset(b);
    backboard->removeExpandedAsset(core::Id(9, 9));
    EXPECT_EQ(backboard->expandedAssets(), (core::IdList{a, c}));
    backboard->addExpandedDataComponent(c);
    backboard->addExpandedDataComponent(c);
    EXPECT_EQ(backboard->expandedDataComponents(), (core::IdList{c}));
    backboard->removeExpandedDataComponent(c);
    EXPECT_TRUE(backboard->expandedDataComponents().empty());
    // Expanding is view state: never an undo step.
    file.captureJournalEntry();
    EXPECT_EQ(file.defaultJournal().index, undoable);
}

TEST_F(BackboardTest, AssetsAreListedOnceInTheirOrder) {
    file.captureJournalEntry();
    auto first = std::make_shared<ImageAsset>();
    first->setOrder(fractional::FractionalIndex(1, 2));
    file.addObject(first);
    int reordered = 0;
    auto subscription = backboard->assetsNotifier().listen([&] { ++reordered; });
    file.captureJournalEntry();
    // Added without an order: it is placed last, and the placement is one
    // undo step with the addition.
    auto second = file.addObject(std::make_shared<ImageAsset>());
    ASSERT_EQ(backboard->assets().length(), 2u);
    EXPECT_EQ(backboard->assets()[0], first.get());
    EXPECT_EQ(backboard->assets()[1], second.get());
    EXPECT_TRUE(second->order().isValid());
    EXPECT_GT(second->order(), first->order());
    EXPECT_EQ(reordered, 1);
    ASSERT_TRUE(file.captureJournalEntry());
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(backboard->assets().length(), 1u);
    ASSERT_TRUE(file.redo());
    ASSERT_EQ(backboard->assets().length(), 2u);
    second = file.resolve<ImageAsset>(second->id());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(backboard->assets()[1], second.get());
    EXPECT_TRUE(second->order().isValid());

    // Unplaced assets added in one batch are placed in list order.
    std::shared_ptr<ImageAsset> third;
    std::shared_ptr<ImageAsset> fourth;
    file.batchSync([&] {
        third = file.addObject(std::make_shared<ImageAsset>());
        fourth = file.addObject(std::make_shared<ImageAsset>());
    });
    EXPECT_GT(fourth->order(), third->order());
    EXPECT_GT(third->order(), second->order());
    file.removeObject(*third);
    file.removeObject(*fourth);
    file.captureJournalEntry();

    const int reorders = reordered;
    EXPECT_FALSE(backboard->internalAddAsset(*second));
    EXPECT_EQ(reordered, reorders);

    // Moving the second first re-sorts on the next mark.
    second->setOrder(fractional::FractionalIndex(1, 3));
    backboard->markAssetOrderDirty();
    EXPECT_EQ(backboard->assets()[0], second.get());

    // A removed asset leaves the list, also when an undo removes it.
    file.captureJournalEntry();
    file.removeObject(*first);
    file.captureJournalEntry();
    EXPECT_EQ(backboard->assets().length(), 1u);
    ASSERT_TRUE(file.undo());
    EXPECT_EQ(backboard->assets().length(), 2u);
    ASSERT_TRUE(file.redo());
    ASSERT_EQ(backboard->assets().length(), 1u);
    EXPECT_EQ(backboard->assets()[0]->id(), second->id());
}

TEST(BackboardAssetsTest, AssetsArrivingBeforeTheBackboardJoinItsList) {
    KavoFile file;
    auto asset = file.addObject(std::make_shared<ImageAsset>());
    auto backboard = file.addObject(std::make_shared<Backboard>());
    ASSERT_EQ(backboard->assets().length(), 1u);
    EXPECT_EQ(backboard->assets()[0], asset.get());
    file.removeObject(*asset);
    EXPECT_TRUE(backboard->assets().empty());
}

TEST(BackboardAssetsTest, AStoredGuideOpacityOutOfRangeIsClampedOnceAdded) {
    KavoFile file;
    auto backboard = std::make_shared<Backboard>();
    backboard->setGuideOpacity(1.5);
    file.addObject(backboard);
    EXPECT_DOUBLE_EQ(backboard->guideOpacity(), 1.0);
}

TEST_F(BackboardTest, DecodedSettingsAndTheirFallbacks) {
    struct Row {
        int64_t stored;
        KeyFrameInterpolation interpolation;
        WasmSimd simd;
        DebugLevel debug;
    };
    const Row rows[] = {
        {0, KeyFrameInterpolation::hold, WasmSimd::off, DebugLevel::none},
        {2, KeyFrameInterpolation::cubic, WasmSimd::relaxed, DebugLevel::max},
        {5, KeyFrameInterpolation::scripted, WasmSimd::on, DebugLevel::none},
        {6, KeyFrameInterpolation::linear, WasmSimd::on, DebugLevel::none},
        {-1, KeyFrameInterpolation::linear, WasmSimd::on, DebugLevel::none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        backboard->setDefaultInterpolationType(row.stored);
        backboard->setWasmSimdValue(row.stored);
        backboard->setDebugLevelValue(row.stored);
        backboard->setOptimizationLevelValue(row.stored);
        EXPECT_EQ(backboard->defaultInterpolation(), row.interpolation);
        EXPECT_EQ(backboard->wasmSimd(), row.simd);
        EXPECT_EQ(backboard->debugLevel(), row.debug);
        EXPECT_EQ(static_cast<int>(backboard->optimizationLevel()), static_cast<int>(row.debug));
    }
    backboard->setWasmSimd(WasmSimd::relaxed);
    EXPECT_EQ(backboard->wasmSimdValue(), 2);
    backboard->setOptimizationLevel(OptimizationLevel::medium);
    EXPECT_EQ(backboard->optimizationLevelValue(), 1);
}

TEST_F(BackboardTest, DefaultInterpolatorResolvesInTheDocumentOnly) {
    auto interpolator = file.addObject(std::make_shared<CubicEaseInterpolator>());
    backboard->setDefaultInterpolator(interpolator.get());
    EXPECT_EQ(backboard->defaultInterpolatorId(), interpolator->id());
    EXPECT_EQ(backboard->defaultInterpolator(), interpolator.get());
    backboard->setDefaultInterpolatorId(backboard->id());
    EXPECT_EQ(backboard->defaultInterpolator(), nullptr);
    backboard->setDefaultInterpolator(nullptr);
    EXPECT_TRUE(backboard->defaultInterpolatorId().isZero());
    Backboard loose;
    loose.setDefaultInterpolatorId(interpolator->id());
    EXPECT_EQ(loose.defaultInterpolator(), nullptr);
}

TEST_F(BackboardTest, ColourFollowsTheEditorMode) {
    backboard->setColorValue(0xFF336699);
    backboard->setAnimateColorValue(0x80FF0000);
    EXPECT_EQ(backboard->color(), (SrgbColor{1.0, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0}));
    backboard->setEditorMode(1);
    EXPECT_EQ(backboard->color(), (SrgbColor{0x80 / 255.0, 1.0, 0.0, 0.0}));
}

}  // namespace
}  // namespace kavo::model
