#include "kavo_widgets/framework/view_host.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "kavo_widgets/testing/view_tester.hpp"
#include "utilities/async/frame_debounce.hpp"

namespace kavo::ui {
namespace {

struct CounterSettings {
    int* builds = nullptr;
};
class Counter : public ConfiguredView<CounterSettings> {
protected:
    void build(Build&) override { ++*settings().builds; }
};

TEST(ViewHostTest, RealClockRunsFramesFromTheEventLoop) {
    testing::ViewTester bringsUpTheApplication;
    int builds = 0;
    ViewHost host([&](Build& b) { b.add<Counter>({.builds = &builds}); }, nullptr, QSize(100, 100));
    EXPECT_EQ(builds, 1);
    auto* counter = dynamic_cast<Counter*>(host.childViews().front());
    ASSERT_NE(counter, nullptr);
    counter->markNeedsBuild();
    EXPECT_TRUE(QTest::qWaitFor([&] { return builds == 2; }, 2000));
    int ticks = 0;
    host.frameScheduler().scheduleFrameCallback([&](Duration) { ++ticks; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 2000));
}

TEST(ViewHostTest, EndsTheSharedFrameDebounceWithItsFrames) {
    testing::ViewTester tester;
    tester.mount([](Build&) {});
    int runs = 0;
    auto callback = utilities::makeDebounceCallback([&] { ++runs; });
    utilities::frameDebounce(callback);
    utilities::frameDebounce(callback);
    EXPECT_TRUE(tester.scheduler().hasScheduledFrame());
    tester.pump();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kavo::ui
