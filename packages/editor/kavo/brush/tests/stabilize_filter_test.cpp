#include "editor/kavo/brush/stabilize_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/kavo/brush/brush_envelope.hpp"

namespace kavo::editor {
namespace {

TEST(StabilizeFilterTest, ZeroStabilizePassesThePenThrough) {
    StabilizeFilter filter(0);
    for (int i = 0; i < 10; ++i) {
        const Vec2D raw{i * 7.0, i * i * 1.0};
        EXPECT_EQ(filter.filter(raw, 1.0 / 120), raw);
        EXPECT_EQ(*filter.velocity(), Vec2D(0, 0));
        EXPECT_EQ(filter.alpha(), 1);
    }
}

TEST(StabilizeFilterTest, FirstSampleUnchangedAndDtClamped) {
    StabilizeFilter filter(0.4);
    EXPECT_EQ(filter.filter({5, 5}, 0, 0.7), Vec2D(5, 5));
    EXPECT_EQ(*filter.pressure(), 0.7);
    // dt 0 behaves as 0.0001 s and dt 1 as 0.1 s.
    StabilizeFilter a(0.4), b(0.4), c(0.4), d(0.4);
    for (auto* f : {&a, &b, &c, &d}) f->filter({0, 0}, 0.01);
    EXPECT_EQ(a.filter({10, 0}, 0), b.filter({10, 0}, 0.0001));
    EXPECT_EQ(c.filter({10, 0}, 1), d.filter({10, 0}, 0.1));
}

TEST(StabilizeFilterTest, CutoffAndBetaRange) {
    EXPECT_DOUBLE_EQ(StabilizeFilter::minCutoff(0), 12);
    EXPECT_DOUBLE_EQ(StabilizeFilter::minCutoff(1), 0.5);
    EXPECT_NEAR(StabilizeFilter::minCutoff(0.4), 3.37, 0.01);
    EXPECT_DOUBLE_EQ(StabilizeFilter::betaFor(0), 0.016);
    EXPECT_DOUBLE_EQ(StabilizeFilter::betaFor(1), 0.007);
    EXPECT_NEAR(StabilizeFilter::betaFor(0.4), 0.0102, 1e-4);
    EXPECT_DOUBLE_EQ(StabilizeFilter::minCutoff(5), 0.5);
}

TEST(StabilizeFilterTest, FactorRisesWithSpeed) {
    // Same setting and dt: the faster pen gets the larger smoothing factor.
    double previousAlpha = 0;
    for (double speed : {1.0, 10.0, 100.0, 1000.0}) {
        StabilizeFilter filter(0.6);
        Vec2D pen{0, 0};
        for (int i = 0; i < 30; ++i) {
            pen = pen + Vec2D{speed / 120, 0};
            filter.filter(pen, 1.0 / 120);
        }
        EXPECT_GT(filter.alpha(), previousAlpha) << speed;
        previousAlpha = filter.alpha();
    }
}

TEST(StabilizeFilterTest, InkConvergesOnAStillPen) {
    StabilizeFilter filter(1);
    filter.filter({0, 0}, 1.0 / 120);
    for (int i = 0; i < 3000; ++i) filter.filter({50, 0}, 1.0 / 120);
    EXPECT_NEAR(filter.filtered()->x, 50, 1e-3);
}

TEST(StabilizeFilterTest, CatchUp) {
    StabilizeFilter filter(0.5);
    filter.filter({0, 0}, 1.0 / 120);
    int steps = 0;
    filter.catchUp({0.5, 0}, [&](double) { ++steps; }, 1);
    EXPECT_EQ(steps, 0);

    // Steps that close the gap stop as soon as it is under the minimum.
    filter.catchUp({40, 0}, [&](double) { ++steps, filter.filter({40, 0}, 1.0 / 120); }, 1);
    EXPECT_GT(steps, 0);
    EXPECT_LT(filter.gapTo({40, 0}), 1);

    // Steps that never close it: 128 of them, then a reset and one step with gap 0.
    StabilizeFilter stuck(0.5);
    stuck.filter({0, 0}, 1.0 / 120);
    std::vector<double> gaps;
    stuck.catchUp({100, 0}, [&](double gap) { gaps.push_back(gap); }, 1);
    ASSERT_EQ(gaps.size(), 129u);
    EXPECT_EQ(gaps.back(), 0);
    EXPECT_FALSE(stuck.filtered().has_value());
    EXPECT_EQ(stuck.gapTo({100, 0}), 0);
}

TEST(DecimateTest, Cases) {
    using S = std::vector<BrushSample>;
    EXPECT_EQ(BrushEnvelope::decimate(S{{{0, 0}, 1}, {{0.5, 0}, 1}}, 1).size(), 2u);
    EXPECT_EQ(BrushEnvelope::decimate(S{{{0, 0}, 1}}, 1).size(), 1u);
    const S run{{{0, 0}, 1}, {{0.4, 0}, 1}, {{1, 0}, 1}, {{1.5, 0}, 1}, {{2.2, 0}, 1}};
    const S kept = BrushEnvelope::decimate(run, 1);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].position, Vec2D(1, 0));
    EXPECT_EQ(kept[2].position, Vec2D(2.2, 0));
}

TEST(LookBackEndpointFilterTest, HoldsAFallAtTheEnd) {
    const auto run = [](std::vector<double> pressures, double step = 1) {
        std::vector<BrushSample> s;
        for (std::size_t i = 0; i < pressures.size(); ++i) s.push_back({{i * step, 0}, pressures[i]});
        std::vector<double> out;
        for (const auto& sample : BrushEnvelope::lookBackEndpointFilter(s, 10)) out.push_back(sample.pressure);
        return out;
    };
    EXPECT_EQ(run({0.8, 0.8, 0.8, 0.5, 0.2}), (std::vector<double>{0.8, 0.8, 0.8, 0.8, 0.8}));
    EXPECT_EQ(run({0.8, 0.8, 0.75}), (std::vector<double>{0.8, 0.8, 0.75}));
    EXPECT_EQ(run({0.5, 0.2}), (std::vector<double>{0.5, 0.2}));
    // The walk back stops after max(0.4 * 10, 4) = 4 units.
    EXPECT_EQ(run({0.9, 0.8, 0.6, 0.4, 0.2, 0.1}, 3),
              (std::vector<double>{0.9, 0.8, 0.6, 0.4, 0.4, 0.4}));
}

}  // namespace
}  // namespace kavo::editor
