#include "fractional/fractional_index.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "fractional/fractional_index_json.hpp"
#include "fractional/szudzik.hpp"

namespace kavo::fractional {
namespace {

struct BetweenCase {
    FractionalIndex a, b, expected;
};

TEST(FractionalIndexTest, BetweenIsTheReducedMediantInEitherOrder) {
    const BetweenCase cases[] = {
        {{1, 2}, {2, 3}, {3, 5}}, {{0, 1}, {1, 1}, {1, 2}}, {{1, 2}, {1, 2}, {1, 2}},
        {{1, 3}, {1, 3}, {1, 3}}, {{0, 1}, {1, 2}, {1, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FractionalIndex::between(c.a, c.b), c.expected) << c.a.toString();
        EXPECT_EQ(FractionalIndex::between(c.b, c.a), c.expected) << c.a.toString();
    }
}

TEST(FractionalIndexTest, BetweenLiesStrictlyBetweenDistinctNeighbours) {
    FractionalIndex low = FractionalIndex::min();
    FractionalIndex high = FractionalIndex::max();
    // Alternating insertion grows terms like Fibonacci numbers: 80 steps stay inside 64 bits.
    for (int i = 0; i < 80; i++) {
        FractionalIndex mid = FractionalIndex::between(low, high);
        ASSERT_LT(low.compareTo(mid), 0);
        ASSERT_LT(mid.compareTo(high), 0);
        (i % 2 ? low : high) = mid;
    }
}

// A mediant is judged once reduced; one whose terms still do not fit the
// encoded form (or 64 bits) is refused, never wrapped.
TEST(FractionalIndexTest, BetweenRefusesAMediantThatDoesNotFit) {
    const int64_t half = FractionalIndex::termLimit / 2;
    EXPECT_EQ(FractionalIndex::between({1, half}, {1, half}), FractionalIndex(1, half));
    const std::pair<FractionalIndex, FractionalIndex> tooLarge[] = {
        {{1, half}, {2, half + 1}},
        {{1, INT64_MAX}, {1, INT64_MAX - 1}},
        {{INT64_MAX - 1, INT64_MAX}, {INT64_MAX - 2, INT64_MAX - 1}},
    };
    for (const auto& [a, b] : tooLarge) {
        EXPECT_FALSE(FractionalIndex::tryBetween(a, b)) << a.toString();
        EXPECT_THROW(FractionalIndex::between(a, b), FractionalIndexOverflowError) << a.toString();
    }
}

TEST(FractionalIndexTest, Reduce) {
    EXPECT_EQ(FractionalIndex(2, 4).reduce(), FractionalIndex(1, 2));
    EXPECT_EQ(FractionalIndex(0, 5).reduce(), FractionalIndex(0, 1));
    EXPECT_EQ(FractionalIndex(-2, 4).reduce(), FractionalIndex(-1, 2));
    EXPECT_EQ(FractionalIndex(6, 9).reduce(), FractionalIndex(2, 3));
    EXPECT_THROW(FractionalIndex(0, 0).reduce(), std::domain_error);
}

TEST(FractionalIndexTest, EqualityIsExactWhileOrderComparesValues) {
    EXPECT_FALSE(FractionalIndex(1, 2) == FractionalIndex(2, 4));
    EXPECT_EQ(FractionalIndex(1, 2).compareTo(FractionalIndex(2, 4)), 0);
    EXPECT_TRUE(FractionalIndex(1, 3) < FractionalIndex(1, 2));
    EXPECT_TRUE(FractionalIndex(2, 3) > FractionalIndex(1, 2));
    EXPECT_FALSE(FractionalIndex(1, 2) < FractionalIndex(2, 4));
}

TEST(FractionalIndexTest, InvalidSortsBeforeEveryValidIndex) {
    EXPECT_FALSE(FractionalIndex::invalid().isValid());
    EXPECT_TRUE(FractionalIndex(0, 1).isValid());
    EXPECT_TRUE(FractionalIndex::invalid() < FractionalIndex(1, 1000));
}

TEST(FractionalIndexTest, OrderStaysExactForLargeTerms) {
    // Cross products of these overflow 64 bits.
    const int64_t big = int64_t{1} << 40;
    FractionalIndex a(big, big + 1);
    FractionalIndex b(big + 1, big + 2);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
}

TEST(FractionalIndexTest, TextAndHash) {
    EXPECT_EQ(FractionalIndex(1, 2).toString(), "1/2");
    EXPECT_EQ(FractionalIndex(1, 2).hashCode(), szudzik(1, 2));
}

TEST(FractionalIndexTest, JsonRoundTripAndTypeErrors) {
    nlohmann::json json = toJson(FractionalIndex(3, 5));
    EXPECT_EQ(json, (nlohmann::json{{"numerator", 3}, {"denominator", 5}}));
    EXPECT_EQ(fractionalIndexFromJson(json), FractionalIndex(3, 5));
    for (const char* bad :
         {R"({"numerator": "3", "denominator": 5})", R"({"numerator": 3.5, "denominator": 5})",
          R"({"numerator": 3})", R"([3, 5])"}) {
        EXPECT_THROW(fractionalIndexFromJson(nlohmann::json::parse(bad)), std::invalid_argument)
            << bad;
    }
}

TEST(SzudzikTest, PairsAbsoluteValues) {
    EXPECT_EQ(szudzik(3, 5), 28);
    EXPECT_EQ(szudzik(5, 3), 33);
    EXPECT_EQ(szudzik(-3, 5), szudzik(3, 5));
    EXPECT_EQ(szudzik(0, 0), 0);
    // Wraps rather than trapping.
    (void)szudzik(INT64_MIN, INT64_MAX);
}

}  // namespace
}  // namespace kavo::fractional
