#include "editor/kavo/brush/lift_hold.hpp"

#include <gtest/gtest.h>

namespace kavo::editor {
namespace {

// One live record per sample along x with the given raw pressures; the
// filter is taken as passing the pressure through (alpha 1).
struct Recorded {
    LiftHold hold;
    std::vector<BrushSample> samples;
};

Recorded recordRun(const std::vector<double>& pressures, double step = 2, double alpha = 1) {
    Recorded r;
    for (std::size_t i = 0; i < pressures.size(); ++i) {
        const Vec2D p{i * step, 0};
        r.samples.push_back({p, pressures[i]});
        r.hold.record(p, true, i, pressures[i], alpha, pressures[i]);
    }
    return r;
}

TEST(LiftHoldTest, ReplaysTheEndAtTheHeldLevel) {
    auto r = recordRun({0.8, 0.8, 0.8, 0.8, 0.5, 0.2});
    EXPECT_TRUE(r.hold.anyLive());
    r.hold.apply(r.samples, 20, 1);
    for (const auto& s : r.samples) EXPECT_DOUBLE_EQ(s.pressure, 0.8);
}

TEST(LiftHoldTest, LeavesSamplesAloneWithoutAFallOrWithFewRepresentatives) {
    auto steady = recordRun({0.8, 0.8, 0.79, 0.8});
    const auto before = steady.samples;
    steady.hold.apply(steady.samples, 20, 1);
    EXPECT_EQ(steady.samples, before);

    // All records within one dead band: one cluster of first, peak, last... of two records.
    auto few = recordRun({0.8, 0.2}, 0.1);
    const auto fewBefore = few.samples;
    few.hold.apply(few.samples, 20, 1);
    EXPECT_EQ(few.samples, fewBefore);
}

TEST(LiftHoldTest, CatchUpRecordsTakePartInTheReplayButNotTheDetection) {
    auto r = recordRun({0.8, 0.8, 0.8, 0.8});
    // A catch-up sample with a low pressure: no fall is detected from it.
    r.samples.push_back({{8, 0}, 0.1});
    r.hold.record({8, 0}, false, 4, 0.1, 1, 0.1);
    const auto before = r.samples;
    r.hold.apply(r.samples, 20, 1);
    EXPECT_EQ(r.samples, before);

    // With a live fall, the catch-up record is replayed at the held level.
    auto fall = recordRun({0.8, 0.8, 0.8, 0.4, 0.2});
    fall.samples.push_back({{10, 0}, 0.1});
    fall.hold.record({10, 0}, false, 5, 0.1, 1, 0.1);
    fall.hold.apply(fall.samples, 20, 1);
    EXPECT_DOUBLE_EQ(fall.samples.back().pressure, 0.8);
}

TEST(LiftHoldTest, HeldWorksOnACopyAndClearForgets) {
    auto r = recordRun({0.8, 0.8, 0.8, 0.8, 0.5, 0.2}, 2, 0.5);
    const auto before = r.samples;
    const auto held = r.hold.held(r.samples, 20, 1);
    EXPECT_EQ(r.samples, before);
    EXPECT_GT(held.back().pressure, before.back().pressure);
    // The replayed filter moves halfway to the held level each step.
    EXPECT_LT(held.back().pressure, 0.8);
    r.hold.clear();
    EXPECT_FALSE(r.hold.anyLive());
    EXPECT_EQ(r.hold.held(r.samples, 20, 1), before);
}

}  // namespace
}  // namespace kavo::editor
