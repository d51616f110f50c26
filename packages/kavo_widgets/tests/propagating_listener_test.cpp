#include "kavo_widgets/controls/propagating_listener.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_widgets/framework/basic_views.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using testing::ViewTester;
using namespace std::chrono_literals;

ViewBuilder underRoot(ViewBuilder child) {
    return [child](Build& b) { b.add<PropagatingListenerRoot>({.child = child}); };
}

class PropagatingListenerTest : public ::testing::Test {
protected:
    ViewTester tester;
    std::vector<std::string> calls;
};

TEST_F(PropagatingListenerTest, InnerStopKeepsOuterFromThatPressOnly) {
    bool stopNext = true;
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>(
            {.child =
                 [&](Build& b) {
                     b.add<PropagatingListener>({.behavior = HitTestBehavior::opaque,
                                                 .onPointerDown = [&](PropagatingEvent& e) {
                                                     calls.push_back("inner");
                                                     if (stopNext) e.stopPropagation();
                                                 }});
                 },
             .onPointerDown = [&](PropagatingEvent&) { calls.push_back("outer"); }});
    }));
    tester.down({10, 10});
    tester.up({10, 10});
    tester.pump(1ms);
    stopNext = false;
    tester.down({10, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"inner", "inner", "outer"}));
}

TEST_F(PropagatingListenerTest, EachHandlerSeesTheEventInItsOwnCoordinates) {
    QPointF innerLocal;
    QPointF outerLocal;
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>(
            {.child =
                 [&](Build& b) {
                     b.add<Padding>({.padding = QMargins(100, 50, 0, 0), .child = [&](Build& b) {
                                         b.add<PropagatingListener>(
                                             {.behavior = HitTestBehavior::opaque,
                                              .onPointerDown = [&](PropagatingEvent& e) {
                                                  innerLocal = e.pointerEvent.localPosition;
                                              }});
                                     }});
                 },
             .onPointerDown =
                 [&](PropagatingEvent& e) { outerLocal = e.pointerEvent.localPosition; }});
    }));
    tester.down({150, 80});
    EXPECT_EQ(innerLocal, QPointF(50, 30));
    EXPECT_EQ(outerLocal, QPointF(150, 80));
}

struct MoveCase {
    double threshold;
    bool suppress;
    std::vector<double> moves;
    int reportedMoves;
    bool releaseReported;
};

class PropagatingMoveTest : public PropagatingListenerTest,
                            public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PropagatingMoveTest, FiltersMovesAndReleases) {
    const auto& c = GetParam();
    int moves = 0;
    bool released = false;
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>({.behavior = HitTestBehavior::opaque,
                                    .onPointerUp = [&](PropagatingEvent&) { released = true; },
                                    .onPointerMove = [&](PropagatingEvent&) { ++moves; },
                                    .moveThreshold = c.threshold,
                                    .suppressUpAfterDrag = c.suppress});
    }));
    double x = 10;
    tester.down({x, 10});
    for (double step : c.moves) {
        x += step;
        tester.move({x, 10});
    }
    tester.up({x, 10});
    EXPECT_EQ(moves, c.reportedMoves);
    EXPECT_EQ(released, c.releaseReported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropagatingMoveTest,
    ::testing::Values(MoveCase{5, true, {3, 3}, 1, false},  // 6 > 5: second move only
                      MoveCase{5, true, {4}, 0, true},      // below the threshold: a click
                      MoveCase{0, false, {0, 0, 2, 1}, 2, true}));

TEST_F(PropagatingListenerTest, WithoutRootOrWhenDisabledReportsNothing) {
    int downs = 0;
    tester.mount([&](Build& b) {
        b.add<PropagatingListener>({.behavior = HitTestBehavior::opaque,
                                    .onPointerDown = [&](PropagatingEvent&) { ++downs; }});
    });
    tester.down({5, 5});
    tester.up({5, 5});
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>({.behavior = HitTestBehavior::opaque,
                                    .onPointerDown = [&](PropagatingEvent&) { ++downs; },
                                    .enabled = false});
    }));
    tester.down({5, 5});
    EXPECT_EQ(downs, 0);
}

TEST_F(PropagatingListenerTest, WrapperIsDroppedAfterDispatchAndOnDispose) {
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>(
            {.behavior = HitTestBehavior::opaque, .onPointerDown = [](PropagatingEvent&) {}});
    }));
    auto* root = tester.find<PropagatingListenerRoot>();
    tester.down({5, 5});
    EXPECT_EQ(root->events().size(), 1u);
    tester.pump(1us);
    EXPECT_TRUE(root->events().empty());
    tester.up({5, 5});
    tester.down({5, 5});
    EXPECT_EQ(root->events().size(), 1u);
    tester.mount(underRoot([](Build&) {}));
    EXPECT_TRUE(tester.find<PropagatingListenerRoot>()->events().empty());
}

struct PanCase {
    std::chrono::milliseconds endAfter;
    QPointF expected;
};

class PanVelocityTest : public PropagatingListenerTest,
                        public ::testing::WithParamInterface<PanCase> {};

TEST_P(PanVelocityTest, EndReportsLastVelocityUnlessStale) {
    QPointF reported(-1, -1);
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>(
            {.behavior = HitTestBehavior::opaque,
             .onPanZoomEnd = [&](PropagatingEvent&, QPointF v) { reported = v; }});
    }));
    tester.panZoomStart({5, 5});
    tester.pump(10ms);
    tester.panZoomUpdate({5, 5}, {2, -4});  // 10 ms after the start
    tester.pump(GetParam().endAfter);
    tester.panZoomEnd({5, 5});
    EXPECT_EQ(reported, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanVelocityTest,
                         ::testing::Values(PanCase{150ms, QPointF(0, 0)},
                                           PanCase{50ms, QPointF(-200, 400)}));

TEST_F(PropagatingListenerTest, UpdatesWithOneTimeStampKeepAFiniteVelocity) {
    QPointF reported;
    tester.mount(underRoot([&](Build& b) {
        b.add<PropagatingListener>(
            {.behavior = HitTestBehavior::opaque,
             .onPanZoomEnd = [&](PropagatingEvent&, QPointF v) { reported = v; }});
    }));
    tester.panZoomStart({5, 5});
    tester.panZoomUpdate({5, 5}, {3, 3});
    tester.panZoomEnd({5, 5});
    EXPECT_EQ(reported, QPointF(0, 0));
}

TEST(PanVelocitySimulationTest, TooSlowToStart) {
    ViewTester tester;
    tester.mount([](Build&) {});
    EXPECT_EQ(PanVelocitySimulation::make(tester.scheduler(), {0.5, -1}, [](QPointF) {}), nullptr);
    EXPECT_NE(PanVelocitySimulation::make(tester.scheduler(), {0, 2}, [](QPointF) {}), nullptr);
}

TEST(PanVelocitySimulationTest, DecaysPerFrameAndStops) {
    ViewTester tester;
    tester.mount([](Build&) {});
    std::vector<QPointF> deltas;
    auto sim = PanVelocitySimulation::make(tester.scheduler(), {600, 0},
                                           [&](QPointF d) { deltas.push_back(d); });
    ASSERT_NE(sim, nullptr);
    tester.pumpFrames(1, 1000us * 1000 / 60);
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_NEAR(deltas[0].x(), 10, 0.01);
    EXPECT_NEAR(sim->velocity().x(), 600 * 55.0 / 60, 0.1);
    tester.pumpFrames(1, 20ms);  // a long frame keeps 99 %
    EXPECT_NEAR(sim->velocity().x(), 600 * 55.0 / 60 * 0.99, 0.1);
    sim->stop();
    tester.pumpFrames(2);
    EXPECT_EQ(deltas.size(), 2u);
}

TEST(PanVelocitySimulationTest, EndsWhenSlowEnough) {
    ViewTester tester;
    tester.mount([](Build&) {});
    int frames = 0;
    auto sim = PanVelocitySimulation::make(tester.scheduler(), {2, 2}, [&](QPointF) { ++frames; });
    tester.pumpFrames(200);
    EXPECT_FALSE(sim->running());
    EXPECT_LT(frames, 200);
}

}  // namespace
}  // namespace kavo::ui
