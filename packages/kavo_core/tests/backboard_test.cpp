#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/kavo_file.hpp"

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

}  // namespace
}  // namespace kavo::model
