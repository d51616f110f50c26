#include "kavo_widgets/controls/scroll_physics.hpp"

#include <gtest/gtest.h>

namespace kavo::ui {
namespace {

struct ReleaseCase {
    double pixels;
    double velocity;
    bool simulates;
    double target;
};

class ClampNeverScrollPhysicsTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ClampNeverScrollPhysicsTest, NeverFlingsAndBringsBackIntoRange) {
    const auto& c = GetParam();
    ClampNeverScrollPhysics physics;
    auto sim = physics.createBallisticSimulation({c.pixels, 0, 500}, c.velocity);
    ASSERT_EQ(sim != nullptr, c.simulates);
    if (!sim) return;
    EXPECT_TRUE(sim->isDone(0));
    EXPECT_DOUBLE_EQ(sim->x(0), c.target);
    EXPECT_DOUBLE_EQ(sim->dx(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, ClampNeverScrollPhysicsTest,
                         ::testing::Values(ReleaseCase{200, 5, false, 0},  // slow: stays
                                           ReleaseCase{200, 4000, true,
                                                       200},              // fast inside: no fling
                                           ReleaseCase{-30, 0, true, 0},  // out of range: back in
                                           ReleaseCase{530, -4000, true, 500}));

TEST(BouncyCustomScrollControllerTest, PositionsAlwaysUseClampNeverPhysics) {
    BouncyCustomScrollController controller(40);
    auto offered = std::make_shared<ClampNeverScrollPhysics>();
    auto first = controller.createScrollPosition(offered, nullptr);
    EXPECT_DOUBLE_EQ(first->metrics().pixels, 40);
    EXPECT_NE(dynamic_cast<const ClampNeverScrollPhysics*>(&first->physics()), nullptr);
    first->setPixels(120);
    auto second = controller.createScrollPosition(offered, first.get());
    EXPECT_DOUBLE_EQ(second->metrics().pixels, 120);
    EXPECT_NE(&second->physics(), offered.get());
}

}  // namespace
}  // namespace kavo::ui
