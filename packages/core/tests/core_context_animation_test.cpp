#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/store/core_context.hpp"
#include "test_objects.hpp"

namespace kavo::core {
namespace {

using test::TestDocument;
using test::TestNode;
using ::testing::ElementsAre;

class AnimationModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        node = document.add();
        document.captureJournalEntry();
    }
    TestDocument document;
    std::shared_ptr<TestNode> node;
};

TEST_F(AnimationModeTest, IsAnimatingFollowsModeAndSuppression) {
    EXPECT_EQ(node->isAnimating(), false);
    EXPECT_TRUE(document.startAnimating());
    EXPECT_FALSE(document.startAnimating());
    EXPECT_EQ(node->isAnimating(), true);
    auto restorer = document.suppressAutoKey();
    EXPECT_EQ(node->isAnimating(), false);
    EXPECT_TRUE(restorer.restore());
    EXPECT_EQ(node->isAnimating(), true);
}

TEST_F(AnimationModeTest, StopAnimatingResetsAnimatedValuesAndRecordsNothing) {
    document.startAnimating();
    node->setX(10);  // animated, not stored
    EXPECT_EQ(node->x, 0);
    EXPECT_EQ(node->effectiveX(), 10);
    EXPECT_TRUE(document.hasOverriddenValues(*node));
    EXPECT_EQ(document.pendingChanges(), nullptr);

    EXPECT_TRUE(document.stopAnimating());
    EXPECT_FALSE(node->animatedX.has_value());
    EXPECT_EQ(node->x, 0);
    EXPECT_EQ(document.pendingChanges(), nullptr);
    // Both overrides of the key are dropped, bound first.
    EXPECT_THAT(document.testDefinitions->resets, ElementsAre("bound 13", "animated 13"));
    EXPECT_FALSE(document.stopAnimating());
    EXPECT_FALSE(document.hasOverriddenValues(*node));
}

TEST_F(AnimationModeTest, StoppingBindingWhileAnimatingKeepsAnEmptyBoundMap) {
    document.startAnimating();
    document.startBinding();
    node->setBoundX(3);
    document.stopBinding();
    EXPECT_FALSE(node->boundX.has_value());
    ASSERT_TRUE(document.boundProperties().has_value());
    EXPECT_TRUE(document.boundProperties()->empty());
    node->setBoundX(4);
    EXPECT_EQ(document.boundProperties()->size(), 1u);
    document.stopAnimating();
    EXPECT_FALSE(node->boundX.has_value());
    EXPECT_FALSE(document.boundProperties().has_value());
}

TEST_F(AnimationModeTest, StopAnimatingDuringABindingPreviewKeepsBoundValues) {
    document.startBinding();
    document.startAnimating();
    node->setBoundX(3);
    document.stopAnimating();
    EXPECT_EQ(node->boundX, 3);
    EXPECT_TRUE(document.boundProperties().has_value());
    document.stopBinding();
    EXPECT_FALSE(node->boundX.has_value());
    EXPECT_FALSE(document.boundProperties().has_value());
}

TEST_F(AnimationModeTest, ResetAnimationWithAndWithoutBindings) {
    auto bound = document.add();
    document.startAnimating();
    document.startBinding();
    node->setAnimatedX(5, false);
    bound->setBoundX(6);
    document.resetAnimation(false);
    EXPECT_FALSE(node->animatedX.has_value());
    EXPECT_EQ(bound->boundX, 6);
    EXPECT_TRUE(document.isInAnimateMode());

    node->setAnimatedX(5, false);
    document.resetAnimation();
    EXPECT_FALSE(node->animatedX.has_value());
    EXPECT_FALSE(bound->boundX.has_value());
}

TEST_F(AnimationModeTest, AnimatedKeyIsAlsoResetForItsBoundValue) {
    document.startAnimating();
    node->setAnimatedX(5, false);
    node->boundX = 9;  // set without the hook: only the animated map lists the key
    document.resetAnimation(false);
    EXPECT_FALSE(node->boundX.has_value());
}

TEST_F(AnimationModeTest, NothingIsOverriddenWithoutMaps) {
    EXPECT_FALSE(document.hasOverriddenValues(*node));
    node->setBoundX(1);  // no bound map: not tracked
    EXPECT_FALSE(document.hasOverriddenValues(*node));
    document.resetBind();
    EXPECT_FALSE(document.stopAnimating());
}

TEST_F(AnimationModeTest, RemovedObjectsAreSkippedOnReset) {
    document.startAnimating();
    node->setAnimatedX(5, false);
    document.removeObject(*node);
    document.stopAnimating();
    EXPECT_TRUE(document.testDefinitions->resets.empty());
}

TEST_F(AnimationModeTest, AnimatedListenersAreNotified) {
    std::vector<std::string> seen;
    node->addListener(TestNode::xKey, makeListener([&](const CoreValue& from, const CoreValue& to) {
                          seen.push_back(toString(from) + "->" + toString(to));
                      }));
    document.startAnimating();
    node->setX(2);
    EXPECT_THAT(seen, ElementsAre("0->2"));
}

}  // namespace
}  // namespace kavo::core
