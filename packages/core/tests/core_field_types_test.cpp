#include "core/codec/core_field_types.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/store/callback_data.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "test_objects.hpp"

namespace kavo::core {
namespace {

using fractional::FractionalIndex;

template <class Codec>
typename Codec::Value readBack(const Codec& codec, const Bytes& bytes) {
    native::BinaryReader reader(bytes);
    return codec.deserialize(reader);
}

template <class Codec>
Bytes runtimeBytes(const Codec& codec, const typename Codec::Value& value) {
    native::BinaryWriter writer(1);
    codec.runtimeSerialize(writer, value);
    return writer.toBytes();
}

template <class Codec>
typename Codec::Value runtimeReadBack(const Codec& codec, const Bytes& bytes) {
    native::BinaryReader reader(bytes);
    auto value = codec.runtimeDeserialize(reader);
    EXPECT_TRUE(reader.isEOF());
    return value;
}

// Collaboration and runtime golden bytes of values that read back unchanged.
struct Golden {
    const AnyCoreFieldType* codec;
    CoreValue value;
    Bytes collaboration;
    std::optional<Bytes> runtime;  // nullopt: no runtime form
};

class GoldenBytesTest : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenBytesTest, EncodesAndReadsBack) {
    const Golden& golden = GetParam();
    EXPECT_EQ(golden.codec->serializeValue(golden.value), golden.collaboration);
    EXPECT_EQ(golden.codec->serializeChangeValue(golden.value), golden.collaboration);
    native::BinaryReader reader(golden.collaboration);
    EXPECT_EQ(golden.codec->deserializeValue(reader), golden.value);
    if (!golden.runtime) return;
    native::BinaryWriter writer(1);
    golden.codec->runtimeSerializeValue(writer, golden.value);
    EXPECT_EQ(writer.toBytes(), *golden.runtime);
    native::BinaryReader runtimeReader(*golden.runtime);
    EXPECT_EQ(golden.codec->runtimeDeserializeValue(runtimeReader), golden.value);
    EXPECT_TRUE(runtimeReader.isEOF());
}

INSTANTIATE_TEST_SUITE_P(
    FieldTypes, GoldenBytesTest,
    ::testing::Values(
        Golden{&CoreBoolType::instance(), true, {0x01}, Bytes{0x01}},
        Golden{&CoreBoolType::instance(), false, {0x00}, Bytes{0x00}},
        Golden{&CoreDoubleType::instance(),
               0.5,
               {0x00, 0x00, 0x00, 0x3F},
               Bytes{0x00, 0x00, 0x00, 0x3F}},
        Golden{&CoreDoubleType::instance(),
               0.1,
               {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
               std::nullopt},
        Golden{&CoreIntType::instance(), int64_t{0}, {0x00}, Bytes{0x00}},
        Golden{&CoreIntType::instance(), int64_t{-1}, {0x01}, Bytes{0x01}},
        Golden{&CoreIntType::instance(), int64_t{1}, {0x02}, Bytes{0x02}},
        Golden{&CoreIntType::instance(), int64_t{300}, {0xD8, 0x04}, Bytes{0xD8, 0x04}},
        Golden{&CoreIntType::instance(),
               int64_t{-2147483648},
               {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
               Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        Golden{&CoreUintType::instance(), int64_t{300}, {0xAC, 0x02}, Bytes{0xAC, 0x02}},
        // "None" on a uint key is the 32-bit pattern of -1 in both forms.
        Golden{&CoreUintType::instance(),
               int64_t{-1},
               {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
               Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        Golden{&CoreColorType::instance(),
               int64_t{0xFF112233},
               {0xB3, 0xC4, 0xC4, 0xF8, 0x0F},
               Bytes{0x33, 0x22, 0x11, 0xFF}},
        Golden{&CoreIdType::instance(), Id(2, 300), {0x02, 0xAC, 0x02}, std::nullopt},
        Golden{&CoreListIdType::instance(),
               IdList{Id(0, 5), Id(3, 7)},
               {0x02, 0x00, 0x05, 0x03, 0x07},
               std::nullopt},
        Golden{&CoreListIdType::instance(), IdList{}, {0x00}, std::nullopt},
        Golden{&CoreStringType::instance(), std::string("A"), {0x41}, Bytes{0x01, 0x41}},
        Golden{&CoreStringType::instance(), std::string(), {}, Bytes{0x00}},
        Golden{&CoreStringType::instance(),
               std::string("\xC3\xA9"),
               {0xC3, 0xA9},
               Bytes{0x02, 0xC3, 0xA9}},
        Golden{&CoreBytesType::instance(), Bytes{1, 2, 3}, {1, 2, 3}, Bytes{3, 1, 2, 3}},
        Golden{&CoreBytesType::instance(), Bytes{}, {}, Bytes{0}},
        Golden{&CoreFractionalIndexType::instance(),
               FractionalIndex(1, 300),
               {0x01, 0xAC, 0x02},
               std::nullopt},
        Golden{&CoreCallbackType::instance(), int64_t{0}, {}, std::nullopt}));

// The codecs share one writer per thread: a value that fails half-way must
// leave nothing behind in the next value's bytes.
TEST(CoreFieldTypesTest, ValueAfterAFailedOneHasOnlyItsOwnBytes) {
    const IdList tooLarge{Id(3, 4), Id(int64_t{1} << 60, 1)};
    EXPECT_THROW(CoreListIdType::instance().serialize(tooLarge), native::RangeError);
    EXPECT_EQ(CoreIdType::instance().serialize(Id(2, 300)), (Bytes{0x02, 0xAC, 0x02}));
    const IdList big(20000, Id(1, 2));
    EXPECT_EQ(CoreListIdType::instance().serialize(big).size(), 3 + 2 * big.size());
    EXPECT_EQ(CoreIntType::instance().serialize(300), (Bytes{0xD8, 0x04}));
}

// Values past the 16 bytes a change keeps inline, and a change value after a
// failed one, carry the same bytes as the byte-vector form.
TEST(CoreFieldTypesTest, ChangeValuesCarryTheByteVectorsBytes) {
    const std::vector<std::pair<const AnyCoreFieldType*, CoreValue>> values = {
        {&CoreStringType::instance(), std::string("a name longer than sixteen bytes")},
        {&CoreBytesType::instance(), Bytes(40, 0xAB)},
        {&CoreListIdType::instance(), IdList(9, Id(300, 70000))},
        {&CoreDoubleType::instance(), 0.1},
        {&CoreBoolType::instance(), true},
    };
    for (const auto& [codec, value] : values) {
        SCOPED_TRACE(codec->name());
        EXPECT_EQ(codec->serializeChangeValue(value), codec->serializeValue(value));
    }
    EXPECT_THROW(CoreListIdType::instance().serializeChangeValue(
                     IdList{Id(3, 4), Id(int64_t{1} << 60, 1)}),
                 native::RangeError);
    EXPECT_EQ(CoreIntType::instance().serializeChangeValue(int64_t{300}), (Bytes{0xD8, 0x04}));
    EXPECT_THROW(CoreIntType::instance().serializeChangeValue(std::string("x")),
                 std::invalid_argument);
}

TEST(CoreUintTypeTest, NoOtherNegativeNumberIsAUint) {
    native::BinaryWriter writer(1);
    EXPECT_THROW(CoreUintType::instance().serialize(-2), std::invalid_argument);
    EXPECT_THROW(CoreUintType::instance().runtimeSerialize(writer, -2), std::invalid_argument);
}

TEST(CoreDoubleTypeTest, ExportScopeAskingForSinglesWritesSingles) {
    const auto& codec = CoreDoubleType::instance();
    const ExportScope exporting({.singleDoubles = true});
    EXPECT_EQ(codec.serialize(0.1, exporting), (Bytes{0xCD, 0xCC, 0xCC, 0x3D}));
    EXPECT_EQ(codec.serialize(0.1, ExportScope(exporting, {.editorCopy = true})).size(), 4u);
    // The collaboration encoding is the same whatever scope a write holds.
    EXPECT_EQ(codec.serialize(0.1).size(), 8u);
    EXPECT_EQ(codec.serialize(0.1, ExportScope({.exportAll = true})).size(), 8u);
}

TEST(ExportScopeTest, NestedScopeAddsToItsOuterOne) {
    const ExportScope outer({.exportAll = true, .editorCopy = true});
    try {
        const ExportScope inner(outer, {.conditionalExport = true});
        EXPECT_TRUE(inner.exportAll());
        EXPECT_TRUE(inner.editorCopy());
        EXPECT_TRUE(inner.conditionalExport());
        EXPECT_FALSE(inner.singleDoubles());
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(outer.exportAll());
    EXPECT_TRUE(outer.editorCopy());
    EXPECT_FALSE(outer.conditionalExport());
    const ExportScope plain;
    EXPECT_FALSE(plain.exportAll() || plain.editorCopy() || plain.conditionalExport() ||
                 plain.singleDoubles());
}

TEST(CoreDoubleTypeTest, NaNAndInfinity) {
    const auto& codec = CoreDoubleType::instance();
    EXPECT_EQ(codec.serialize(std::numeric_limits<double>::quiet_NaN()).size(), 8u);
    EXPECT_TRUE(
        std::isnan(readBack(codec, codec.serialize(std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_EQ(codec.serialize(std::numeric_limits<double>::infinity()).size(), 4u);
}

TEST(CoreDoubleTypeTest, ShortValuesAreLegacyTenths) {
    const auto& codec = CoreDoubleType::instance();
    EXPECT_EQ(readBack(codec, {0x0A}), 1.0);
    EXPECT_DOUBLE_EQ(readBack(codec, {0x7F}), -0.1);
    EXPECT_EQ(readBack(codec, {0xE8, 0x07}), 100.0);
    EXPECT_EQ(readBack(codec, {0x00, 0x00, 0x00}), 0.0);  // three bytes: the first ends the number
    EXPECT_THROW(readBack(codec, {0x80, 0x80, 0x80}), native::RangeError);
    EXPECT_THROW(readBack(codec, {}), native::RangeError);
}

TEST(CoreDoubleTypeTest, OtherLengthsAreAFormatError) {
    for (size_t length : {5u, 6u, 7u, 9u, 16u}) {
        const Bytes payload(length, 0x01);
        try {
            readBack(CoreDoubleType::instance(), payload);
            ADD_FAILURE() << length << " bytes read as a double";
        } catch (const native::FormatError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Got a double with " + std::to_string(length) + " bytes from Core.");
        }
    }
}

TEST(CoreDoubleTypeTest, RuntimeFormIsAlwaysASingle) {
    EXPECT_EQ(runtimeBytes(CoreDoubleType::instance(), 0.1), (Bytes{0xCD, 0xCC, 0xCC, 0x3D}));
    EXPECT_FLOAT_EQ(
        static_cast<float>(runtimeReadBack(CoreDoubleType::instance(), {0xCD, 0xCC, 0xCC, 0x3D})),
        0.1f);
}

TEST(CoreIntTypeTest, ValuesWrapToThirtyTwoBits) {
    const auto& codec = CoreIntType::instance();
    EXPECT_EQ(codec.serialize(2147483648), (Bytes{0x01}));
    EXPECT_EQ(readBack(codec, {0x01}), -1);
    EXPECT_EQ(readBack(codec, codec.serialize(2147483647)), 2147483647);
    // A longer varuint from outside keeps its low 32 bits.
    EXPECT_EQ(readBack(codec, {0x82, 0x80, 0x80, 0x80, 0x10}), 1);
}

TEST(CoreColorTypeTest, LongerNumbersKeepTheirLowThirtyTwoBits) {
    EXPECT_EQ(readBack(CoreColorType::instance(), {0xB3, 0xC4, 0xC4, 0xF8, 0x1F}), 0xFF112233);
}

TEST(CoreBoolTypeTest, OnlyOneIsTrue) {
    EXPECT_FALSE(readBack(CoreBoolType::instance(), {0x02}));
    EXPECT_FALSE(runtimeReadBack(CoreBoolType::instance(), {0xFF}));
}

TEST(CoreStringTypeTest, MalformedUtf8IsAFormatError) {
    EXPECT_THROW(readBack(CoreStringType::instance(), {0xC3}), native::FormatError);
    EXPECT_THROW(readBack(CoreStringType::instance(), {0xED, 0xA0, 0x80}), native::FormatError);
    const Bytes truncated{0x05, 0x41};
    native::BinaryReader reader(truncated);
    EXPECT_THROW(CoreStringType::instance().runtimeDeserialize(reader), native::RangeError);
}

TEST(CoreStringTypeTest, ReadsFromTheReadersPosition) {
    Bytes bytes{0x99, 0x41, 0x42};
    native::BinaryReader reader(bytes);
    reader.setReadIndex(1);
    EXPECT_EQ(CoreStringType::instance().deserialize(reader), "AB");
}

TEST(RuntimeOnlyReadersTest, IdsReadAsZeroIdsForRemapping) {
    EXPECT_EQ(runtimeReadBack(CoreIdType::instance(), {0xAC, 0x02}), Id::zero);
    const Bytes threeIds{0x03, 0x01, 0xAC, 0x02, 0x05};
    native::BinaryReader reader(threeIds);
    EXPECT_EQ(CoreListIdType::instance().runtimeDeserialize(reader), IdList(3, Id::zero));
    EXPECT_TRUE(reader.isEOF());  // four varuints consumed
    EXPECT_EQ(runtimeReadBack(CoreListUintType::instance(), {0x02, 0x07, 0xAC, 0x02}),
              (UintList{7, 300}));
}

TEST(RuntimeOnlyReadersTest, MissingFormsAreUnimplemented) {
    native::BinaryWriter writer(1);
    Bytes empty;
    native::BinaryReader reader(empty);
    EXPECT_THROW(
        CoreFractionalIndexType::instance().runtimeSerialize(writer, FractionalIndex(1, 2)),
        UnimplementedError);
    EXPECT_THROW(CoreFractionalIndexType::instance().runtimeDeserialize(reader),
                 UnimplementedError);
    EXPECT_THROW(CoreListIdType::instance().runtimeSerialize(writer, IdList{}), UnimplementedError);
    EXPECT_THROW(CoreCallbackType::instance().runtimeSerialize(writer, 1), UnimplementedError);
    EXPECT_THROW(CoreCallbackType::instance().runtimeDeserialize(reader), UnimplementedError);
    EXPECT_THROW(CoreIdType::instance().runtimeSerialize(writer, Id(1, 1)), UnimplementedError);
    EXPECT_THROW(CoreListUintType::instance().serialize(UintList{}), UnimplementedError);
    EXPECT_EQ(CoreCallbackType::instance().serialize(12345), Bytes{});
}

// Counts and lengths from outside are checked before anything is allocated.
TEST(HostileInputTest, CountsBeyondTheBytesLeftAreRangeErrors) {
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Bytes hugeCount{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01};
    std::vector<Case> cases{
        {"id list", [&] { readBack(CoreListIdType::instance(), hugeCount); }},
        {"runtime id list", [&] { runtimeReadBack(CoreListIdType::instance(), hugeCount); }},
        {"runtime uint list", [&] { runtimeReadBack(CoreListUintType::instance(), hugeCount); }},
        {"runtime bytes", [&] { runtimeReadBack(CoreBytesType::instance(), hugeCount); }},
        {"runtime string", [&] { runtimeReadBack(CoreStringType::instance(), hugeCount); }},
    };
    for (const auto& c : cases) EXPECT_THROW(c.read(), native::RangeError) << c.name;
    const Bytes longVarUint(11, 0x80);
    EXPECT_THROW(readBack(CoreUintType::instance(), longVarUint), native::FormatError);
    EXPECT_THROW(readBack(CoreIdType::instance(), {0x01}), native::RangeError);
}

TEST(AnyCoreFieldTypeTest, WrongValueKindIsAClearError) {
    try {
        CoreBoolType::instance().serializeValue(CoreValue(std::string("yes")));
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The bool field type cannot encode the value yes");
    }
}

// What a read of a callback key answers stays off the wire and out of files:
// the callback kind too encodes only its integer.
TEST(AnyCoreFieldTypeTest, NoCodecEncodesACallable) {
    auto node = std::make_shared<test::TestNode>();
    const CoreValue callable = CoreCallable(*node, 869, [](Core&, const CallbackData&) {});
    const AnyCoreFieldType* codecs[] = {
        &CoreBoolType::instance(),   &CoreBytesType::instance(),
        &CoreCallbackType::instance(), &CoreColorType::instance(),
        &CoreDoubleType::instance(), &CoreFractionalIndexType::instance(),
        &CoreIdType::instance(),     &CoreIntType::instance(),
        &CoreListIdType::instance(), &CoreListUintType::instance(),
        &CoreStringType::instance(), &CoreUintType::instance(),
    };
    for (const auto* codec : codecs) {
        native::BinaryWriter writer(1);
        PropertyToField written;
        EXPECT_THROW(codec->serializeValue(callable), std::invalid_argument) << codec->name();
        EXPECT_THROW(codec->runtimeSerializeValue(writer, callable), std::invalid_argument)
            << codec->name();
        EXPECT_EQ(writer.writeIndex(), 0) << codec->name();
    }
    try {
        CoreCallbackType::instance().serializeValue(callable);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "The callback field type cannot encode the value callable(869)");
    }
}

TEST(AnyCoreFieldTypeTest, WriteRuntimePropertyRecordsTheKey) {
    native::BinaryWriter writer(1);
    PropertyToField written;
    CoreStringType::instance().writeRuntimeProperty(4, writer, "A", written);
    CoreUintType::instance().writeRuntimePropertyValue(200, writer, int64_t{3}, written);
    EXPECT_EQ(writer.toBytes(), (Bytes{0x04, 0x01, 0x41, 0xC8, 0x01, 0x03}));
    EXPECT_EQ(written.at(4), &CoreStringType::instance());
    EXPECT_EQ(written.at(200), &CoreUintType::instance());
}

}  // namespace
}  // namespace kavo::core
