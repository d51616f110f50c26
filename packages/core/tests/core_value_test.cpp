#include "core/store/core_value.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/store/callback_data.hpp"
#include "test_objects.hpp"

namespace kavo::core {
namespace {

using test::TestNode;

constexpr PropertyKey fireKey = 869;

// Records which node each call reached and the data it carried.
struct Calls {
    std::vector<const Core*> objects;
    std::vector<CallbackData> data;
};

CoreCallable recordingCallable(const Core& object, PropertyKey key, Calls& calls) {
    return CoreCallable(object, key, [&calls](Core& target, const CallbackData& data) {
        calls.objects.push_back(&target);
        calls.data.push_back(data);
    });
}

TEST(CoreCallableTest, CallingRunsTheOperationOnTheBoundObjectWithTheData) {
    auto node = std::make_shared<TestNode>();
    Calls calls;
    const CoreValue value = recordingCallable(*node, fireKey, calls);
    const auto* callable = std::get_if<CoreCallable>(&value);
    ASSERT_NE(callable, nullptr);
    EXPECT_TRUE(*callable);
    EXPECT_EQ(callable->propertyKey(), fireKey);

    CallbackReporter reporter;
    (*callable)(CallbackData{&reporter, 0.25});
    ASSERT_EQ(calls.objects.size(), 1u);
    EXPECT_EQ(calls.objects[0], node.get());
    EXPECT_EQ(calls.data[0].reporter, &reporter);
    EXPECT_EQ(calls.data[0].delay, 0.25);
    EXPECT_EQ(toString(value), "callable(869)");
}

TEST(CoreCallableTest, EqualOnlyForTheSameObjectAndKey) {
    auto node = std::make_shared<TestNode>();
    auto other = std::make_shared<TestNode>();
    Calls calls;
    const CoreValue fire = recordingCallable(*node, fireKey, calls);
    EXPECT_EQ(fire, CoreValue(recordingCallable(*node, fireKey, calls)));
    EXPECT_NE(fire, CoreValue(recordingCallable(*node, 395, calls)));
    EXPECT_NE(fire, CoreValue(recordingCallable(*other, fireKey, calls)));
    EXPECT_NE(fire, CoreValue(CoreCallable()));
    EXPECT_NE(fire, CoreValue(int64_t{0}));  // never the integer of the callback kind
    EXPECT_EQ(CoreValue(CoreCallable()), CoreValue(CoreCallable()));
}

// A callable kept past its object, or bound to one no shared_ptr holds, fails
// as a checked error instead of reaching the object.
TEST(CoreCallableTest, CallingWithoutALiveObjectIsAnError) {
    Calls calls;
    auto node = std::make_shared<TestNode>();
    const CoreCallable outlived = recordingCallable(*node, fireKey, calls);
    node.reset();
    EXPECT_THROW(outlived(CallbackData{}), ExpiredCallableError);

    TestNode unheld;
    EXPECT_THROW(recordingCallable(unheld, fireKey, calls)(CallbackData{}), ExpiredCallableError);
    EXPECT_THROW(CoreCallable()(CallbackData{}), ExpiredCallableError);
    EXPECT_TRUE(calls.objects.empty());
}

}  // namespace
}  // namespace kavo::core
