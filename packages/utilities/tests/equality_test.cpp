#include "utilities/collections/equality.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using kavo::utilities::equalValue;
using kavo::utilities::iterableEquals;
using kavo::utilities::listEquals;
using kavo::utilities::setEquals;

TEST(EqualityTest, ListEquals) {
    const std::vector<int> a{1, 2, 3};
    EXPECT_TRUE(listEquals(a, a));
    EXPECT_TRUE(listEquals(a, std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(listEquals(a, std::vector<int>{1, 2}));
    EXPECT_FALSE(listEquals(a, std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(listEquals(std::vector<int>{}, std::vector<int>{}));
}

TEST(EqualityTest, ListEqualsWithComparison) {
    const std::vector<double> a{1.0, 2.0};
    const std::vector<double> b{1.05, 1.96};
    auto near = [](double x, double y) { return std::abs(x - y) < 0.1; };
    EXPECT_TRUE(listEquals(a, b, near));
    EXPECT_FALSE(listEquals(a, b));
    // The same list is equal without asking the comparison.
    EXPECT_TRUE(listEquals(a, a, [](double, double) { return false; }));
}

TEST(EqualityTest, IterableEqualsComparesInIterationOrder) {
    const std::list<int> a{1, 2};
    EXPECT_TRUE(iterableEquals(a, std::vector<int>{1, 2}));
    EXPECT_FALSE(iterableEquals(a, std::vector<int>{2, 1}));
    EXPECT_FALSE(iterableEquals(a, std::vector<int>{1, 2, 3}));
}

TEST(EqualityTest, NullableIterableEqualsIsFalseForAnyAbsence) {
    const std::vector<int> a{1};
    const std::vector<int>* none = nullptr;
    EXPECT_FALSE(iterableEquals(none, none));
    EXPECT_FALSE(iterableEquals(&a, none));
    EXPECT_FALSE(iterableEquals(none, &a));
    EXPECT_TRUE(iterableEquals(&a, &a));
    const std::vector<int> copy = a;
    EXPECT_TRUE(iterableEquals(&a, &copy));
}

TEST(EqualityTest, SetEqualsChecksLengthAndMembership) {
    EXPECT_TRUE(setEquals(std::vector<int>{1, 1}, std::vector<int>{1, 2}));
    EXPECT_FALSE(setEquals(std::vector<int>{1, 2}, std::vector<int>{1, 1}));
    EXPECT_TRUE(setEquals(std::set<int>{3, 1}, std::set<int>{1, 3}));
    EXPECT_FALSE(setEquals(std::set<int>{1}, std::set<int>{1, 3}));
}

struct Item {
    int value;
};

TEST(EqualityTest, EqualValue) {
    auto valueOf = [](const Item& item) { return item.value; };
    EXPECT_EQ(equalValue(std::vector<Item>{{3}, {3}, {4}}, valueOf), std::nullopt);
    EXPECT_EQ(equalValue(std::vector<Item>{}, valueOf), std::nullopt);
    EXPECT_EQ(equalValue(std::vector<Item>{{5}}, valueOf), 5);
    EXPECT_EQ(equalValue(std::vector<Item>{{5}, {5}}, valueOf), 5);
}

TEST(EqualityTest, EqualValueWithComparisonStopsAtFirstDifference) {
    int compared = 0;
    auto sameParity = [&](int first, int other) {
        ++compared;
        return first % 2 == other % 2;
    };
    auto valueOf = [](const Item& item) { return item.value; };
    EXPECT_EQ(equalValue(std::vector<Item>{{2}, {4}, {6}}, valueOf, sameParity), 2);
    compared = 0;
    EXPECT_EQ(equalValue(std::vector<Item>{{2}, {3}, {4}, {5}}, valueOf, sameParity), std::nullopt);
    EXPECT_EQ(compared, 1);
}

}  // namespace
