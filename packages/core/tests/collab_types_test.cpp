#include "core/collab/coop_types.hpp"

#include <gtest/gtest.h>

namespace kavo::core {
namespace {

struct PercentCase {
    int64_t received;
    int64_t total;
    int64_t percent;
};

class SyncProgressPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(SyncProgressPercentTest, RoundsHalvesAwayFromZero) {
    const auto& c = GetParam();
    EXPECT_EQ((SyncProgress{c.received, c.total}.percent()), c.percent);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncProgressPercentTest,
                         ::testing::Values(PercentCase{0, 0, 0}, PercentCase{3, 0, 0},
                                           PercentCase{1, 8, 13}, PercentCase{1, 3, 33},
                                           PercentCase{2, 3, 67}, PercentCase{5, 5, 100}));

TEST(SyncTimingTest, TextForm) {
    SyncTiming timing{std::chrono::milliseconds(1500), 3, 120, true};
    EXPECT_EQ(timing.toString(), "SyncTiming(1500ms, 3 chunks, 120 objects, incremental: true)");
}

}  // namespace
}  // namespace kavo::core
