#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/core_field_type.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/snapshot/coop_file.hpp"
#include "document_test_support.hpp"
#include "kavo_core/document/coop_importer.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/data_bind/data_bind_context.hpp"
#include "kavo_core/data_bind/converters/data_converter_numbers.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {
namespace {

using core::Id;

// Knows every id, at index 4.
class KnowsEveryId : public core::RuntimeIdConverter {
public:
    int64_t from(const Id&, core::PropertyKey) override { return 4; }
    int64_t fromString(const std::string&) override { return 4; }
    int64_t fromLibraryString(const std::string&) override { return 4; }
    void add(const Id&, int64_t, core::PropertyKey) override {}
};

// Whether the runtime bytes of the object hold key 660 (the converter).
bool writesConverter(const ModelObject& object) {
    native::BinaryWriter writer(32);
    core::PropertyToField fields;
    KnowsEveryId converter;
    object.writeRuntimeProperties(writer, fields, converter, core::ExportScope());
    return fields.contains(660);
}

bool snapshotHoldsConverter(const core::CoopFile& snapshot, const Id& bind) {
    const auto* stored = snapshot.objects.find(bind);
    return stored != nullptr && stored->properties.find(660) != nullptr;
}

// A bind whose converter the document does not hold writes no converter to
// runtime files, which would name nothing; its snapshot keeps the id, so a
// bind read before its converter keeps it in the next snapshot.
TEST(DataBindConverterTest, OnlyRuntimeFilesLeaveOutAConverterNotHeld) {
    spine_test::DocumentFixture source;
    auto bind = source.file.addObject(std::make_shared<DataBindContext>());
    auto converter = source.file.addObject(std::make_shared<DataConverterToNumber>());
    bind->setConverterId(converter->id());
    bind->setPropertyKey(13);
    source.file.captureJournalEntry();
    ASSERT_LT(bind->id().object(), converter->id().object());  // read first on import
    EXPECT_TRUE(writesConverter(*bind));

    const auto bytes = CoopExporter(source.file).exportBytes();
    KavoFile target;
    ASSERT_TRUE(CoopImporter(target).import(bytes));
    auto copied = target.resolve<DataBindContext>(bind->id());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->converterId(), converter->id());
    EXPECT_TRUE(writesConverter(*copied));
    EXPECT_TRUE(snapshotHoldsConverter(
        core::CoopFile::fromBytes(CoopExporter(target).exportBytes()), bind->id()));

    // Without its converter in the document: out of runtime files, kept in snapshots.
    source.file.removeObject(*converter);
    source.file.captureJournalEntry();
    EXPECT_FALSE(writesConverter(*bind));
    EXPECT_TRUE(snapshotHoldsConverter(
        core::CoopFile::fromBytes(CoopExporter(source.file).exportBytes()), bind->id()));
    EXPECT_TRUE(bind->exports(660, core::ExportScope()));
}

}  // namespace
}  // namespace kavo::model
