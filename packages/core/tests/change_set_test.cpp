#include "core/change_set/change_set.hpp"

#include <gtest/gtest.h>

#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {
namespace {

Bytes bytesOf(const ChangeSet& changeSet) {
    native::BinaryWriter writer(
        std::max<int64_t>(1, 8 * static_cast<int64_t>(changeSet.numProperties())));
    changeSet.serialize(writer);
    return writer.toBytes();
}

std::shared_ptr<ChangeSet> read(const Bytes& bytes, std::optional<int64_t> id = std::nullopt) {
    native::BinaryReader reader(bytes);
    auto changeSet = ChangeSet::deserialize(reader, id);
    EXPECT_TRUE(reader.isEOF());
    return changeSet;
}

// The writer is sized from serializedSize before writing: a wrong size would
// show as a second growth or a size that differs from the bytes written.
TEST(ChangeSetTest, SerializedSizeIsTheByteCountAndTheOnlyGrowth) {
    std::vector<ObjectChanges> objects;
    objects.push_back({Id(7, 3), {{1, Bytes{0x01}}, {4, Bytes(300, 0x41)}, {5, Bytes{}}}});
    objects.push_back({Id(int64_t{1} << 40, 0), {{1 << 20, Bytes{9, 9}}}});
    const ChangeSet changeSet(1 << 14, std::move(objects));
    native::BinaryWriter writer(1);
    writer.writeUint8(0xEE);
    changeSet.serialize(writer);
    EXPECT_EQ(writer.writeIndex() - 1, changeSet.serializedSize());
    // Growth rule: from 1, doubled until the whole change set fits.
    int64_t expected = 2;
    while (expected < writer.writeIndex()) expected *= 2;
    EXPECT_EQ(writer.maxSize(), expected);
    EXPECT_EQ(ChangeSet(32, {}).serializedSize(), 2);
}

// Values up to 16 bytes live inline and longer ones on the heap; each copy
// path has its own branches by length.
TEST(ChangeValueTest, EveryLengthCopiesMovesAndReadsBackItsBytes) {
    for (size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 300}) {
        Bytes bytes(length);
        for (size_t i = 0; i < length; i++) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        const ChangeValue value(bytes);
        ASSERT_EQ(value, bytes) << length;
        EXPECT_EQ(value.size(), length);
        EXPECT_EQ(value.empty(), length == 0);
        EXPECT_EQ(static_cast<Bytes>(value), bytes);

        ChangeValue copy(value);
        EXPECT_EQ(copy, value) << length;
        ChangeValue moved(std::move(copy));
        EXPECT_EQ(moved, bytes) << length;
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)

        // Assignments between every pair of kinds (inline over heap and back).
        ChangeValue target(Bytes(length < 16 ? 40 : 2, 0xEE));
        target = value;
        EXPECT_EQ(target, bytes) << length;
        target = ChangeValue(Bytes{9});
        EXPECT_EQ(target, (Bytes{9}));
        target = std::move(moved);
        EXPECT_EQ(target, bytes) << length;
        const ChangeValue& self = target;
        target = self;
        EXPECT_EQ(target, bytes) << length;

        const ChangeSet changeSet(40, {{Id(1, 2), {Change{5, value}}}});
        EXPECT_EQ(read(bytesOf(changeSet))->objects()[0].changes[0].value, bytes) << length;
    }
}

TEST(ChangeSetTest, EmptyChangeSetIsTwoBytes) {
    ChangeSet empty(32, {});
    EXPECT_EQ(bytesOf(empty), (Bytes{0x20, 0x00}));
    EXPECT_EQ(read({0x20, 0x00})->id(), 32);
}

TEST(ChangeSetTest, GoldenBytesOfAnAdditionWithAString) {
    ChangeSet changeSet(40, {ObjectChanges{Id(7, 3), {Change{1, {0x01}}, Change{4, {0x41}}}}});
    const Bytes golden{0x28, 0x01, 0x07, 0x03, 0x02, 0x01, 0x01, 0x01, 0x04, 0x01, 0x41};
    EXPECT_EQ(bytesOf(changeSet), golden);
    EXPECT_EQ(changeSet.numProperties(), 2u);

    auto back = read(golden);
    EXPECT_EQ(back->id(), 40);
    ASSERT_EQ(back->objects().size(), 1u);
    EXPECT_EQ(back->objects()[0].objectId, Id(7, 3));
    ASSERT_EQ(back->objects()[0].changes.size(), 2u);
    EXPECT_EQ(back->objects()[0].changes[1].key, 4);
    EXPECT_EQ(back->objects()[0].changes[1].value, Bytes{0x41});
    EXPECT_EQ(back->toString(),
              "ChangeSet(40, objects: [ObjectChanges(7-3, changes: [Change(1, len: 1), Change(4, "
              "len: 1)])])");
}

TEST(ChangeSetTest, GivenNumberIsNotReadFromTheStream) {
    auto changeSet = read({0x01, 0x07, 0x03, 0x01, 0x05, 0x00}, 99);
    EXPECT_EQ(changeSet->id(), 99);
    ASSERT_EQ(changeSet->objects()[0].changes.size(), 1u);
    EXPECT_TRUE(changeSet->objects()[0].changes[0].value.empty());
}

TEST(ChangeSetTest, StreamOfChangeSetsIsTheirConcatenation) {
    Bytes stream = bytesOf(ChangeSet(32, {}));
    Bytes second = bytesOf(ChangeSet(33, {ObjectChanges{Id(1, 1), {Change{2, {0x02}}}}}));
    stream.insert(stream.end(), second.begin(), second.end());
    native::BinaryReader reader(stream);
    EXPECT_EQ(ChangeSet::deserialize(reader)->id(), 32);
    EXPECT_EQ(ChangeSet::deserialize(reader)->id(), 33);
    EXPECT_TRUE(reader.isEOF());
}

TEST(ChangeSetTest, HostileCountsAndLengthsFailBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases{
        {"object count", {0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"change count", {0x20, 0x01, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"value length", {0x20, 0x01, 0x01, 0x01, 0x01, 0x04, 0xFF, 0xFF, 0x03, 0x41}},
        {"truncated id", {0x20, 0x01, 0x01}},
        {"truncated value", {0x20, 0x01, 0x01, 0x01, 0x01, 0x04, 0x02, 0x41}},
    };
    for (const auto& c : cases) {
        native::BinaryReader reader(c.bytes);
        EXPECT_THROW(ChangeSet::deserialize(reader), native::RangeError) << c.name;
    }
    Bytes tooLong{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    native::BinaryReader reader(tooLong);
    EXPECT_THROW(ChangeSet::deserialize(reader), native::FormatError);
}

}  // namespace
}  // namespace kavo::core
