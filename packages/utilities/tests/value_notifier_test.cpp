#include "utilities/observable/value_notifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kavo::utilities {
namespace {

TEST(ValueNotifierTest, NotifiesOnlyWhenValueChanges) {
    ValueNotifier<std::string> v("a");
    int calls = 0;
    auto sub = v.listen([&] { ++calls; });
    v.setValue("a");
    EXPECT_EQ(calls, 0);
    v.setValue("b");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(v.value(), "b");
}

TEST(ValueNotifierTest, SeenThroughValueListenable) {
    ValueNotifier<int> v(3);
    ValueListenable<int>& l = v;
    int seen = 0;
    auto sub = l.listen([&] { seen = l.value(); });
    v.setValue(7);
    EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace kavo::utilities
