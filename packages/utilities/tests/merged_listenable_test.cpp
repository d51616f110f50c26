#include "utilities/observable/merged_listenable.hpp"

#include <gtest/gtest.h>

#include "utilities/observable/change_notifier.hpp"

namespace kavo::utilities {
namespace {

TEST(MergedListenableTest, NotifiesForEachPartAndReleasesAll) {
    ChangeNotifier a;
    ChangeNotifier b;
    MergedListenable merged({&a, &b});
    int calls = 0;
    auto sub = merged.listen([&] { ++calls; });
    a.notifyListeners();
    b.notifyListeners();
    EXPECT_EQ(calls, 2);
    sub.cancel();
    EXPECT_FALSE(a.hasListeners());
    EXPECT_FALSE(b.hasListeners());
}

TEST(MergedListenableTest, EqualityFollowsParts) {
    ChangeNotifier a;
    ChangeNotifier b;
    EXPECT_EQ(MergedListenable({&a, &b}), MergedListenable({&a, &b}));
    EXPECT_FALSE(MergedListenable({&a, &b}) == MergedListenable({&b, &a}));
}

}  // namespace
}  // namespace kavo::utilities
