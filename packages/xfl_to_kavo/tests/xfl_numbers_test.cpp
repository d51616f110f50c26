#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "xfl_to_kavo/xfl/xfl_numbers.hpp"
#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {
namespace {

namespace n = xfl_numbers;

TEST(XflNumbersTest, LenientIntegerReadsGiveNoneForAnythingElse) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"12", 12},          {"-7", -7},           {"+3", 3},          {" 5 ", 5},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"1.5", std::nullopt}, {"--1", std::nullopt}, {"-", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(n::tryParseInt(c.text), c.expected) << c.text;
}

TEST(XflNumbersTest, LenientDoubleReadsAreFiniteDecimalsOnly) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"29.97", 29.97}, {"-0.5", -0.5}, {"+2", 2},           {"1e3", 1000},         {" 4 ", 4},
        {".5", 0.5},      {"", std::nullopt}, {"abc", std::nullopt}, {"1e999", std::nullopt},
        {"inf", std::nullopt}, {"NaN", std::nullopt}, {"1.5x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(n::tryParseDouble(c.text), c.expected) << c.text;
}

TEST(XflNumbersTest, StrictReadsThrowWhereLenientOnesGiveNone) {
    EXPECT_EQ(n::parseHexStrict("1A"), 26);
    EXPECT_EQ(n::parseHexStrict("-1a"), -26);
    EXPECT_EQ(n::parseIntStrict("-40"), -40);
    EXPECT_EQ(n::parseDoubleStrict("2.5"), 2.5);
    for (const char* bad : {"", "-", "G", "1-2", "+1", "12345678901234567890"}) {
        EXPECT_THROW(n::parseHexStrict(bad), XflFormatException) << bad;
    }
    for (const char* bad : {"", "-", "+1", "99999999999999999999"}) {
        EXPECT_THROW(n::parseIntStrict(bad), XflFormatException) << bad;
    }
    const std::string huge(400, '9');
    for (const std::string& bad : {std::string("."), std::string("1.2.3"), huge + ".5"}) {
        EXPECT_THROW(n::parseDoubleStrict(bad), XflFormatException) << bad;
    }
}

TEST(XflNumbersTest, RoundingToIntIsHalfAwayFromZeroAndBounded) {
    EXPECT_EQ(n::roundToInt(1.5), 2);
    EXPECT_EQ(n::roundToInt(2.5), 3);
    EXPECT_EQ(n::roundToInt(-2.5), -3);
    EXPECT_EQ(n::roundToInt(1e10), std::nullopt);
    EXPECT_EQ(n::roundToInt(NAN), std::nullopt);
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
