#include "editor/kavo/brush/close_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/brush_envelope.hpp"

namespace kavo::editor {
namespace {

using testing::distance;

using namespace std::chrono_literals;

// A circle of radius 100 drawn counter-clockwise from angle 0 through `turns` of a turn.
std::vector<BrushSample> circle(double turns, int count, double pressureAtEnd = 1) {
    std::vector<BrushSample> out;
    for (int i = 0; i < count; ++i) {
        const double a = turns * 2 * M_PI * i / (count - 1);
        out.push_back({{100 * std::cos(a), 100 * std::sin(a)}, i + 1 == count ? pressureAtEnd : 1});
    }
    return out;
}

TEST(HeadProbeTest, Hits) {
    const HeadProbe empty{};
    EXPECT_FALSE(empty.hit({0, 0}));
    const std::vector<BrushSample> one{{{3, 4}, 1}};
    const auto single = HeadProbe{one, HeadProbe::arcLengths(one), 10}.hit({0, 0});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->arc, 0);
    EXPECT_EQ(single->distance, 5);

    std::vector<BrushSample> line;
    for (int i = 0; i <= 20; ++i) line.push_back({{i * 10.0, 0}, 1});
    const auto arcs = HeadProbe::arcLengths(line, 35);
    // Stops just past the head: the first entry beyond 35 ends the list.
    EXPECT_EQ(arcs, (std::vector<double>{0, 10, 20, 30, 40}));
    const HeadProbe probe{line, arcs, 35};
    const auto hit = probe.hit({150, 5});
    ASSERT_TRUE(hit);
    EXPECT_DOUBLE_EQ(hit->arc, 35);
    EXPECT_DOUBLE_EQ(hit->distance, std::hypot(115, 5));
    EXPECT_DOUBLE_EQ(probe.hit({12, 3})->arc, 12);
}

TEST(CloseLoopTest, ShortStrokesAreUnchanged) {
    const std::vector<BrushSample> three{{{0, 0}, 1}, {{10, 0}, 1}, {{0, 1}, 1}};
    EXPECT_EQ(closeLoop(three, 4, 10), three);
    // No longer than three snap radii, so the head has no reach: 0.97 * 2 * pi * 100 < 3 * 210.
    const auto loop = circle(0.97, 80);
    EXPECT_EQ(closeLoop(loop, 4, 210), loop);
}

TEST(CloseLoopTest, CircleStoppingShortIsBridged) {
    const auto loop = circle(0.97, 120);
    const auto closed = closeLoop(loop, 10, 24);
    ASSERT_GT(closed.size(), loop.size() / 2);
    EXPECT_EQ(closed.front().position, closed.back().position);
    // Starts on the head, at the point nearest to where the pen stopped.
    EXPECT_NEAR(std::hypot(closed.front().position.x, closed.front().position.y), 100, 0.5);
    // No kink: consecutive steps never turn by more than a few degrees.
    for (std::size_t i = 2; i < closed.size(); ++i) {
        const Vec2D a = closed[i - 1].position - closed[i - 2].position;
        const Vec2D b = closed[i].position - closed[i - 1].position;
        if (std::hypot(a.x, a.y) < 1e-9 || std::hypot(b.x, b.y) < 1e-9) continue;
        const double c = (a.x * b.x + a.y * b.y) / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y));
        EXPECT_GT(c, std::cos(0.3)) << i;
    }
}

TEST(CloseLoopTest, RightAngleReturnIsWelded) {
    // Out along x, up, back along -x, then down towards the start at a right angle to it.
    std::vector<BrushSample> s;
    const auto leg = [&](Vec2D from, Vec2D to, double pressure) {
        for (int k = 0; k < 20; ++k) s.push_back({from + (to - from) * (k / 20.0), pressure});
    };
    leg({0, 0}, {200, 0}, 0.4);
    leg({200, 0}, {200, 200}, 1);
    leg({200, 200}, {0, 200}, 1);
    leg({0, 200}, {0, 6}, 1);
    s.push_back({{0, 6}, 0.8});
    const auto welded = closeLoop(s, 10, 24);
    ASSERT_FALSE(welded.empty());
    EXPECT_LT(distance(welded.back().position, welded.front().position), 1e-9);
    EXPECT_NEAR(welded.front().pressure, (0.4 + 0.8) / 2, 1e-9);
}

TEST(WeldClosedTest, EndSlidesOntoStart) {
    std::vector<BrushSample> s;
    for (int i = 0; i <= 40; ++i) {
        const double a = 1.8 * M_PI * i / 40;
        s.push_back({{50 * std::cos(a), 50 * std::sin(a)}, i == 0 ? 0.2 : (i == 40 ? 0.6 : 1)});
    }
    const auto out = BrushEnvelope::weldClosed(s, 10);
    ASSERT_EQ(out.size(), s.size());
    EXPECT_LT(distance(out.back().position, out.front().position), 1e-9);
    EXPECT_DOUBLE_EQ(out.front().pressure, 0.4);
    EXPECT_DOUBLE_EQ(out.back().pressure, 0.4);
    // Samples far from both ends are untouched.
    EXPECT_EQ(out[20], s[20]);
    const std::vector<BrushSample> two{{{0, 0}, 1}, {{1, 0}, 1}};
    EXPECT_EQ(BrushEnvelope::weldClosed(two, 10), two);
}

class CloseHoldTest : public ::testing::Test {
protected:
    testing::FakeTimers timers;
    bool inside = true;
    int changes = 0;
    CloseHold hold{[] { return CloseHold::closeHoldDelay; }, [this](const Vec2D&) { return inside; },
                   [this] { ++changes; }};
};

TEST_F(CloseHoldTest, RestingInTheCorridorArmsOnce) {
    hold.motion({0, 0}, true, 2);
    timers.advance(599ms);
    EXPECT_FALSE(hold.armed());
    hold.motion({0.5, 0}, false, 2);
    timers.advance(1ms);
    EXPECT_TRUE(hold.armed());
    EXPECT_EQ(changes, 1);
    hold.motion({0.5, 0}, false, 2);
    timers.advance(2000ms);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(hold.confirmRelease({0.5, 0}));
    EXPECT_FALSE(hold.armed());
    EXPECT_EQ(changes, 1);
}

TEST_F(CloseHoldTest, SmallMovesKeepTheTimerAndLargeOnesRestartIt) {
    hold.motion({0, 0}, true, 2);
    timers.advance(400ms);
    hold.motion({1.5, 0}, true, 2);
    timers.advance(200ms);
    EXPECT_TRUE(hold.armed());
    hold.motion({10, 0}, true, 2);
    EXPECT_FALSE(hold.armed());
    EXPECT_EQ(changes, 2);
    timers.advance(599ms);
    EXPECT_FALSE(hold.armed());
    timers.advance(1ms);
    EXPECT_TRUE(hold.armed());
}

TEST_F(CloseHoldTest, LeavingTheCorridorDisarms) {
    hold.motion({0, 0}, true, 2);
    timers.advance(600ms);
    ASSERT_TRUE(hold.armed());
    inside = false;
    hold.motion({50, 0}, true, 2);
    EXPECT_FALSE(hold.armed());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(CloseHoldTest, ReleaseOutsideTheCorridorDoesNotClose) {
    hold.motion({0, 0}, true, 2);
    timers.advance(600ms);
    inside = false;
    EXPECT_FALSE(hold.confirmRelease({50, 0}));
}

TEST_F(CloseHoldTest, TimerFiringAfterThePenLeftDoesNotArm) {
    hold.motion({0, 0}, true, 2);
    inside = false;
    timers.advance(600ms);
    EXPECT_FALSE(hold.armed());
    EXPECT_EQ(changes, 0);
}

TEST_F(CloseHoldTest, AThrowingListenerLeavesTheHoldConsistent) {
    hold.motion({0, 0}, true, 2);
    timers.advance(600ms);
    ASSERT_TRUE(hold.armed());
    CloseHold throwing{[] { return 600ms; }, [this](const Vec2D&) { return inside; },
                       [] { throw std::runtime_error("repaint failed"); }};
    throwing.motion({0, 0}, true, 2);
    EXPECT_THROW(timers.advance(600ms), std::runtime_error);
    ASSERT_TRUE(throwing.armed());
    // Withdrawn before the listener runs: disarmed and timing afresh.
    EXPECT_THROW(throwing.motion({10, 0}, true, 2), std::runtime_error);
    EXPECT_FALSE(throwing.armed());
    EXPECT_TRUE(throwing.timing());
    inside = false;
    EXPECT_NO_THROW(throwing.motion({50, 0}, true, 2));
    EXPECT_FALSE(throwing.timing());
    EXPECT_FALSE(throwing.confirmRelease({50, 0}));
}

TEST_F(CloseHoldTest, ResetAndDestructionCancelTheTimer) {
    hold.motion({0, 0}, true, 2);
    hold.reset();
    EXPECT_EQ(timers.pending(), 0u);
    {
        CloseHold other{[] { return 600ms; }, [](const Vec2D&) { return true; }, [] {}};
        other.motion({0, 0}, true, 1);
        EXPECT_EQ(timers.pending(), 1u);
    }
    EXPECT_EQ(timers.pending(), 0u);
    timers.advance(1000ms);
}

}  // namespace
}  // namespace kavo::editor
