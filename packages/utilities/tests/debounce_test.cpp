#include "utilities/async/debounce.hpp"

#include <gtest/gtest.h>

#include <map>

#include <qcoro/qcorotask.h>

#include "utilities/async/debouncer.hpp"
#include "utilities/async/fake_timers.hpp"
#include "utilities/async/frame_debounce.hpp"
#include "utilities/async/timer_source.hpp"

namespace kavo::utilities {
namespace {

using namespace std::chrono_literals;

class DebounceTest : public ::testing::Test {
protected:
    void SetUp() override { setTimerSource(&timers); }
    void TearDown() override { setTimerSource(nullptr); }
    FakeTimers timers;
};

TEST_F(DebounceTest, RepeatedCallsRunOnceAfterTheLast) {
    std::vector<int64_t> runs;
    auto f = makeDebounceCallback([&] { runs.push_back(timers.now.count()); });
    EXPECT_TRUE(debounce(f));
    timers.advance(5ms);
    EXPECT_TRUE(debounce(f));
    timers.advance(5ms);
    EXPECT_TRUE(debounce(f));
    EXPECT_TRUE(isDebounceScheduled(f));
    timers.advance(100ms);
    EXPECT_EQ(runs, std::vector<int64_t>{25});
    EXPECT_FALSE(isDebounceScheduled(f));
}

TEST_F(DebounceTest, WithoutResetTheFirstCallWins) {
    std::vector<int64_t> runs;
    auto f = makeDebounceCallback([&] { runs.push_back(timers.now.count()); });
    EXPECT_TRUE(debounce(f, 15ms, false));
    timers.advance(5ms);
    EXPECT_FALSE(debounce(f, 15ms, false));
    timers.advance(5ms);
    EXPECT_FALSE(debounce(f, 15ms, false));
    timers.advance(100ms);
    EXPECT_EQ(runs, std::vector<int64_t>{15});
}

TEST_F(DebounceTest, CancelAndAccelerate) {
    int runs = 0;
    auto f = makeDebounceCallback([&] { runs++; });
    EXPECT_FALSE(debounceAccelerate(f));
    EXPECT_EQ(runs, 0);
    debounce(f);
    EXPECT_TRUE(debounceAccelerate(f));
    EXPECT_EQ(runs, 1);
    timers.advance(100ms);
    EXPECT_EQ(runs, 1);
    debounce(f);
    cancelDebounce(f);
    timers.advance(100ms);
    EXPECT_EQ(runs, 1);
}

TEST_F(DebounceTest, NextBounceIsSynchronousOnlyInsideADebouncedCallback) {
    std::vector<std::string> calls;
    auto g = makeDebounceCallback([&] { calls.push_back("g"); });
    auto f = makeDebounceCallback([&] {
        nextBounce(g);
        calls.push_back("f");
    });
    debounce(f);
    timers.advance(15ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"g", "f"}));

    calls.clear();
    nextBounce(g);
    EXPECT_TRUE(calls.empty());
    timers.advance(0ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"g"}));
}

TEST_F(DebounceTest, AsyncDebounceHasItsOwnTable) {
    int runs = 0;
    auto f = std::make_shared<const std::function<QCoro::Task<void>()>>([&]() -> QCoro::Task<void> {
        runs++;
        co_return;
    });
    EXPECT_TRUE(asyncDebounce(f));
    timers.advance(5ms);
    EXPECT_TRUE(asyncDebounce(f));
    timers.advance(15ms);
    EXPECT_EQ(runs, 1);
    asyncDebounce(f);
    cancelAsyncDebounce(f);
    timers.advance(100ms);
    EXPECT_EQ(runs, 1);
}

class StageDebouncer : public Debouncer {
public:
    explicit StageDebouncer(std::chrono::system_clock::time_point& now)
        : Debouncer([&now] { return now; }) {}
    int frameRequests = 0;

protected:
    void markNeedsAdvance() override { frameRequests++; }
};

TEST(DebouncerTest, RunsDueCallbacksFromTheFrameLoop) {
    auto now = std::chrono::system_clock::time_point{};
    StageDebouncer debouncer(now);
    EXPECT_FALSE(debouncer.debounceAll());
    int runs = 0;
    auto f = makeDebounceCallback([&] { runs++; });
    EXPECT_TRUE(debouncer.debounce(f, 10ms));
    EXPECT_FALSE(debouncer.debounce(f, 10ms));
    EXPECT_EQ(debouncer.frameRequests, 1);
    EXPECT_TRUE(debouncer.debounceAll());  // not due yet
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(debouncer.needsDebounce());
    now += 11ms;
    EXPECT_TRUE(debouncer.debounceAll());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.needsDebounce());
}

TEST(DebouncerTest, ACallbackThatReschedulesItselfWaitsForALaterPass) {
    auto now = std::chrono::system_clock::time_point{};
    StageDebouncer debouncer(now);
    int runs = 0;
    DebounceCallback f;
    f = makeDebounceCallback([&] {
        runs++;
        debouncer.debounce(f);
    });
    debouncer.debounce(f);
    now += 1ms;
    debouncer.debounceAll();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(debouncer.needsDebounce());
    debouncer.clearDebounce();
    EXPECT_FALSE(debouncer.needsDebounce());
    f = nullptr;
}

TEST(DebouncerTest, CancelAndAccelerate) {
    auto now = std::chrono::system_clock::time_point{};
    StageDebouncer debouncer(now);
    int runs = 0;
    auto f = makeDebounceCallback([&] { runs++; });
    EXPECT_FALSE(debouncer.cancelDebounce(f));
    debouncer.debounce(f, 1000ms);
    EXPECT_TRUE(debouncer.debounceAccelerate(f));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(debouncer.debounceAccelerate(f));
    debouncer.debounce(f, 1000ms);
    EXPECT_TRUE(debouncer.cancelDebounce(f));
}

TEST_F(DebounceTest, FrameDebounceRunsOncePerFrame) {
    std::vector<std::function<void()>> frameEnds;
    setFrameEndScheduler(
        [&](std::function<void()> flush) { frameEnds.push_back(std::move(flush)); });
    int runs = 0;
    auto f = makeDebounceCallback([&] { runs++; });
    auto g = makeDebounceCallback([&] { runs += 10; });
    frameDebounce(f);
    frameDebounce(f);
    frameDebounce(g);
    cancelFrameDebounce(g);
    ASSERT_EQ(frameEnds.size(), 1u);
    frameEnds[0]();
    EXPECT_EQ(runs, 1);
    frameDebounce(f);
    ASSERT_EQ(frameEnds.size(), 2u);
    frameEnds[1]();
    EXPECT_EQ(runs, 2);

    // A callback asked for during the flush waits for the next one.
    auto again = makeDebounceCallback([&] { frameDebounce(f); });
    frameDebounce(again);
    ASSERT_EQ(frameEnds.size(), 3u);
    frameEnds[2]();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(frameEnds.size(), 4u);
    frameEnds[3]();
    EXPECT_EQ(runs, 3);
    setFrameEndScheduler(nullptr);

    frameDebounce(f);  // without a scheduler: a zero timer
    timers.advance(0ms);
    EXPECT_EQ(runs, 4);
}

}  // namespace
}  // namespace kavo::utilities
