#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "document_test_support.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;
using spine_test::HookNode;

class TransformTest : public ::testing::Test, public DocumentFixture {};

void expectNear(const native::Mat2D& a, const native::Mat2D& b, double tolerance) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST_F(TransformTest, ChangingXTwiceMarksOnce) {
    auto chain = addChain(2);
    file.advance(0);
    chain[0]->dirtyWords.clear();
    chain[1]->dirtyWords.clear();
    chain[0]->setX(1);
    chain[0]->setX(2);
    // 0x80, then 0x100 with recursion; the second change adds nothing.
    EXPECT_EQ(chain[0]->dirtyWords.size(), 2u);
    EXPECT_EQ(chain[1]->dirtyWords.size(), 1u);
}

TEST_F(TransformTest, WorldTransformAndRenderOpacityCompose) {
    auto chain = addChain(2);
    chain[0]->setX(10);
    chain[0]->setY(20);
    chain[0]->setOpacity(0.5);
    chain[1]->setOpacity(0.5);
    chain[1]->setX(1);
    file.advance(0);
    expectNear(chain[0]->worldTransform(), native::Mat2D::fromTranslate(10, 20), 1e-6);
    expectNear(chain[1]->worldTransform(), native::Mat2D::fromTranslate(11, 20), 1e-6);
    EXPECT_DOUBLE_EQ(chain[1]->renderOpacity(), 0.25);
    EXPECT_NEAR(chain[1]->localTransform()[4], 1, 1e-6);
}

TEST_F(TransformTest, GuaranteedInvertibleReplacesZeroScale) {
    auto chain = addChain(1);
    chain[0]->setScaleX(0);
    native::Mat2D inverse;
    EXPECT_FALSE(native::Mat2D::invert(inverse, chain[0]->computeWorldTransform()));
    EXPECT_TRUE(native::Mat2D::invert(inverse, chain[0]->computeWorldTransform(true)));
}

TEST_F(TransformTest, CompensateUnderASingularParentChangesNothing) {
    auto chain = addChain(2);
    chain[0]->setScaleY(0);
    chain[1]->setX(3);
    chain[1]->setRotation(0.5);
    chain[1]->compensate();
    EXPECT_EQ(chain[1]->x(), 3);
    EXPECT_EQ(chain[1]->rotation(), 0.5);
}

// Under random transforms: the pass results equal the property-only product,
// and re-parenting with compensation keeps a node where it was on screen.
TEST_F(TransformTest, CompensationKeepsTheWorldTransformUnderRandomTransforms) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> position(-200, 200);
    std::uniform_real_distribution<double> angle(-3, 3);
    std::uniform_real_distribution<double> scale(0.25, 3);
    auto randomize = [&](Node& node, bool uniform) {
        node.setX(position(random));
        node.setY(position(random));
        node.setRotation(angle(random));
        const double s = scale(random);
        node.setScaleX(s);
        // Non-uniform parents shear their children, which compensation drops.
        node.setScaleY(uniform ? s : scale(random));
    };
    for (int round = 0; round < 50; ++round) {
        std::shared_ptr<HookNode> from, to, node;
        file.batchSync([&] {
            from = addNode(*artboard);
            to = addNode(*artboard);
            node = addNode(*from);
        });
        randomize(*from, true);
        randomize(*to, true);
        randomize(*node, false);
        file.advance(0);
        expectNear(node->worldTransform(), node->computeWorldTransform(), 1e-2);

        const native::Mat2D before = node->worldTransform();
        file.batchSync([&] {
            node->setParent(to.get());
            node->compensate(&before);
        });
        file.advance(0);
        expectNear(node->worldTransform(), before, 1e-2);
    }
}

}  // namespace
}  // namespace kavo::model
