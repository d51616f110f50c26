#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/runtime/runtime_id_converter.hpp"
#include "core/runtime/runtime_remap.hpp"
#include "core/store/no_op_context.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "test_objects.hpp"

namespace kavo::core {
namespace {

using test::TestDefinitions;
using test::TestNode;

class NoHooks : public RuntimeObjectHooks {
public:
    void onWriteStart(native::BinaryWriter&, PropertyToField&, RuntimeIdConverter&,
                      const Core&) override {}
    void onWriteEnd(native::BinaryWriter&, PropertyToField&, RuntimeIdConverter&,
                    const Core&) override {}
};

// Writes a marker byte before and after each object.
class MarkerHooks : public RuntimeObjectHooks {
public:
    void onWriteStart(native::BinaryWriter& writer, PropertyToField&, RuntimeIdConverter&,
                      const Core&) override {
        writer.writeUint8(0xAA);
    }
    void onWriteEnd(native::BinaryWriter& writer, PropertyToField&, RuntimeIdConverter&,
                    const Core&) override {
        writer.writeUint8(0xBB);
    }
};

class MapConverter : public RuntimeIdConverter {
public:
    int64_t from(const Id& id, PropertyKey) override {
        auto it = indices.find(id);
        return it == indices.end() ? -1 : it->second;
    }
    int64_t fromString(const std::string&) override { return -1; }
    int64_t fromLibraryString(const std::string&) override { return -1; }
    void add(const Id& from, int64_t to, PropertyKey = 0) override { indices[from] = to; }
    std::unordered_map<Id, int64_t> indices;
};

// Collects id properties for later resolution, as the importer does.
class IdRemap : public RuntimeRemap {
public:
    explicit IdRemap(bool accept) : accept_(accept) {}
    const AnyCoreFieldType* fieldType() const override { return &CoreIdType::instance(); }
    bool add(Core& object, PropertyKey key, native::BinaryReader& reader) override {
        if (!accept_) return false;
        taken.push_back({&object, key, static_cast<int64_t>(reader.readVarUint())});
        return true;
    }
    struct Taken {
        Core* object;
        PropertyKey key;
        int64_t index;
    };
    std::vector<Taken> taken;

private:
    bool accept_;
};

class RuntimeObjectTest : public ::testing::Test {
protected:
    Bytes write(const TestNode& node, RuntimeIdConverter& converter, RuntimeObjectHooks& hooks) {
        native::BinaryWriter writer(1);
        node.writeRuntime(writer, written, converter, hooks);
        return writer.toBytes();
    }
    std::shared_ptr<TestNode> read(const Bytes& bytes, std::span<RuntimeRemap* const> remaps = {}) {
        native::BinaryReader reader(bytes);
        auto object = CoreContext::readRuntimeObject<TestNode>(context, reader, declared, remaps);
        EXPECT_TRUE(reader.isEOF());
        return object;
    }

    NoOpContext context{std::make_shared<TestDefinitions>()};
    PropertyToField written;
    PropertyToField declared;
    NoHooks noHooks;
};

TEST_F(RuntimeObjectTest, ObjectWithoutPropertiesIsItsTypeKeyAndAZero) {
    TestNode node;
    EXPECT_EQ(write(node, RuntimeIdConverter::none(), noHooks), (Bytes{0x02, 0x00}));
    MarkerHooks markers;
    EXPECT_EQ(write(node, RuntimeIdConverter::none(), markers), (Bytes{0xAA, 0x02, 0x00, 0xBB}));
}

TEST_F(RuntimeObjectTest, WritesAndReadsBackProperties) {
    TestNode node;
    node.name = "A";
    node.count = -1;
    node.x = 0.5;
    Bytes bytes = write(node, RuntimeIdConverter::none(), noHooks);
    EXPECT_EQ(bytes,
              (Bytes{0x02, 0x04, 0x01, 0x41, 0x06, 0x01, 0x0D, 0x00, 0x00, 0x00, 0x3F, 0x00}));
    EXPECT_EQ(written.at(TestNode::nameKey), &CoreStringType::instance());

    auto back = read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "A");
    EXPECT_EQ(back->count, -1);
    EXPECT_EQ(back->x, 0.5);
    EXPECT_TRUE(back->id().isZero());
    EXPECT_TRUE(context.objects().empty());  // the caller adds it
}

TEST_F(RuntimeObjectTest, IdsGoThroughTheConverterAndUnmappedOnesAreSkipped) {
    TestNode node;
    node.parentId = Id(4, 4);
    MapConverter converter;
    EXPECT_EQ(write(node, converter, noHooks), (Bytes{0x02, 0x00}));
    converter.add(Id(4, 4), 7);
    EXPECT_EQ(write(node, converter, noHooks), (Bytes{0x02, 0x05, 0x07, 0x00}));
    EXPECT_THROW(write(node, RuntimeIdConverter::none(), noHooks), UnsupportedOperationError);
}

TEST_F(RuntimeObjectTest, NoConversionRefusesLookups) {
    auto& none = RuntimeIdConverter::none();
    none.add(Id(1, 1), 3);
    try {
        none.fromString("x");
        FAIL();
    } catch (const UnsupportedOperationError& error) {
        EXPECT_STREQ(error.what(), "Should never call _NoConversion.fromString");
    }
    EXPECT_THROW(none.fromLibraryString("x"), UnsupportedOperationError);
}

TEST_F(RuntimeObjectTest, RemapsTakeTheirFieldTypeFirst) {
    Bytes bytes{0x02, 0x05, 0x07, 0x06, 0x02, 0x00};
    IdRemap declining(false);
    IdRemap accepting(true);
    std::vector<RuntimeRemap*> remaps{&declining, &accepting};
    auto node = read(bytes, remaps);
    ASSERT_EQ(accepting.taken.size(), 1u);
    EXPECT_EQ(accepting.taken[0].index, 7);
    EXPECT_EQ(accepting.taken[0].key, TestNode::parentIdKey);
    EXPECT_EQ(node->count, 1);

    // A remap that declines lets the value be stored (the id reader gives the zero id).
    std::vector<RuntimeRemap*> onlyDeclining{&declining};
    node = read(bytes, onlyDeclining);
    EXPECT_TRUE(node->parentId.isZero());
}

TEST_F(RuntimeObjectTest, UnknownTypeSkipsItsPropertiesAndLeavesTheReaderAtTheNextObject) {
    declared[900] = &CoreStringType::instance();
    Bytes bytes{0x63, 0x04, 0x01, 0x41, 0x84, 0x07, 0x02, 0x42, 0x43, 0x00, 0x02, 0x00};
    native::BinaryReader reader(bytes);
    EXPECT_EQ(CoreContext::readRuntimeObject(context, reader, declared), nullptr);
    EXPECT_EQ(reader.readIndex(), 10u);
    EXPECT_NE(CoreContext::readRuntimeObject(context, reader, declared), nullptr);
}

TEST_F(RuntimeObjectTest, KeyDeclaredOnlyByTheFileIsSkippedByItsFieldType) {
    declared[900] = &CoreUintType::instance();
    auto node = read({0x02, 0x84, 0x07, 0xAC, 0x02, 0x06, 0x04, 0x00});
    EXPECT_EQ(node->count, 2);
}

TEST_F(RuntimeObjectTest, KeyUnknownToBothStopsWithAClearError) {
    Bytes bytes{0x02, 0x84, 0x07, 0x01, 0x00};
    native::BinaryReader reader(bytes);
    try {
        CoreContext::readRuntimeObject(context, reader, declared);
        FAIL();
    } catch (const UnsupportedOperationError& error) {
        EXPECT_STREQ(
            error.what(),
            "Unsupported property key 900. A new runtime is likely necessary to play this file.");
    }
}

TEST_F(RuntimeObjectTest, TruncatedAndOversizedInputAreTypedErrors) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    for (const auto& c : std::vector<Case>{{"no terminator", {0x02, 0x06, 0x02}},
                                           {"truncated string", {0x02, 0x04, 0x09, 0x41}},
                                           {"huge key", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
                                           {"empty", {}}}) {
        native::BinaryReader reader(c.bytes);
        EXPECT_ANY_THROW(CoreContext::readRuntimeObject(context, reader, declared)) << c.name;
    }
}

TEST_F(RuntimeObjectTest, ObjectOfAnotherTypeIsATypeError) {
    Bytes bytes{0x02, 0x00};
    native::BinaryReader reader(bytes);
    EXPECT_THROW(CoreContext::readRuntimeObject<test::TestShape>(context, reader, declared),
                 native::FormatError);
}

}  // namespace
}  // namespace kavo::core
