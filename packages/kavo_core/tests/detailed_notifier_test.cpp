#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kavo_core/document/detailed_notifier.hpp"
#include "kavo_core/document/suppressable_value_notifier.hpp"
#include "utilities/async/fake_timers.hpp"

namespace kavo::model {
namespace {

using namespace std::chrono_literals;

class DetailedNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { utilities::setTimerSource(&timers); }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    DetailCallback<int> recorder() {
        return makeDetailCallback<int>([this](const int& detail) { received.push_back(detail); });
    }

    utilities::FakeTimers timers;
    std::vector<int> received;
};

TEST_F(DetailedNotifierTest, ACallbackIsRegisteredOnce) {
    DetailedNotifier<int> notifier;
    auto callback = recorder();
    EXPECT_TRUE(notifier.addListener(callback));
    EXPECT_FALSE(notifier.addListener(callback));
    notifier.notify(3);
    EXPECT_EQ(received, std::vector<int>{3});
    EXPECT_TRUE(notifier.removeListener(callback));
    EXPECT_FALSE(notifier.removeListener(callback));
    notifier.notify(4);
    EXPECT_EQ(received, std::vector<int>{3});
}

TEST_F(DetailedNotifierTest, ListenRestoresOnlyItsOwnRegistration) {
    DetailedNotifier<int> notifier;
    auto callback = recorder();
    ASSERT_TRUE(notifier.addListener(callback));
    auto again = notifier.listen(callback);
    EXPECT_FALSE(again.restore()) << "someone else's registration is kept";
    EXPECT_TRUE(notifier.hasListener(callback));

    auto other = recorder();
    auto restorer = notifier.listen(other);
    EXPECT_TRUE(notifier.hasListener(other));
    EXPECT_TRUE(restorer.restore());
    EXPECT_FALSE(notifier.hasListener(other));
    EXPECT_FALSE(restorer.restore()) << "one-shot";
}

TEST_F(DetailedNotifierTest, RestoringAfterTheNotifierWentAwayDoesNothing) {
    auto notifier = std::make_unique<DetailedNotifier<int>>();
    auto restorer = notifier->listen(recorder());
    notifier.reset();
    EXPECT_FALSE(restorer.restore());
}

TEST_F(DetailedNotifierTest, DebouncedBurstDeliversTheLastDetailOnce) {
    DetailedNotifier<int> notifier;
    auto callback = recorder();
    notifier.addListener(callback);
    notifier.notify(1, true);
    timers.advance(10ms);
    notifier.notify(2, true);  // restarts the delay
    timers.advance(10ms);
    EXPECT_TRUE(received.empty());
    timers.advance(5ms);
    EXPECT_EQ(received, std::vector<int>{2});
    EXPECT_FALSE(notifier.hasPendingNotification());
    timers.advance(100ms);
    EXPECT_EQ(received, std::vector<int>{2});
}

TEST_F(DetailedNotifierTest, ImmediateNotificationCancelsAPendingOne) {
    DetailedNotifier<int> notifier;
    notifier.addListener(recorder());
    notifier.notify(1, true);
    notifier.notify(2);
    timers.advance(100ms);
    EXPECT_EQ(received, std::vector<int>{2});
}

TEST_F(DetailedNotifierTest, DisposeOrDestructionDropsAPendingDetail) {
    {
        DetailedNotifier<int> notifier;
        notifier.addListener(recorder());
        notifier.notify(1, true);
        notifier.dispose();
        timers.advance(100ms);
    }
    {
        auto notifier = std::make_unique<DetailedNotifier<int>>();
        notifier->addListener(recorder());
        notifier->notify(2, true);
        notifier.reset();
    }
    timers.advance(100ms);
    EXPECT_TRUE(received.empty());
}

TEST_F(DetailedNotifierTest, ListenersMayChangeTheSetOrDropTheNotifierWhileCalled) {
    auto notifier = std::make_unique<DetailedNotifier<int>>();
    auto late = recorder();
    auto second = recorder();
    // The first listener removes the second and adds a third: the walk is on
    // a copy, so this delivery still reaches the second and not the third.
    auto first = makeDetailCallback<int>([&](const int&) {
        notifier->removeListener(second);
        notifier->addListener(late);
    });
    notifier->addListener(first);
    notifier->addListener(second);
    notifier->notify(7);
    EXPECT_EQ(received, std::vector<int>{7});
    received.clear();
    notifier->notify(8);
    EXPECT_EQ(received, std::vector<int>{8});

    // A listener that drops the notifier during a debounced delivery.
    received.clear();
    auto dropper = makeDetailCallback<int>([&](const int&) { notifier.reset(); });
    notifier = std::make_unique<DetailedNotifier<int>>();
    notifier->addListener(dropper);
    notifier->addListener(late);
    notifier->notify(9, true);
    timers.advance(20ms);
    EXPECT_EQ(notifier, nullptr);
    EXPECT_EQ(received, std::vector<int>{9});
}

TEST_F(DetailedNotifierTest, ListenableNotifierCallsDetailListenersFirst) {
    ListenableDetailedNotifier<std::string> notifier;
    std::vector<std::string> calls;
    auto detailed =
        makeDetailCallback<std::string>([&](const std::string& detail) { calls.push_back(detail); });
    EXPECT_TRUE(notifier.addListener(detailed));
    EXPECT_FALSE(notifier.addListener(detailed));
    auto plain = notifier.listen([&] { calls.push_back("plain"); });
    notifier.notify("entry");
    EXPECT_EQ(calls, (std::vector<std::string>{"entry", "plain"}));
    EXPECT_TRUE(notifier.removeListener(detailed));
    EXPECT_FALSE(notifier.removeListener(detailed));
    plain.cancel();
    notifier.notify("gone");
    EXPECT_EQ(calls.size(), 2u);
}

TEST(SuppressableValueNotifierTest, ChangesAreToldOnlyWhenAsked) {
    struct Case {
        int next;
        bool notify;
        bool changed;
        int calls;
    };
    const Case cases[] = {
        {0, true, false, 0},   // same value: nothing at all
        {1, false, true, 0},   // silent change
        {2, true, true, 1},
    };
    for (const auto& c : cases) {
        SuppressableValueNotifier<int> value(0);
        int calls = 0;
        auto subscription = value.listen([&] { ++calls; });
        EXPECT_EQ(value.changeValue(c.next, c.notify), c.changed) << c.next;
        EXPECT_EQ(value.value(), c.next);
        EXPECT_EQ(calls, c.calls) << c.next;
    }
}

}  // namespace
}  // namespace kavo::model
