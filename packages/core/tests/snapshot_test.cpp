#include "core/snapshot/coop_file.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/change_set/change_set.hpp"
#include "core/store/core_context.hpp"
#include "decode_error_support.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "utilities/tests/byte_literals.hpp"

namespace kavo::core {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes v7(const CoopFile& file) {
    return file.toBytes();
}

Bytes v6(const CoopFile& file) {
    native::BinaryWriter writer;
    file.serializeAsV6(writer);
    return writer.toBytes();
}

// A stored object that writes its name (key 4) and x (key 13) into snapshots.
class BackupNode : public Core, public BackupWritable {
public:
    TypeKey coreType() const override { return 2; }
    void writeBackupProperties(CoopFileObject& object) const override {
        object.addProperty(ObjectProperty(13, {0, 0, 0, 0x3F}));
        object.addProperty(ObjectProperty(4, {'n'}));
    }
};

TEST(SnapshotTest, EmptySnapshotGoldenBytes) {
    CoopFile file;
    EXPECT_EQ(v7(file), bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x00}));
    EXPECT_EQ(v6(file), bytes({0x06, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x00}));
}

struct OldHeader {
    const char* name;
    Bytes stream;
};

class SnapshotOldVersionTest : public ::testing::TestWithParam<OldHeader> {};

TEST_P(SnapshotOldVersionTest, ReadsHeaderWithoutExtension) {
    auto file = CoopFile::fromBytes(GetParam().stream);
    EXPECT_EQ(file.fileId, 42);
    EXPECT_EQ(file.serverChangeId, 32);
    EXPECT_EQ(file.extension, "ART");
    EXPECT_TRUE(file.objects.empty());
    EXPECT_TRUE(CoopFile::isCoopFile(GetParam().stream));
}

INSTANTIATE_TEST_SUITE_P(Versions, SnapshotOldVersionTest,
                         ::testing::Values(OldHeader{"v5", bytes({0x05, 0x01, 0x2A, 0x20, 0x00})},
                                           OldHeader{"v4",
                                                     bytes({0x04, 0x01, 0x09, 0x2A, 0x20, 0x00})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotTest, WrongVersionNamesBothVersions) {
    try {
        CoopFile::fromBytes(bytes({0x08, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x00}));
        FAIL();
    } catch (const CoopFileFormatError& error) {
        EXPECT_STREQ(error.what(), "Incorrect file version: expecting 7, but received 8");
    }
    EXPECT_FALSE(CoopFile::isCoopFile(bytes({0x08, 0x01})));
}

TEST(SnapshotTest, RoundTripsObjectsAndProperties) {
    CoopFile file;
    file.fileId = 1234;
    file.serverChangeId = 500;
    CoopFileObject object(2, Id(7, 3));
    object.addProperty(ObjectProperty(13, {0, 0, 0, 0x3F}));
    object.addProperty(ObjectProperty(4, {'a', 'b'}));
    file.addObject(object);
    file.addObject(CoopFileObject(3, Id(7, 1)));

    for (const Bytes& encoded : {v7(file), v6(file)}) {
        auto read = CoopFile::fromBytes(encoded);
        EXPECT_EQ(read.fileId, 1234);
        EXPECT_EQ(read.serverChangeId, 500);
        ASSERT_EQ(read.objects.size(), 2u);
        const auto* readObject = read.objects.find(Id(7, 3));
        ASSERT_NE(readObject, nullptr);
        EXPECT_EQ(readObject->key, 2);
        ASSERT_NE(readObject->properties.find(4), nullptr);
        EXPECT_EQ(readObject->properties.find(4)->data, bytes({'a', 'b'}));
    }
    EXPECT_EQ(CoopFile::peekServerChangeId(v7(file)), 500);
}

// Version 7 sorts objects by id and properties by key, so the bytes do not
// depend on the order a document was walked in.
TEST(SnapshotTest, VersionSevenIsIndependentOfInsertionOrder) {
    CoopFile a;
    CoopFile b;
    CoopFileObject first(2, Id(1, 5));
    first.addProperty(ObjectProperty(13, {1}));
    first.addProperty(ObjectProperty(4, {2}));
    CoopFileObject second(2, Id(0, 9));
    a.addObject(first);
    a.addObject(second);
    CoopFileObject firstReordered(2, Id(1, 5));
    firstReordered.addProperty(ObjectProperty(4, {2}));
    firstReordered.addProperty(ObjectProperty(13, {1}));
    b.addObject(second);
    b.addObject(firstReordered);
    EXPECT_EQ(v7(a), v7(b));
    EXPECT_NE(v6(a), v6(b));
}

TEST(SnapshotTest, FromCoreUsesEachObjectsBackupProperties) {
    CoreContext store;
    auto node = std::make_shared<BackupNode>();
    node->setId(Id(3, 4));
    store.withoutRecording([&] { store.addObject(node); });
    auto file = CoopFile::fromCore(store, 99);
    EXPECT_EQ(file.fileId, 99);
    EXPECT_EQ(file.serverChangeId, 32);
    ASSERT_EQ(file.objects.size(), 1u);
    const auto& object = *file.objects.find(Id(3, 4));
    EXPECT_EQ(object.key, 2);
    EXPECT_EQ(object.properties.size(), 2u);
}

TEST(SnapshotTest, ChangeSetAddsEverythingFirst) {
    CoopFile file;
    CoopFileObject a(2, Id(7, 1));
    a.addProperty(ObjectProperty(4, {'x'}));
    file.addObject(a);
    file.addObject(CoopFileObject(300, Id(7, 2)));

    auto changeSet = file.toChangeSet();
    EXPECT_EQ(changeSet->id(), 32);
    ASSERT_EQ(changeSet->objects().size(), 4u);
    EXPECT_EQ(changeSet->objects()[0].changes[0].key, 1);
    EXPECT_EQ(changeSet->objects()[0].changes[0].value, bytes({0x02}));
    EXPECT_EQ(changeSet->objects()[1].changes[0].value, bytes({0xAC, 0x02}));
    EXPECT_EQ(changeSet->objects()[2].objectId, Id(7, 1));
    EXPECT_EQ(changeSet->objects()[2].changes[0].key, 4);
    EXPECT_TRUE(changeSet->objects()[3].changes.empty());
}

TEST(SnapshotTest, ChangeSetNumberIsAtLeastThirtyTwo) {
    CoopFile file;
    file.serverChangeId = 10;
    EXPECT_EQ(file.toChangeSet()->id(), 32);
    file.serverChangeId = 500;
    EXPECT_EQ(file.toChangeSet()->id(), 500);
}

TEST(SnapshotTest, RepeatedPropertyKeepsTheLastValue) {
    // One object Id(1, 2) of type 2 with key 4 twice.
    auto file = CoopFile::fromBytes(bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01, 0x02,
                                           0x01, 0x02, 0x02, 0x04, 0x01, 0x61, 0x04, 0x01, 0x62}));
    const auto& object = *file.objects.find(Id(1, 2));
    ASSERT_EQ(object.properties.size(), 1u);
    EXPECT_EQ(object.properties.find(4)->data, bytes({0x62}));
}

struct CorruptFile {
    const char* name;
    Bytes stream;
};

class SnapshotCorruptTest : public ::testing::TestWithParam<CorruptFile> {};

TEST_P(SnapshotCorruptTest, IsRejectedWithATypedError) {
    EXPECT_TRUE(test::failsWithDecodeError([&] { CoopFile::fromBytes(GetParam().stream); }));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SnapshotCorruptTest,
    ::testing::Values(
        CorruptFile{"empty", {}},
        CorruptFile{"versionThree", bytes({0x03, 0x01, 0x01, 0x20, 0x00})},
        CorruptFile{"cutHeader", bytes({0x07, 0x01, 0x01})},
        CorruptFile{"cutExtension", bytes({0x07, 0x01, 0x01, 0x20, 0x41})},
        CorruptFile{"hugeObjectCount",
                    bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0xFF, 0xFF, 0xFF, 0x7F})},
        CorruptFile{"hugePropertyCount", bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01,
                                                0x02, 0x01, 0x02, 0xFF, 0xFF, 0x7F})},
        CorruptFile{"valuePastEnd", bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01, 0x02,
                                           0x01, 0x02, 0x01, 0x04, 0x7F, 0x61})},
        CorruptFile{"missingObject", bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01})},
        // Keys past the model's int range would alias smaller keys.
        CorruptFile{"typeKeyOutOfRange", bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01,
                                                0x80, 0x80, 0x80, 0x80, 0x10, 0x01, 0x02, 0x00})},
        CorruptFile{"propertyKeyOutOfRange",
                    bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54, 0x01, 0x02, 0x01, 0x02, 0x01,
                           0x84, 0x80, 0x80, 0x80, 0x10, 0x00})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotTest, ExtensionKeepsItsCharacterCodes) {
    auto file = CoopFile::fromBytes(bytes({0x07, 0x01, 0x01, 0x20, 0xE0, 0x52, 0x54, 0x00}));
    EXPECT_EQ(file.extension, "\u00e0RT");
    EXPECT_EQ(v7(file), bytes({0x07, 0x01, 0x01, 0x20, 0xE0, 0x52, 0x54, 0x00}));
    file.extension = "ARTS";
    EXPECT_THROW(v7(file), std::invalid_argument);
}

TEST(SnapshotTest, RecognisesOnlyArtSnapshotsFromTheHeader) {
    EXPECT_TRUE(CoopFile::isCoopFile(bytes({0x07, 0x01, 0x01, 0x20, 0x41, 0x52, 0x54})));
    EXPECT_FALSE(CoopFile::isCoopFile(bytes({0x07, 0x01, 0x01, 0x20, 0x58, 0x59, 0x5A})));
    EXPECT_FALSE(CoopFile::isCoopFile(bytes({'K', 'A', 'V', 'O'})));
    EXPECT_FALSE(CoopFile::peekServerChangeId(bytes({0x07, 0x01})));
}

}  // namespace
}  // namespace kavo::core
