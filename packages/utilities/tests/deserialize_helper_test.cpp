#include "utilities/json/deserialize_helper.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kavo::utilities {
namespace {

using nlohmann::json;

template <typename F>
std::string formatMessage(F&& f) {
    try {
        f();
    } catch (const FormatException& e) {
        return e.what();
    }
    return "<no FormatException>";
}

class DeserializeHelperTest : public ::testing::Test {
protected:
    json object_ = json::parse(R"({
    "int": 7, "neg": -3, "double": 2.9, "negDouble": -2.9, "text17": "17", "abc": "abc",
    "yes": true, "textTrue": "true", "five": 5, "null": null, "huge": 1e300,
    "big": 18446744073709551615, "pi": "3.5", "strings": ["a", "b"], "mixed": ["a", 1],
    "counts": {"a": 1, "b": 2}, "when": "2024-05-01T10:20:30.123456Z", "list": [1]
  })");
    DeserializeHelper helper_{object_};
};

TEST_F(DeserializeHelperTest, GetIntConversions) {
    struct Case {
        const char* key;
        std::int64_t expected;
    };
    for (const Case& c :
         {Case{"int", 7}, Case{"double", 2}, Case{"negDouble", -2}, Case{"text17", 17},
          Case{"yes", 0}, Case{"missing", 0}, Case{"null", 0}, Case{"list", 0}}) {
        EXPECT_EQ(helper_.getInt(c.key), c.expected) << c.key;
    }
    EXPECT_EQ(helper_.getInt("missing", 4), 4);
    // A malformed text is an error, never the fallback.
    EXPECT_THROW(helper_.getInt("abc", 4), FormatException);
    // Doubles that do not fit an integer are errors rather than undefined conversions.
    EXPECT_THROW(helper_.getInt("huge"), FormatException);
    EXPECT_THROW(helper_.getInt("big"), FormatException);
}

TEST_F(DeserializeHelperTest, NullableAndNotNullInts) {
    EXPECT_EQ(helper_.getIntNullable("abc"), std::nullopt);
    EXPECT_EQ(helper_.getIntNullable("missing"), std::nullopt);
    EXPECT_EQ(helper_.getIntNullable("text17"), 17);
    EXPECT_EQ(formatMessage([&] { helper_.getIntNotNull("missing"); }),
              "Unable to convert to int null");
    EXPECT_EQ(formatMessage([&] { helper_.getIntNotNull("yes"); }),
              "Unable to convert to int true");
}

TEST_F(DeserializeHelperTest, Doubles) {
    EXPECT_DOUBLE_EQ(helper_.getDouble("int"), 7.0);
    EXPECT_DOUBLE_EQ(helper_.getDouble("pi"), 3.5);
    EXPECT_DOUBLE_EQ(helper_.getDouble("yes", 1.5), 1.5);
    EXPECT_THROW(helper_.getDouble("abc"), FormatException);
    EXPECT_EQ(helper_.getDoubleNullable("abc"), std::nullopt);
    EXPECT_EQ(helper_.getDoubleNullable("missing"), std::nullopt);
    EXPECT_EQ(formatMessage([&] { deserializeDouble(helper_.find("yes")); }),
              "Unable to convert to double true");
}

TEST_F(DeserializeHelperTest, Strings) {
    EXPECT_EQ(helper_.getString("five"), "5");
    EXPECT_EQ(helper_.getString("abc"), "abc");
    EXPECT_EQ(helper_.getStringNullable("five"), std::nullopt);
    EXPECT_EQ(helper_.getStringNullable("five", "d"), "d");
    EXPECT_EQ(helper_.getStringNullable("abc"), "abc");
    EXPECT_EQ(formatMessage([&] { helper_.getString("missing"); }),
              "Unable to retrieve string missing");
}

TEST_F(DeserializeHelperTest, Bools) {
    EXPECT_TRUE(helper_.getBool("yes"));
    EXPECT_FALSE(helper_.getBool("textTrue"));
    EXPECT_EQ(helper_.getBoolNullable("yes"), true);
    EXPECT_EQ(helper_.getBoolNullable("missing"), std::nullopt);
    EXPECT_EQ(formatMessage([&] { helper_.getBoolNullable("textTrue"); }),
              "Unable to convert to bool true");
}

TEST_F(DeserializeHelperTest, ListsAndMaps) {
    EXPECT_EQ(helper_.getList<std::string>("strings"), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(helper_.getList<std::string>("mixed"), JsonTypeError);
    EXPECT_EQ(helper_.getListNullable<std::string>("abc"), std::nullopt);
    EXPECT_EQ(formatMessage([&] { helper_.getList<int>("abc"); }), "Unable to retrieve list abc");
    EXPECT_EQ(helper_.getList<json>("mixed").size(), 2u);

    const auto counts = helper_.getMap<std::int64_t>("counts");
    EXPECT_EQ(counts.at("b"), 2);
    EXPECT_EQ(helper_.getOptionalMap<std::string>("counts"), std::nullopt);
    EXPECT_EQ(formatMessage([&] { helper_.getMap<json>("strings"); }),
              "Unable to retrieve Map strings");
    EXPECT_TRUE(helper_.hasKeyOfType<std::string>("abc"));
    EXPECT_FALSE(helper_.hasKeyOfType<std::string>("five"));
}

TEST_F(DeserializeHelperTest, DateTimes) {
    const auto when = helper_.getDateTime("when");
    EXPECT_EQ(formatIsoDateTimeUtc(when), "2024-05-01T10:20:30.123456Z");
    EXPECT_THROW(helper_.getDateTime("five"), JsonTypeError);
    EXPECT_THROW(helper_.getDateTime("abc"), FormatException);
    EXPECT_EQ(helper_.getDateTimeNullable("five"), std::nullopt);
}

TEST(IsoDateTimeTest, ParsesZonesAndRejectsGarbage) {
    const auto base = parseIsoDateTime("2024-05-01T10:20:30Z");
    EXPECT_EQ(parseIsoDateTime("2024-05-01T12:20:30+02:00"), base);
    EXPECT_EQ(parseIsoDateTime("2024-05-01 07:20:30-0300"), base);
    EXPECT_EQ(parseIsoDateTime("20240501T102030Z"), base);
    EXPECT_EQ(formatIsoDateTimeUtc(parseIsoDateTime("1969-12-31T23:59:59.5Z")),
              "1969-12-31T23:59:59.500Z");
    for (const char* bad :
         {"", "2024", "2024-13-01", "2024-02-30T00:00:00Z", "2024-05-01T25:00Z",
          "2024-05-01T10:20:30Zjunk", "2024-05-01X10:20", "2024-05-01T10:20:30."}) {
        EXPECT_THROW(parseIsoDateTime(bad), FormatException) << bad;
    }
}

TEST(IsoDateTimeTest, LocalTimeOneSecondBeforeTheEpochIsValid) {
    // A local time whose epoch seconds are -1 in the zone in force.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::optional<std::chrono::system_clock::time_point> parsed;
    EXPECT_NO_THROW(parsed = parseIsoDateTime("1969-12-31T23:59:59"));
    if (previous) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(formatIsoDateTimeUtc(*parsed), "1969-12-31T23:59:59.000Z");
}

TEST(JsonCodecHelperTest, DecodeMapAndList) {
    EXPECT_EQ(JsonCodecHelper::decodeMap(R"({"a":1})").at("a"), 1);
    EXPECT_EQ(formatMessage([] { JsonCodecHelper::decodeMap("[1]"); }),
              "JSON data is not a map [1]");
    EXPECT_THROW(JsonCodecHelper::decodeMap("{not json"), FormatException);
    EXPECT_EQ(JsonCodecHelper::decodeList<std::int64_t>("[1,2]"),
              (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(formatMessage([] { JsonCodecHelper::decodeList("{}"); }),
              "JSON data is not a list {}");
    EXPECT_THROW(JsonCodecHelper::decodeList<std::string>("[1]"), JsonTypeError);
}

}  // namespace
}  // namespace kavo::utilities
