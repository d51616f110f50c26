#include "utilities/collections/pair.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using kavo::utilities::Pair;
using kavo::utilities::zipPairIterable;
using ::testing::ElementsAre;

TEST(PairTest, EqualityAndHash) {
    EXPECT_EQ((Pair<int, std::string>{1, "a"}), (Pair<int, std::string>{1, "a"}));
    EXPECT_NE((Pair<int, std::string>{1, "a"}), (Pair<int, std::string>{1, "b"}));
    EXPECT_NE((Pair<int, std::string>{2, "a"}), (Pair<int, std::string>{1, "a"}));

    std::unordered_set<Pair<int, int>> set{{1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains({2, 1}));
}

TEST(PairTest, ZipStopsAtShorterLength) {
    const std::vector<int> numbers{1, 2, 3};
    const std::vector<std::string> names{"a", "b"};
    std::vector<Pair<int, std::string>> zipped;
    for (const auto& pair : zipPairIterable(numbers, names)) {
        zipped.push_back(pair);
    }
    EXPECT_THAT(zipped,
                ElementsAre(Pair<int, std::string>{1, "a"}, Pair<int, std::string>{2, "b"}));
    EXPECT_TRUE(zipPairIterable(numbers, std::vector<int>{}).empty());
}

TEST(PairTest, ZipIsLazy) {
    std::vector<int> a{1, 2};
    const std::vector<int> b{10, 20};
    auto zipped = zipPairIterable(a, b);
    a[1] = 5;
    EXPECT_EQ((*std::ranges::next(zipped.begin())), (Pair<int, int>{5, 20}));
}

}  // namespace
