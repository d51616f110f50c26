#include "utilities/observable/change_notifier.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kavo::utilities {
namespace {

TEST(ChangeNotifierTest, NotifiesUntilSubscriptionReleased) {
    ChangeNotifier n;
    int calls = 0;
    {
        auto sub = n.listen([&] { ++calls; });
        n.notifyListeners();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(n.hasListeners());
    }
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(n.hasListeners());
}

TEST(ChangeNotifierTest, MovedSubscriptionStaysRegisteredOnce) {
    ChangeNotifier n;
    int calls = 0;
    Subscription outer;
    {
        auto inner = n.listen([&] { ++calls; });
        outer = std::move(inner);
        EXPECT_FALSE(inner.active());  // NOLINT(bugprone-use-after-move)
    }
    n.notifyListeners();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n.listenerCount(), 1u);
    outer = Subscription();
    EXPECT_EQ(n.listenerCount(), 0u);
}

TEST(ChangeNotifierTest, ListenerRemovedDuringNotificationIsNotCalled) {
    ChangeNotifier n;
    int second = 0;
    Subscription b;
    auto a = n.listen([&] { b.cancel(); });
    b = n.listen([&] { ++second; });
    n.notifyListeners();
    EXPECT_EQ(second, 0);
}

TEST(ChangeNotifierTest, ListenerAddedDuringNotificationWaitsForNextOne) {
    ChangeNotifier n;
    int added = 0;
    std::optional<Subscription> late;
    auto a = n.listen([&] {
        if (!late) late = n.listen([&] { ++added; });
    });
    n.notifyListeners();
    EXPECT_EQ(added, 0);
    n.notifyListeners();
    EXPECT_EQ(added, 1);
}

TEST(ChangeNotifierTest, SubscriptionOutlivingNotifierIsHarmless) {
    Subscription sub;
    {
        ChangeNotifier n;
        sub = n.listen([] {});
    }
    sub.cancel();
    EXPECT_FALSE(sub.active());
}

TEST(ChangeNotifierTest, NotifierDestroyedByItsListenerStopsCleanly) {
    auto n = std::make_unique<ChangeNotifier>();
    int later = 0;
    auto a = n->listen([&] { n.reset(); });
    auto b = n->listen([&] { ++later; });
    n->notifyListeners();
    EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace kavo::utilities
