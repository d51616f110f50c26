#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "core/snapshot/coop_file.hpp"
#include "document_test_support.hpp"
#include "fractional/fractional_index_json.hpp"
#include "kavo_core/document/backboard.hpp"
#include "kavo_core/document/change_set_record.hpp"
#include "kavo_core/document/core_importer.hpp"
#include "kavo_core/document/document_json.hpp"
#include "kavo_core/data_bind/data_bind.hpp"
#include "kavo_core/assets/file_asset_contents.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {
namespace {

using spine_test::DocumentFixture;

TEST(DocumentJson, EachFieldKindHasItsForm) {
    DocumentFixture doc;
    auto node = doc.addNode<Node>(*doc.artboard, "a");
    node->setX(12.5);
    auto backboard = std::make_shared<Backboard>();
    backboard->setColorValue(0xFF112233);
    auto contents = std::make_shared<FileAssetContents>();
    contents->setBytes({1, 2, 255});
    auto asset = std::make_shared<ImageAsset>();
    asset->setOrder(fractional::FractionalIndex::between(fractional::FractionalIndex::min(),
                                                         fractional::FractionalIndex::max()));
    asset->setAssetId(77);
    auto keyFrame = std::make_shared<KeyFrameInt>();
    keyFrame->setValue(5);

    struct Row {
        const char* name;
        const core::Core* object;
        core::PropertyKey key;
        nlohmann::ordered_json expected;
    };
    const Row rows[] = {
        {"double", node.get(), Node::xPropertyKey, 12.5},
        {"string", node.get(), Component::namePropertyKey, "a"},
        {"id", node.get(), Component::parentIdPropertyKey, nlohmann::ordered_json(doc.artboard->id().toJson())},
        {"bool", doc.artboard.get(), Artboard::clipPropertyKey, true},
        {"uint", asset.get(), FileAsset::assetIdPropertyKey, 77},
        {"colour", backboard.get(), Backboard::colorValuePropertyKey, 0xFF112233},
        {"bytes", contents.get(), FileAssetContents::bytesPropertyKey, {1, 2, 255}},
        {"fractional index", asset.get(), Asset::orderPropertyKey,
         nlohmann::ordered_json(fractional::toJson(asset->order()))},
        {"int", keyFrame.get(), KeyFrameInt::valuePropertyKey, nullptr},
        {"unknown key", node.get(), 60000, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(getProperty(*row.object, row.key), row.expected);
    }
}

TEST(DocumentJson, PropertiesListOnlyKeysBelow255InKeyOrder) {
    Backboard backboard;
    const auto properties = getProperties(backboard);
    EXPECT_TRUE(properties.contains("activeArtboardId"));
    EXPECT_TRUE(properties.contains("colorValue"));
    // rulersEnabled is key 263, coreVersion 543.
    EXPECT_FALSE(properties.contains("rulersEnabled"));
    EXPECT_FALSE(properties.contains("coreVersion"));
    // In key order (43, 44, 45, 135, 247), named as the key-name table names them.
    std::vector<std::string> names;
    for (const auto& [name, value] : properties.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"activeArtboardId", "mainArtboardId", "colorValue",
                                               "editormode", "treemode"}));
}

TEST(DocumentJson, TheDocumentMapAndItsText) {
    KavoFile file(7);
    auto artboard = file.addObject(std::make_shared<Artboard>());
    auto node = std::make_shared<Node>();
    node->setName("a");
    node->setParentId(artboard->id());
    file.addObject(node);
    const auto map = kavoToMap(file);
    EXPECT_EQ(map["fileId"], 7);
    const auto& objects = map["objects"];
    ASSERT_EQ(objects.size(), file.objects().size());
    // Ordered by id: the artboard came first.
    EXPECT_EQ(objects[0]["id"], nlohmann::ordered_json(artboard->id().toJson()));
    EXPECT_EQ(objects[0]["coreType"], Artboard::typeKey);
    EXPECT_EQ(objects[0]["name"], "Artboard");
    EXPECT_EQ(objects[1]["id"], nlohmann::ordered_json(node->id().toJson()));
    EXPECT_EQ(objects[1]["properties"]["name"], "a");
    EXPECT_FALSE(map.contains("assets"));

    const auto text = kavoToJson(file);
    EXPECT_EQ(nlohmann::ordered_json::parse(text), map);
    EXPECT_EQ(text.substr(0, 4), "{\n \"");
}

TEST(ChangeSetRecord, OnlyTheKnownHeaderDecodes) {
    DocumentFixture doc;
    doc.addNode<Node>(*doc.artboard, "a");
    const auto changeSet = core::CoopFile::fromCore(doc.file, 3).toChangeSet();
    auto record = [&](uint64_t first, uint64_t second) {
        native::BinaryWriter writer(64);
        writer.writeVarUint(first);
        writer.writeVarUint(second);
        changeSet->serialize(writer);
        return writer.toBytes();
    };
    const auto valid = record(1, 1);
    auto decoded = decodeChangeSetRecord(valid);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->id(), changeSet->id());
    EXPECT_EQ(decoded->objects().size(), changeSet->objects().size());
    EXPECT_EQ(decoded->numProperties(), changeSet->numProperties());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"1, 2", record(1, 2)},
        {"2, 1", record(2, 1)},
        {"header only", {1, 1}},
        {"cut", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"garbage", {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeChangeSetRecord(c.bytes), nullptr);
    }
}

TEST(CoreImporter, ADataBindTargetsTheObjectReadBeforeIt) {
    auto node = std::make_shared<Node>();
    node->setId(core::Id(0, 12));
    DataBind bind;
    CoreImporter(node).bindDataBind(bind);
    EXPECT_EQ(bind.targetId(), core::Id(0, 12));
    CoreImporter(nullptr).bindDataBind(bind);
    EXPECT_EQ(bind.targetId(), core::Id(0, 12));
}

}  // namespace
}  // namespace kavo::model
