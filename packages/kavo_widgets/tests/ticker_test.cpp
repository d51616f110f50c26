#include "kavo_widgets/framework/ticker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/view_tester.hpp"

namespace kavo::ui {
namespace {

using namespace std::chrono_literals;

TEST(TickerTest, TicksEveryFrameWithElapsedTimeUntilStopped) {
    testing::ViewTester tester;
    tester.mount([](Build&) {});
    std::vector<Duration> ticks;
    Ticker ticker(tester.scheduler(), [&](Duration elapsed) { ticks.push_back(elapsed); });
    ticker.start();
    tester.pumpFrames(3, 16ms);
    EXPECT_EQ(ticks, (std::vector<Duration>{0ms, 16ms, 32ms}));
    ticker.stop();
    tester.pumpFrames(2);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

TEST(TickerTest, StoppingFromTheTickEndsIt) {
    testing::ViewTester tester;
    tester.mount([](Build&) {});
    int ticks = 0;
    std::unique_ptr<Ticker> ticker;
    ticker = std::make_unique<Ticker>(tester.scheduler(), [&](Duration) {
        if (++ticks == 2) ticker->stop();
    });
    ticker->start();
    tester.pumpFrames(5);
    EXPECT_EQ(ticks, 2);
}

}  // namespace
}  // namespace kavo::ui
