#include "core/store/id.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {
namespace {

TEST(IdTest, EqualityHashAndNext) {
    EXPECT_EQ(Id(3, 17), Id(3, 17));
    EXPECT_NE(Id(3, 17), Id(17, 3));
    EXPECT_EQ(Id(3, 17).next(), Id(3, 18));
    EXPECT_TRUE(Id().isZero());
    // Szudzik pairing of |client|, |object|.
    EXPECT_EQ(Id(3, 17).hash(), 3u + 17u * 17u);
    EXPECT_EQ(Id(17, 3).hash(), 17u * 17u + 17u + 3u);
    EXPECT_EQ(Id(-1, 4).hash(), Id(1, 4).hash());
    std::unordered_set<Id> ids{Id(1, 2), Id(2, 1), Id(1, 2)};
    EXPECT_EQ(ids.size(), 2u);
}

TEST(IdTest, TextAndJsonForms) {
    EXPECT_EQ(Id(3, 17).toString(), "3-17");
    EXPECT_EQ(Id(3, 17).toJson(), (nlohmann::json{{"client", 3}, {"object", 17}}));
    EXPECT_EQ(Id::fromJson(nlohmann::json{{"client", -1}, {"object", 9}}), Id(-1, 9));
    EXPECT_THROW(Id::fromJson(nlohmann::json{{"client", "3"}, {"object", 9}}),
                 std::invalid_argument);
}

TEST(IdTest, FromString) {
    EXPECT_EQ(Id::fromString("3-17"), Id(3, 17));
    EXPECT_EQ(Id::fromString("3-17-99"), Id(3, 17));  // further parts are ignored
    EXPECT_THROW(Id::fromString("5"), std::out_of_range);
    // The first part of -1-4 is empty.
    EXPECT_THROW(Id::fromString("-1-4"), std::invalid_argument);
    EXPECT_THROW(Id::fromString("3-x"), std::invalid_argument);
    EXPECT_THROW(Id::fromString("3-"), std::invalid_argument);
}

TEST(IdTest, SerializesAsTwoVarUints) {
    native::BinaryWriter writer;
    Id(2, 300).serialize(writer);
    auto bytes = writer.toBytes();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x02, 0xAC, 0x02}));
    native::BinaryReader reader(bytes);
    EXPECT_EQ(Id::deserialize(reader), Id(2, 300));
}

}  // namespace
}  // namespace kavo::core
