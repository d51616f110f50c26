#include "utilities/cache/cached_or_calculate.hpp"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

using kavo::utilities::getCachedOrCalculate;

TEST(CachedOrCalculateTest, CalculatesOnceAndReturnsStoredEntry) {
    std::map<std::string, int> cache;
    int calls = 0;
    auto calculate = [&] {
        ++calls;
        return 42;
    };
    EXPECT_EQ(getCachedOrCalculate(cache, "k", calculate), 42);
    EXPECT_EQ(getCachedOrCalculate(cache, "k", calculate), 42);
    EXPECT_EQ(calls, 1);
    getCachedOrCalculate(cache, "k", calculate) = 7;
    EXPECT_EQ(cache.at("k"), 7);
}

TEST(CachedOrCalculateTest, SharedCacheOfAnyValues) {
    std::unordered_map<std::string, std::any> cache;
    auto& used = getCachedOrCalculate<std::set<int>>(cache, "used", [] {
        return std::set<int>{1, 2};
    });
    used.insert(3);
    EXPECT_EQ(
        getCachedOrCalculate<std::set<int>>(cache, "used", [] { return std::set<int>{}; }).size(),
        3u);
    EXPECT_THROW(getCachedOrCalculate<int>(cache, "used", [] { return 0; }), std::logic_error);
}

}  // namespace
