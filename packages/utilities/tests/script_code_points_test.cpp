#include "utilities/code_points/script_code_points.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kavo::utilities::CodePointEntry;
using kavo::utilities::CodePointRange;
using kavo::utilities::ScriptCodePoints;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Entries = std::vector<CodePointEntry>;

TEST(ScriptCodePointsTest, ConstructionExpandsEntriesInOrder) {
    const ScriptCodePoints set(
        Entries{CodePointRange{0x41, 0x43}, 0x30, CodePointRange{0x50, 0x50}});
    EXPECT_THAT(set.codePoints(), ElementsAre(0x41, 0x42, 0x43, 0x30, 0x50));
    EXPECT_EQ(set.size(), 5u);
    EXPECT_EQ(set[3], 0x30);
}

TEST(ScriptCodePointsTest, OverlappingEntriesExpandEachCodePointOnce) {
    const ScriptCodePoints set(Entries{CodePointRange{0x45, 0x48}, CodePointRange{0x41, 0x4a}, 0x46,
                                       CodePointRange{0x40, 0x42}, 0x4b});
    EXPECT_THAT(set.codePoints(),
                ElementsAre(0x45, 0x46, 0x47, 0x48, 0x41, 0x42, 0x43, 0x44, 0x49, 0x4a, 0x40, 0x4b));
    EXPECT_EQ(set.entries().size(), 5u);
}

TEST(ScriptCodePointsTest, RepeatedWholeRangeTextStaysWithinUnicode) {
    // A few kilobytes of text naming the whole range again and again.
    std::string text;
    for (int i = 0; i < 600; ++i) text += "U+0-10ffff,";
    const auto set = ScriptCodePoints::fromUnicodes(text);
    EXPECT_EQ(set.entries().size(), 600u);
    EXPECT_EQ(set.size(), 0x110000u);
    EXPECT_EQ(set[0x10ffff], 0x10ffff);
}

TEST(ScriptCodePointsTest, BackwardsRangeKeepsEntryButHoldsNothing) {
    const ScriptCodePoints set(Entries{CodePointRange{0x5a, 0x41}});
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.entries().size(), 1u);
    EXPECT_EQ(set.asUnicodesString(), "U+005a-0041");
}

TEST(ScriptCodePointsTest, AssigningThroughIndexLeavesEntries) {
    ScriptCodePoints set(Entries{0x41});
    set[0] = 0x42;
    EXPECT_EQ(set[0], 0x42);
    EXPECT_EQ(set.asUnicodesString(), "U+0041");
}

TEST(ScriptCodePointsTest, RefusesValuesOutsideUnicode) {
    EXPECT_THROW(ScriptCodePoints(Entries{-1}), std::invalid_argument);
    EXPECT_THROW(ScriptCodePoints(Entries{CodePointRange{0, 0x7fffffff}}), std::invalid_argument);
    EXPECT_THROW(ScriptCodePoints::fromCodePointValues({0x110000}), std::invalid_argument);
    EXPECT_EQ(ScriptCodePoints(Entries{CodePointRange{0x10fffe, 0x10ffff}}).size(), 2u);
}

TEST(ScriptCodePointsTest, FromCodePointValuesCompacts) {
    const auto set = ScriptCodePoints::fromCodePointValues({65, 66, 67, 70, 66});
    EXPECT_THAT(set.entries(),
                ElementsAre(CodePointEntry{CodePointRange{65, 67}}, CodePointEntry{70}));
    EXPECT_EQ(set.asUnicodesString(), "U+0041-0043,U+0046");
    EXPECT_THAT(ScriptCodePoints::fromCodePointValues({}).entries(), IsEmpty());
    EXPECT_EQ(ScriptCodePoints::fromCodePointValues({5}).asUnicodesString(), "U+0005");
}

TEST(ScriptCodePointsTest, TextFormPadsToFourDigitsOnly) {
    EXPECT_EQ(ScriptCodePoints::fromCodePointValues({0x1f600}).asUnicodesString(), "U+1f600");
    EXPECT_EQ(ScriptCodePoints::fromCodePointValues({0xe9, 0xea}).asUnicodesString(),
              "U+00e9-00ea");
    EXPECT_EQ(ScriptCodePoints().asUnicodesString(), "");
}

TEST(ScriptCodePointsTest, CombineAndPlusUnite) {
    const auto latin = ScriptCodePoints::fromCodePointValues({0x41, 0x42});
    const auto more = ScriptCodePoints(Entries{CodePointRange{0x43, 0x45}, 0x42, 0x50});
    EXPECT_EQ((latin + more).asUnicodesString(), "U+0041-0045,U+0050");
    const ScriptCodePoints sets[] = {latin, more, ScriptCodePoints::fromCodePointValues({0x4f})};
    EXPECT_EQ(ScriptCodePoints::combine(sets).asUnicodesString(), "U+0041-0045,U+004f-0050");
}

TEST(ScriptCodePointsTest, FromUnicodesParsesTheTextForm) {
    const auto set = ScriptCodePoints::fromUnicodes("U+0041-005A, U+00e9");
    EXPECT_THAT(set.entries(),
                ElementsAre(CodePointEntry{CodePointRange{0x41, 0x5a}}, CodePointEntry{0xe9}));
    EXPECT_EQ(set.size(), 27u);
}

TEST(ScriptCodePointsTest, FromUnicodesSkipsBadPartsAndKeepsTextOrder) {
    struct Case {
        const char* text;
        Entries expected;
    };
    const std::vector<Case> cases{
        {"U+12-34-56", {}},
        {"u+0041", {}},
        {"U+0041,,U+zz,U+", {0x41}},
        {"U", {}},
        {"U+0050, U+0041-0041", {0x50, 0x41}},
        {"U+ 0041 - 0043 ", {CodePointRange{0x41, 0x43}}},
        {"U+0041-", {}},
        {"0041", {0x41}},
        {"U+110000,U+0-ffffffff", {}},
        {"U+0043-0041", {CodePointRange{0x43, 0x41}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptCodePoints::fromUnicodes(c.text).entries(), c.expected) << c.text;
    }
}

TEST(ScriptCodePointsTest, HasOverlaps) {
    const ScriptCodePoints upper(Entries{CodePointRange{0x41, 0x5a}});
    struct Case {
        Entries other;
        bool expected;
    };
    const std::vector<Case> cases{
        {{0x5a}, true},
        {{CodePointRange{0x5b, 0x60}}, false},
        {{CodePointRange{0x30, 0x41}}, true},
        {{CodePointRange{0x30, 0x70}}, true},
        {{CodePointRange{0x50, 0x51}}, true},
        {{0x20, 0x7a}, false},
        {{0x20, 0x45}, true},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upper.hasOverlaps(ScriptCodePoints(c.other)), c.expected);
    }

    const ScriptCodePoints mixed(Entries{0x30, CodePointRange{0x41, 0x43}, 0x60});
    EXPECT_TRUE(mixed.hasOverlaps(ScriptCodePoints(Entries{0x60})));
    EXPECT_FALSE(mixed.hasOverlaps(ScriptCodePoints(Entries{CodePointRange{0x44, 0x5f}})));
    EXPECT_FALSE(mixed.hasOverlaps(ScriptCodePoints(Entries{0x31})));
}

}  // namespace
