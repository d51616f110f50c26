#include "local_data/local_data_testing.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kavo::local_data::LocalDataTesting;
using kavo::local_data::LocalDataTestingPlatform;
using Bytes = std::vector<std::uint8_t>;

TEST(LocalDataTestingTest, KeepsACopyOfTheSavedBytes) {
    auto platform = std::make_shared<LocalDataTestingPlatform>();
    LocalDataTesting store(platform, "doc");
    Bytes buffer{1, 2, 3};
    store.save("a", buffer);
    buffer[0] = 9;
    EXPECT_EQ(store.load("a"), (Bytes{1, 2, 3}));

    auto loaded = store.load("a");
    (*loaded)[1] = 9;
    EXPECT_EQ(store.load("a"), (Bytes{1, 2, 3}));
}

TEST(LocalDataTestingTest, KeysAreContextSlashRecord) {
    auto platform = std::make_shared<LocalDataTestingPlatform>();
    LocalDataTesting(platform, "doc").save("a", Bytes{1});
    ASSERT_EQ(platform->records.size(), 1u);
    EXPECT_EQ(platform->records.begin()->first, "doc/a");
}

}  // namespace
