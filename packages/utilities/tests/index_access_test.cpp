#include "utilities/collections/index_access.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using kavo::utilities::elementAtOrFirst;
using kavo::utilities::listToHash;
using kavo::utilities::safeIndex;

TEST(IndexAccessTest, ElementAtOrFirst) {
    const std::vector<std::string> list{"x", "y"};
    struct Case {
        std::int64_t index;
        const char* expected;
    };
    for (const auto& c : {Case{0, "x"}, Case{1, "y"}, Case{2, "x"}, Case{-1, "x"}, Case{99, "x"}}) {
        EXPECT_EQ(elementAtOrFirst(list, c.index), c.expected) << c.index;
    }
}

TEST(IndexAccessTest, SafeIndex) {
    const std::vector<std::string> list{"x", "y"};
    EXPECT_EQ(safeIndex(list, 1), "y");
    EXPECT_EQ(safeIndex(list, 5), "x");
    EXPECT_THROW(safeIndex(list, -1), std::out_of_range);
}

TEST(IndexAccessTest, EmptyListHasNoElement) {
    const std::vector<int> empty;
    for (std::int64_t index : {0, 3}) {
        try {
            safeIndex(empty, index);
            ADD_FAILURE() << "safeIndex " << index;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "No element");
        }
    }
    for (std::int64_t index : {-1, 0, 3}) {
        try {
            elementAtOrFirst(empty, index);
            ADD_FAILURE() << "elementAtOrFirst " << index;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "No element");
        }
    }
}

TEST(IndexAccessTest, ListToHashJoinsTextForms) {
    using Value = std::variant<int, std::string, double, bool>;
    EXPECT_EQ(listToHash(std::vector<Value>{1, std::string("a"), 2.5}), "1_a_2.5");
    EXPECT_EQ(listToHash(std::vector<Value>{true, -3}), "true_-3");
    EXPECT_EQ(listToHash(std::vector<int>{}), "");
    EXPECT_EQ(listToHash(std::vector<std::string>{"only"}), "only");
}

}  // namespace
