#include "utilities/cache/lru_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using kavo::utilities::LRUCache;

// A value whose size is its content's length.
using Cache = LRUCache<std::string, std::string>;

TEST(LRUCacheTest, EvictsLeastRecentlyUsedWhenOverLimit) {
    Cache cache(10);
    cache.set("old", "4444");
    cache.set("new", "55555");
    cache.set("third", "333");
    EXPECT_FALSE(cache.containsKey("old"));
    EXPECT_TRUE(cache.containsKey("new"));
    EXPECT_TRUE(cache.containsKey("third"));
    EXPECT_EQ(cache.capacity(), 8);
}

TEST(LRUCacheTest, ReadingAnEntryMakesAnotherTheVictim) {
    Cache cache(10);
    cache.set("old", "4444");
    cache.set("new", "55555");
    EXPECT_EQ(cache.get("old"), "4444");
    cache.set("third", "333");
    EXPECT_TRUE(cache.containsKey("old"));
    EXPECT_FALSE(cache.containsKey("new"));
}

TEST(LRUCacheTest, ContainsKeyDoesNotChangeRecency) {
    Cache cache(10);
    cache.set("old", "4444");
    cache.set("new", "55555");
    EXPECT_TRUE(cache.containsKey("old"));
    cache.set("third", "333");
    EXPECT_FALSE(cache.containsKey("old"));
}

TEST(LRUCacheTest, ValueLargerThanLimitLeavesCacheEmpty) {
    Cache cache(10);
    cache.set("small", "1");
    cache.set("huge", "11111111111");
    EXPECT_FALSE(cache.isNotEmpty());
    EXPECT_EQ(cache.get("huge"), std::nullopt);
    EXPECT_EQ(cache.capacity(), 0);
}

TEST(LRUCacheTest, ReinsertingReplacesValueAndMovesToFront) {
    Cache cache(10);
    cache.set("a", "1111");
    cache.set("b", "2222");
    cache.set("a", "11");
    EXPECT_EQ(cache.capacity(), 6);
    cache.set("c", "55555");
    EXPECT_EQ(cache.get("a"), "11");
    EXPECT_FALSE(cache.containsKey("b"));
}

TEST(LRUCacheTest, RemoveReturnsValueOrAbsent) {
    Cache cache(10);
    cache.set("a", "xyz");
    EXPECT_EQ(cache.remove("a"), "xyz");
    EXPECT_EQ(cache.remove("a"), std::nullopt);
    EXPECT_FALSE(cache.isNotEmpty());
    EXPECT_EQ(cache.get("missing"), std::nullopt);
}

// A download whose size is 0 until it finishes loading.
struct Download {
    std::int64_t bytes = 0;
    std::int64_t size() const { return bytes; }
};

TEST(LRUCacheTest, GrownValueCountsWithItsNewSizeAtNextInsert) {
    LRUCache<int, std::shared_ptr<Download>> cache(10);
    auto loading = std::make_shared<Download>();
    cache.set(1, loading);
    cache.set(2, std::make_shared<Download>(Download{4}));
    EXPECT_EQ(cache.capacity(), 4);
    loading->bytes = 8;
    EXPECT_EQ(cache.capacity(), 12);
    cache.set(3, std::make_shared<Download>(Download{1}));
    EXPECT_FALSE(cache.containsKey(1));
    EXPECT_TRUE(cache.containsKey(2));
    EXPECT_TRUE(cache.containsKey(3));
}

TEST(LRUCacheTest, CustomSizeFunction) {
    auto sizeOf = [](const int& value) { return std::int64_t{value}; };
    LRUCache<std::string, int, decltype(sizeOf)> cache(5, sizeOf);
    cache.set("a", 3);
    cache.set("b", 3);
    EXPECT_FALSE(cache.containsKey("a"));
    EXPECT_EQ(cache.get("b"), 3);
}

}  // namespace
