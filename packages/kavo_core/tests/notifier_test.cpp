#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kavo_core/document/notifier.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::model {
namespace {

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    utilities::FakeTimers timers;
};

TEST_F(NotifierTest, DebouncedRequestsCollapseIntoOneNotification) {
    Notifier notifier;
    int calls = 0;
    auto subscription = notifier.listen([&] { ++calls; });
    notifier.debounceNotify();
    notifier.debounceNotify();
    notifier.debounceNotify();
    EXPECT_EQ(calls, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(calls, 1);
    notifier.notify();
    EXPECT_EQ(calls, 2);
}

TEST_F(NotifierTest, DisposeDropsAScheduledNotification) {
    int calls = 0;
    {
        auto notifier = std::make_unique<Notifier>();
        auto subscription = notifier->listen([&] { ++calls; });
        notifier->debounceNotify();
        notifier->dispose();
        notifier->debounceNotify();
        timers.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(calls, 0);
    }
    // A notifier that goes away with a request pending is never reached.
    {
        auto notifier = std::make_unique<Notifier>();
        auto subscription = notifier->listen([&] { ++calls; });
        notifier->debounceNotify();
        subscription.cancel();
        notifier.reset();
    }
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kavo::model
