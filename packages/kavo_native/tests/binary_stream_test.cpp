#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::native {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const BinaryWriter& writer) {
    return writer.toBytes();
}

TEST(BinaryWriterTest, VarUintEncodings) {
    struct Case {
        uint64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {(uint64_t{1} << 56) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        BinaryWriter writer;
        writer.writeVarUint(c.value);
        EXPECT_EQ(bytesOf(writer), c.bytes) << c.value;
        BinaryReader reader(writer.uint8Buffer());
        EXPECT_EQ(reader.readVarUint(), c.value);
        EXPECT_TRUE(reader.isEOF());
    }
}

TEST(BinaryWriterTest, VarUintOfTwoToTheFiftySixIsRejectedWithoutWriting) {
    BinaryWriter writer;
    writer.writeUint8(9);
    EXPECT_THROW(writer.writeVarUint(uint64_t{1} << 56), RangeError);
    EXPECT_EQ(writer.writeIndex(), 1);
}

TEST(BinaryWriterTest, GrowthDoublesFromTheAlignment) {
    BinaryWriter writer;
    for (int i = 0; i < 1024; i++) writer.writeUint8(1);
    EXPECT_EQ(writer.maxSize(), 1024);
    writer.writeUint8(1);
    EXPECT_EQ(writer.maxSize(), 2048);

    for (int64_t alignment : {0, -5}) {
        BinaryWriter tiny(alignment);
        EXPECT_EQ(tiny.maxSize(), 1);
        std::vector<int64_t> sizes;
        for (int i = 0; i < 5; i++) {
            tiny.writeUint8(static_cast<uint64_t>(i));
            sizes.push_back(tiny.maxSize());
        }
        EXPECT_EQ(sizes, (std::vector<int64_t>{1, 2, 4, 4, 8}));
        EXPECT_EQ(bytesOf(tiny), (Bytes{0, 1, 2, 3, 4}));
    }

    BinaryWriter eight(8);
    eight.write(Bytes(100, 7));
    EXPECT_EQ(eight.maxSize(), 128);
}

TEST(BinaryWriterTest, RewindOverwritesAndKeepsCapacity) {
    BinaryWriter writer(4);
    writer.writeUint32(0x01020304);
    writer.writeUint8(5);
    int64_t capacity = writer.maxSize();
    writer.setWriteIndex(0);
    writer.writeUint8(0xAA);
    EXPECT_EQ(writer.maxSize(), capacity);
    EXPECT_EQ(bytesOf(writer), (Bytes{0xAA}));
    EXPECT_THROW(writer.setWriteIndex(2), RangeError);
}

// The reference form: one group at a time, as the format defines it.
Bytes leb128(uint64_t v) {
    Bytes out;
    do {
        const auto group = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
        out.push_back(v ? group | 0x80 : group);
    } while (v);
    return out;
}

// A varuint is written one way with 8 bytes of room and another near the end
// of the buffer: every length at every distance from the end gives the same
// bytes and the growth a write of exactly those bytes would.
TEST(BinaryWriterTest, VarUintsNearTheEndOfTheBufferWriteTheSameBytesAndGrowth) {
    for (int length = 1; length <= 8; length++) {
        const uint64_t value = length == 1 ? 0x55 : (uint64_t{1} << (7 * (length - 1))) + 0x2A5;
        for (int64_t before = 0; before <= 16; before++) {
            BinaryWriter writer(16);
            for (int64_t i = 0; i < before; i++) writer.writeUint8(0xEE);
            writer.writeVarUint(value);
            writer.writeUint8(0x11);
            Bytes expected(static_cast<size_t>(before), 0xEE);
            const Bytes encoded = leb128(value);
            expected.insert(expected.end(), encoded.begin(), encoded.end());
            expected.push_back(0x11);
            ASSERT_EQ(bytesOf(writer), expected) << "length " << length << " after " << before;
            const int64_t needed = static_cast<int64_t>(expected.size());
            EXPECT_EQ(writer.maxSize(), needed <= 16 ? 16 : 32) << length << " " << before;
        }
    }
}

TEST(BinaryWriterTest, FixedWidthValuesAcrossAGrowth) {
    for (Endian endian : {Endian::little, Endian::big}) {
        BinaryWriter writer(3, endian);
        writer.writeUint8(1);
        writer.writeInt16(0x0203);
        writer.writeUint32(0x04050607);
        writer.writeFloat64(1.0);
        // 3 bytes, then 12 for the 7th byte, then 24 for the 15th.
        EXPECT_EQ(writer.maxSize(), 24);
        BinaryReader reader(writer.uint8Buffer(), endian);
        EXPECT_EQ(reader.readUint8(), 1);
        EXPECT_EQ(reader.readInt16(), 0x0203);
        EXPECT_EQ(reader.readUint32(), 0x04050607u);
        EXPECT_EQ(reader.readFloat64(), 1.0);
        EXPECT_TRUE(reader.isEOF());
    }
}

TEST(BinaryWriterTest, ReserveMoreGrowsOnceAndKeepsTheBytes) {
    BinaryWriter writer(8);
    writer.writeUint32(0x01020304);
    writer.reserveMore(100);
    EXPECT_EQ(writer.maxSize(), 128);
    EXPECT_EQ(bytesOf(writer), (Bytes{4, 3, 2, 1}));
    for (int i = 0; i < 124; i++) writer.writeUint8(0);
    EXPECT_EQ(writer.maxSize(), 128);
    writer.reserveMore(0);
    writer.reserveMore(-3);
    EXPECT_EQ(writer.maxSize(), 128);
}

TEST(BinaryWriterTest, MovedFromWriterIsEmptyAndUsable) {
    BinaryWriter writer(4);
    writer.writeUint32(7);
    BinaryWriter taken(std::move(writer));
    EXPECT_EQ(bytesOf(taken), (Bytes{7, 0, 0, 0}));
    // NOLINTBEGIN(bugprone-use-after-move): the moved-from state is the point.
    EXPECT_EQ(writer.writeIndex(), 0);
    EXPECT_EQ(writer.maxSize(), 0);
    writer.writeVarUint(300);
    EXPECT_EQ(bytesOf(writer), (Bytes{0xAC, 0x02}));
    taken = std::move(writer);
    EXPECT_EQ(bytesOf(taken), (Bytes{0xAC, 0x02}));
    EXPECT_EQ(writer.writeIndex(), 0);
    // NOLINTEND(bugprone-use-after-move)
}

TEST(BinaryWriterTest, WriteWithTooFewElementsFails) {
    BinaryWriter writer;
    EXPECT_THROW(writer.write(Bytes{1, 2}, 3), StateError);
    EXPECT_EQ(writer.writeIndex(), 0);
    writer.write(Bytes{1, 2, 3}, 2);
    EXPECT_EQ(bytesOf(writer), (Bytes{1, 2}));
}

TEST(BinaryStreamTest, SmallIntegersWrapAndSignExtend) {
    BinaryWriter writer;
    writer.writeUint8(256);
    writer.writeInt8(-1);
    EXPECT_EQ(bytesOf(writer), (Bytes{0x00, 0xFF}));
    BinaryReader reader(writer.uint8Buffer());
    reader.setReadIndex(1);
    EXPECT_EQ(reader.readUint8(), 255);
    reader.setReadIndex(1);
    EXPECT_EQ(reader.readInt8(), -1);
}

TEST(BinaryStreamTest, ByteOrder) {
    BinaryWriter little;
    little.writeUint32(0x01020304);
    EXPECT_EQ(bytesOf(little), (Bytes{4, 3, 2, 1}));
    BinaryWriter big(1024, Endian::big);
    big.writeUint32(0x01020304);
    big.writeInt16(-2);
    EXPECT_EQ(bytesOf(big), (Bytes{1, 2, 3, 4, 0xFF, 0xFE}));
    BinaryReader bigReader(big.uint8Buffer(), Endian::big);
    EXPECT_EQ(bigReader.readUint32(), 0x01020304u);
    EXPECT_EQ(bigReader.readInt16(), -2);

    Bytes ones{0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(BinaryReader(ones).readUint32(), 4294967295u);
    EXPECT_EQ(BinaryReader(ones).readInt32(), -1);
    EXPECT_EQ(BinaryReader(ones).readUint16(), 65535);
    EXPECT_EQ(BinaryReader(ones).readInt16(), -1);
}

TEST(BinaryStreamTest, FloatsRoundTrip) {
    for (Endian endian : {Endian::little, Endian::big}) {
        BinaryWriter writer(1024, endian);
        writer.writeFloat32(0.1);
        writer.writeFloat64(0.1);
        writer.writeFloat32(-INFINITY);
        BinaryReader reader(writer.uint8Buffer(), endian);
        EXPECT_EQ(reader.readFloat32(), 0.10000000149011612);
        EXPECT_EQ(reader.readFloat64(), 0.1);
        EXPECT_EQ(reader.readFloat32(), -INFINITY);
    }
}

TEST(BinaryStreamTest, Strings) {
    BinaryWriter writer;
    writer.writeString("");
    EXPECT_EQ(bytesOf(writer), (Bytes{0x00}));
    writer.writeString("h\xC3\xA9llo");
    writer.writeString("raw", false);

    BinaryReader reader(writer.uint8Buffer());
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.readIndex(), 1u);
    EXPECT_EQ(reader.readString(), "h\xC3\xA9llo");
    EXPECT_EQ(reader.read(3), (Bytes{'r', 'a', 'w'}));

    Bytes abc{'a', 'b', 'c'};
    EXPECT_EQ(BinaryReader(abc).readString(false), "abc");
}

TEST(BinaryReaderTest, MalformedUtf8IsAFormatError) {
    const Bytes cases[] = {
        {2, 0xC3, 0x28},        // bad continuation
        {2, 0xC0, 0xAF},        // overlong
        {3, 0xED, 0xA0, 0x80},  // surrogate
        {1, 0xFF},              // invalid lead byte
        {2, 0xE2, 0x82},        // truncated sequence
    };
    for (const auto& bytes : cases) {
        BinaryReader reader(bytes);
        EXPECT_THROW(reader.readString(), FormatError);
        EXPECT_EQ(reader.readIndex(), bytes.size()) << "moves past the string's bytes";
    }
}

TEST(BinaryReaderTest, VarUintAtTheEnd) {
    BinaryReader empty(std::span<const uint8_t>{});
    EXPECT_TRUE(empty.isEOF());
    try {
        empty.readVarUint();
        FAIL();
    } catch (const RangeError& e) {
        EXPECT_STREQ(e.what(),
                     "Unexpected end of buffer while reading VarUint (readIndex: 0, length: 0)");
    }
    Bytes unfinished{0x80, 0x80};
    BinaryReader reader(unfinished);
    try {
        reader.readVarUint();
        FAIL();
    } catch (const RangeError& e) {
        EXPECT_STREQ(e.what(),
                     "Unexpected end of buffer while reading VarUint (readIndex: 2, length: 2)");
    }
    EXPECT_EQ(reader.readIndex(), 2u);
}

TEST(BinaryReaderTest, OverlongVarUintIsAFormatError) {
    Bytes tenContinuations(10, 0x80);
    tenContinuations.push_back(0x01);
    BinaryReader reader(tenContinuations);
    EXPECT_THROW(reader.readVarUint(), FormatError);

    // Ten bytes is still accepted (the longest 64-bit value).
    Bytes maxValue{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    EXPECT_EQ(BinaryReader(maxValue).readVarUint(), UINT64_MAX);
}

TEST(BinaryReaderTest, ReadsPastTheEndThrowAndKeepTheIndex) {
    Bytes three{1, 2, 3};
    BinaryReader reader(three);
    reader.setReadIndex(1);
    EXPECT_THROW(reader.readUint32(), RangeError);
    EXPECT_THROW(reader.readFloat64(), RangeError);
    EXPECT_EQ(reader.readIndex(), 1u);
    EXPECT_THROW(reader.read(3), RangeError);
    EXPECT_THROW(reader.readView(UINT64_MAX), RangeError);

    // A length prefix far beyond the data fails before allocating.
    Bytes hugeString{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'};
    BinaryReader strings(hugeString);
    EXPECT_THROW(strings.readString(), RangeError);

    reader.setReadIndex(10);
    EXPECT_TRUE(reader.isEOF());
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_THROW(reader.readUint8(), RangeError);
}

TEST(BinaryReaderTest, ViewsShareStorageAndCopiesDoNot) {
    Bytes data{1, 2, 3, 4};
    BinaryReader reader(data);
    auto view = reader.readView(2);
    auto copy = reader.read(2);
    data[0] = 9;
    data[2] = 9;
    EXPECT_EQ(view[0], 9);
    EXPECT_EQ(copy[0], 3);
}

}  // namespace
}  // namespace kavo::native
