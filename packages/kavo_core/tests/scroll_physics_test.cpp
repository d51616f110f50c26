// Scroll physics on a fixed time step: coasting, overshoot, snapping, the
// spring, and the velocity measure of drags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "kavo_core/constraints/scrolling/clamped_scroll_physics.hpp"
#include "kavo_core/constraints/scrolling/elastic_scroll_physics.hpp"

namespace kavo::model {
namespace {

constexpr double kPhysicsFrame = 1.0 / 60.0;
constexpr double kPhysicsInf = std::numeric_limits<double>::infinity();

ElasticAxisSimulation defaultElasticAxis() { return ElasticAxisSimulation(8, 1, 0.66); }

// Advances until the axis rests; the offsets seen, at most `limit` frames.
std::vector<double> settleAxis(ElasticAxisSimulation& axis, int limit = 1000) {
    std::vector<double> seen;
    while (axis.isRunning() && static_cast<int>(seen.size()) < limit) {
        seen.push_back(axis.advance(kPhysicsFrame));
    }
    return seen;
}

TEST(ElasticAxisTest, FlingCoastsWithFrictionThenRests) {
    auto axis = defaultElasticAxis();
    // Release measure 78125 (a drag of 10 units per 16 ms) coasts at 200 units/s.
    axis.run(std::nullopt, 78125, -1000, 0, -500, 0);
    EXPECT_DOUBLE_EQ(axis.speed(), 200);
    const double first = axis.advance(kPhysicsFrame);
    EXPECT_DOUBLE_EQ(first, -500 + 200 * kPhysicsFrame);
    EXPECT_DOUBLE_EQ(axis.speed(), 200 * (1 - 8 * kPhysicsFrame));
    const auto seen = settleAxis(axis);
    ASSERT_FALSE(axis.isRunning());
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(axis.current(), first);
    EXPECT_EQ(axis.current(), axis.target()) << "rests where coasting stopped, inside the bounds";
}

TEST(ElasticAxisTest, SlowReleaseDoesNotCoast) {
    auto axis = defaultElasticAxis();
    axis.run(std::nullopt, 100, -1000, 0, 40, 0);
    EXPECT_EQ(axis.speed(), 0);
    EXPECT_EQ(axis.target(), 0) << "springs back to the nearest in-bounds offset";
    settleAxis(axis);
    EXPECT_EQ(axis.current(), 0);
}

TEST(ElasticAxisTest, CoastingPastABoundQuadruplesFrictionEachFrame) {
    auto axis = defaultElasticAxis();
    axis.run(std::nullopt, 400000, -1000, 0, -1, 0);  // speed 1024 toward the start
    axis.advance(kPhysicsFrame);
    EXPECT_EQ(axis.friction(), 32);
    if (axis.speed() != 0) {
        axis.advance(kPhysicsFrame);
        EXPECT_EQ(axis.friction(), 128);
    }
    settleAxis(axis);
    EXPECT_EQ(axis.current(), 0) << "springs back inside";
}

TEST(ElasticAxisTest, OvershootIsShownWithElasticResistance) {
    struct Case {
        double factor, value, expected;
    };
    const Case cases[] = {
        {0.66, 100, std::pow(100.0, 0.66)},
        {0.66, -700, -600 - std::pow(100.0, 0.66)},
        {0.66, -300, -300},
        {1, 50, 50},
        {0.5, 49, 7},
        {0, 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        ElasticAxisSimulation axis(8, 1, c.factor);
        EXPECT_NEAR(axis.clamp(-600, 0, c.value), c.expected, 1e-9);
    }
    EXPECT_NEAR(defaultElasticAxis().clamp(-600, 0, 100), 20.9, 0.05);
}

TEST(ElasticAxisTest, SnappingLandsExactlyOnTheChosenPoint) {
    struct Case {
        const char* name;
        std::vector<double> snaps;
        double min, max, current, cycle, landing;
    };
    const Case cases[] = {
        {"nearest start", {0, 110, 220, 330}, -500, 0, -100, 0, -110},
        {"far end is a candidate", {0, 110}, -300, 0, -290, 0, -300},
        {"empty list lands on the far end", {}, -300, 0, -120, 0, -300},
        {"looping picks within the cycle", {0, 110, 220, 330}, -kPhysicsInf, kPhysicsInf, -500, 440, -550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto axis = defaultElasticAxis();
        axis.run(c.snaps, 0, c.min, c.max, c.current, c.cycle);
        ASSERT_TRUE(axis.snapTarget().has_value());
        EXPECT_DOUBLE_EQ(*axis.snapTarget(), c.landing);
        settleAxis(axis);
        EXPECT_FALSE(axis.isRunning());
        EXPECT_DOUBLE_EQ(axis.current(), c.landing);
    }
}

TEST(ElasticAxisTest, SpringEndsWithinATenthAndJumpsOntoTheTarget) {
    auto axis = defaultElasticAxis();
    axis.scrollTo(0, -100, -500, 0);
    // Each frame covers a quarter of the distance left.
    EXPECT_DOUBLE_EQ(axis.advance(kPhysicsFrame), -25);
    EXPECT_DOUBLE_EQ(axis.advance(kPhysicsFrame), -43.75);
    const auto seen = settleAxis(axis);
    ASSERT_FALSE(axis.isRunning());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(std::abs(seen[seen.size() - 2] + 100), 0.1);
    EXPECT_EQ(seen.back(), -100);
}

TEST(ElasticAxisTest, ZeroOrNegativeStepsChangeNothing) {
    auto axis = defaultElasticAxis();
    axis.run(std::nullopt, 78125, -1000, 0, -500, 0);
    for (const double step : {0.0, -1.0}) {
        EXPECT_EQ(axis.advance(step), -500);
        EXPECT_EQ(axis.speed(), 200);
    }
}

TEST(ScrollPhysicsTest, AccumulateMeasuresTheLastTwoSteps) {
    auto physics = std::make_shared<ClampedScrollPhysics>();
    physics->accumulate({0, 10}, 16000);  // first event: interval from 0
    physics->accumulate({0, 10}, 32000);
    EXPECT_DOUBLE_EQ(physics->speed().y, 625);
    EXPECT_DOUBLE_EQ(physics->flingVelocity().y, (625 + 625) / 0.016);
    physics->accumulate({0, 50}, 32000);
    EXPECT_DOUBLE_EQ(physics->speed().y, 625) << "no interval, no new measure";
}

TEST(ScrollPhysicsTest, ElasticDropsItsAxesOnceAtRest) {
    auto physics = std::make_shared<ElasticScrollPhysics>();
    physics->prepare(DraggableConstraintDirection::vertical);
    EXPECT_FALSE(physics->simulationX().has_value());
    ASSERT_TRUE(physics->simulationY().has_value());
    EXPECT_TRUE(physics->isActive());
    physics->run({0, -600}, {0, 0}, {0, 30}, std::nullopt, {200, 1000}, {200, 400});
    EXPECT_TRUE(physics->isMoving());
    native::Vec2D position;
    for (int i = 0; i < 200 && physics->isActive(); ++i) position = physics->advance(kPhysicsFrame);
    EXPECT_FALSE(physics->isActive());
    EXPECT_EQ(position.y, 0);
    EXPECT_EQ(position.x, 0) << "a missing axis answers 0";
}

TEST(ScrollPhysicsTest, ClampedHoldsTheRangeAndStopsOnAdvance) {
    auto physics = std::make_shared<ClampedScrollPhysics>();
    physics->run({-100, -600}, {0, 0}, {20, -700}, std::nullopt, {}, {});
    EXPECT_TRUE(physics->isMoving());
    const auto value = physics->advance(kPhysicsFrame);
    EXPECT_EQ(value.x, 0);
    EXPECT_EQ(value.y, -600);
    EXPECT_FALSE(physics->isMoving());
}

TEST(ScrollPhysicsTest, EqualParametersComparesKindAndSettings) {
    auto a = std::make_shared<ElasticScrollPhysics>();
    auto b = std::make_shared<ElasticScrollPhysics>();
    auto clamped = std::make_shared<ClampedScrollPhysics>();
    EXPECT_TRUE(a->equalParameters(*b));
    EXPECT_FALSE(a->equalParameters(*clamped));
    EXPECT_TRUE(clamped->equalParameters(*std::make_shared<ClampedScrollPhysics>()));
    b->setFriction(4);
    EXPECT_FALSE(a->equalParameters(*b));
}

}  // namespace
}  // namespace kavo::model
