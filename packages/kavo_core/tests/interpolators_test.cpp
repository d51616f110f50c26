#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include "kavo_core/animation/interpolator_curves.hpp"
#include "kavo_core/animation/interpolators.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using timeline_test::FakeTimerScope;

TEST(InterpolatorCurvesTest, CubicEaseOnTheDiagonalIsTheIdentity) {
    const auto ease = CubicEase::make(0.25, 0.25, 0.75, 0.75);
    EXPECT_TRUE(ease->isIdentity());
    EXPECT_DOUBLE_EQ(ease->transform(0.3), 0.3);
    EXPECT_FALSE(CubicEase::make(0.42, 0, 0.58, 1)->isIdentity());
}

TEST(InterpolatorCurvesTest, DefaultEaseIsSymmetricAndSolvesKnownPoints) {
    const InterpolatorCubicFactor factor(0.42, 0.58);
    EXPECT_NEAR(factor.sample(5), 0.5, 1e-12);
    for (int i = 0; i <= 10; i++) EXPECT_NEAR(factor.sample(i) + factor.sample(10 - i), 1.0, 1e-12);

    const auto ease = CubicEase::make(0.42, 0, 0.58, 1);
    EXPECT_NEAR(ease->transform(0.0), 0.0, 1e-9);
    EXPECT_NEAR(ease->transform(0.5), 0.5, 1e-9);
    EXPECT_NEAR(ease->transform(1.0), 1.0, 1e-9);
    EXPECT_NEAR(ease->transform(0.25), 0.1291619, 5e-8);
}

TEST(InterpolatorCurvesTest, SolverLandsOnTheCurveForSteepAndFlatStarts) {
    // Flat slopes at the ends send the solver to bisection.
    for (const auto& [x1, x2] : {std::pair{0.42, 0.58}, std::pair{0.0, 1.0}, std::pair{0.9, 0.1}}) {
        const InterpolatorCubicFactor factor(x1, x2);
        for (double x = 0.0; x <= 1.0; x += 0.05) {
            EXPECT_NEAR(factor.xAt(factor.getT(x)), x, 1e-5) << x1 << "," << x2 << " at " << x;
        }
    }
}

TEST(InterpolatorCurvesTest, ValueCurveFollowsItsHandles) {
    const CubicValueCurve curve(1.0 / 3.0, 2.0 / 3.0, 0.0, 10.0, 20.0, 30.0);
    EXPECT_NEAR(curve.transform(0.5), 15.0, 1e-9);
    const CubicValueCurve flat(0.42, 0.58, 0.0, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(flat.transform(0.7), 0.0);
}

TEST(InterpolatorCurvesTest, ElasticPhaseAndAmplitude) {
    const ElasticEase soft = ElasticEase::make(0.5, 0.0);
    EXPECT_DOUBLE_EQ(soft.period(), 0.5);
    EXPECT_DOUBLE_EQ(soft.s(), 0.125);
    EXPECT_DOUBLE_EQ(soft.computeActualAmplitude(0.0), 1.0);

    const ElasticEase strong = ElasticEase::make(2.0, 1.0);
    EXPECT_NEAR(strong.s(), 1.0 / 12.0, 1e-12);
    EXPECT_NEAR(strong.easeOut(0.0), 0.0, 1e-12);
    EXPECT_NEAR(strong.easeIn(1.0), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(ElasticEase::make(1.0, 1.0).s(), 0.25);
}

TEST(InterpolatorsTest, GraphExtremaAndEquality) {
    ElasticInterpolator elastic;
    auto extrema = elastic.graphExtrema(10, 20);
    ASSERT_EQ(extrema.size(), 2u);
    EXPECT_DOUBLE_EQ(extrema[0], 10);
    EXPECT_DOUBLE_EQ(extrema[1], 30);

    CubicEaseInterpolator ease;
    CubicValueInterpolator value;
    EXPECT_TRUE(ease.equalParameters(value));
    EXPECT_FALSE(value.equalParameters(ease));
    EXPECT_TRUE(value.equalParameters(CubicValueInterpolator()));

    ElasticInterpolator other;
    other.setEasingValue(7);  // an unknown easing eases in
    EXPECT_EQ(other.easing(), Easing::easeIn);
    EXPECT_FALSE(elastic.equalParameters(other));
}

TEST(InterpolatorsTest, CubicValueRefusesTransform) {
    CubicValueInterpolator value;
    try {
        value.transform(0.5);
        FAIL() << "transform answered";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Transform not supported on Cubic Value Interpolator.");
    }
}

TEST(InterpolatorsTest, CurveFollowsPointsOnlyOnceInAFile) {
    FakeTimerScope timers;
    KavoFile file;
    auto ease = std::make_shared<CubicEaseInterpolator>();
    ease->setX1(0.2);
    EXPECT_FALSE(ease->ease().isIdentity());
    ease->setY1(0.2);
    ease->setX2(0.8);
    ease->setY2(0.8);
    EXPECT_FALSE(ease->ease().isIdentity()) << "not in a file yet";
    file.addObject(ease);
    EXPECT_TRUE(ease->ease().isIdentity());
    ease->setY2(1.0);
    EXPECT_FALSE(ease->ease().isIdentity());
}

// One value interpolator shared by many keyframe pairs keeps a curve per
// pair and never announces a change while it is only evaluated.
TEST(InterpolatorsTest, SharedValueCurveIsCachedPerPairAndNeverNotifiesFromEvaluation) {
    FakeTimerScope timers;
    KavoFile file;
    auto value = std::make_shared<CubicValueInterpolator>();
    value->setX1(1.0 / 3.0);
    value->setX2(2.0 / 3.0);
    value->setY1(10.0);
    value->setY2(20.0);
    file.addObject(value);
    timers.timers.advance(std::chrono::milliseconds(1));
    int told = 0;
    auto subscription = value->propertiesChanged().listen([&] { ++told; });

    for (int frame = 0; frame < 3; frame++) {
        EXPECT_NEAR(value->transformValue(0.0, 30.0, 0.5), 15.0, 1e-9);
        EXPECT_NEAR(value->transformValue(30.0, 0.0, 0.5),
                    CubicValueCurve(1.0 / 3.0, 2.0 / 3.0, 30.0, 10.0, 20.0, 0.0).transform(0.5),
                    1e-12);
        EXPECT_NEAR(value->transformValue(5.0, 5.0, 0.25),
                    CubicValueCurve(1.0 / 3.0, 2.0 / 3.0, 5.0, 10.0, 20.0, 5.0).transform(0.25),
                    1e-12);
    }
    timers.timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(value->cachedCurveCount(), 3u);
    EXPECT_TRUE(std::isnan(value->transformValue(std::nan(""), 1.0, 0.5)));
    EXPECT_EQ(value->cachedCurveCount(), 3u);

    value->setY1(0.0);
    EXPECT_EQ(value->cachedCurveCount(), 0u) << "a point change drops every cached curve";
    EXPECT_NEAR(value->transformValue(0.0, 30.0, 0.5),
                CubicValueCurve(1.0 / 3.0, 2.0 / 3.0, 0.0, 0.0, 20.0, 30.0).transform(0.5), 1e-12);
    timers.timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(told, 1);
}

TEST(InterpolatorsTest, ElasticFollowsItsPropertiesInAFile) {
    FakeTimerScope timers;
    KavoFile file;
    auto elastic = std::make_shared<ElasticInterpolator>();
    EXPECT_DOUBLE_EQ(elastic->ease().period(), 0.5) << "the placeholder until added";
    file.addObject(elastic);
    EXPECT_DOUBLE_EQ(elastic->ease().period(), 1.0);
    EXPECT_DOUBLE_EQ(elastic->ease().s(), 0.25);
    elastic->setAmplitude(2.0);
    EXPECT_NEAR(elastic->ease().s(), 1.0 / 12.0, 1e-12);
    EXPECT_NEAR(elastic->transformValue(10, 20, 0.0), 10.0, 1e-12);
}

}  // namespace
}  // namespace kavo::model
