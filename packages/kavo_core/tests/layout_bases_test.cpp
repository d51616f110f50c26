// The generated layout bases where they leave the common pattern: editor-only
// keys written last and only in full-runtime copies, copies across the style
// kinds, the two one-layer shapes while animating, a type key that is also a
// property key, scopes that fail half-way, and the n-sliced node's size read
// through the getters its own class replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/codec/core_field_type.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/generated/artboard_component_list_override.hpp"
#include "kavo_core/layout/layout_component_style.hpp"
#include "kavo_core/layout/layout_node_style.hpp"
#include "kavo_core/generated/n_sliced_node.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "runtime_test_support.hpp"

namespace kavo::model {
namespace {

using core::CoreValue;

class LayoutBasesIdConverter : public core::RuntimeIdConverter {
public:
    int64_t from(const core::Id&, core::PropertyKey) override { return 3; }
    int64_t fromString(const std::string&) override { return 3; }
    int64_t fromLibraryString(const std::string&) override { return 3; }
    void add(const core::Id&, int64_t, core::PropertyKey) override {}
};

std::shared_ptr<ModelObject> makeLayoutObject(int typeKey) {
    return std::dynamic_pointer_cast<ModelObject>(
        KavoCoreDefinitions::shared()->makeCoreInstance(typeKey));
}

// The keys of an object's runtime record, in the order written.
std::vector<int> layoutRuntimeKeys(const ModelObject& object, const core::ExportScope& scope) {
    native::BinaryWriter writer(64);
    core::PropertyToField fields;
    LayoutBasesIdConverter converter;
    object.writeRuntimeProperties(writer, fields, converter, scope);
    const std::vector<uint8_t> bytes = writer.toBytes();
    native::BinaryReader reader(bytes);
    std::vector<int> keys;
    while (!reader.isEOF()) {
        const int key = static_cast<int>(reader.readVarUint());
        FieldKind written = findPropertyDefinition(key)->field;
        if (written == FieldKind::id) written = FieldKind::uint;
        runtime_test::skipValue(reader, written);
        keys.push_back(key);
    }
    return keys;
}

std::vector<int64_t> layoutBackupKeys(const ModelObject& object) {
    core::CoopFileObject record;
    object.writeBackupProperties(record);
    std::vector<int64_t> keys;
    for (const auto& [key, property] : record.properties) keys.push_back(key);
    return keys;
}

const core::ExportScope layoutPlain;
const core::ExportScope layoutFullRuntime({.editorCopy = true});

constexpr int kLayoutComponentStyle = 420, kTileMode = 491, kNSlicedNode = 508,
              kListOverride = 606, kLayoutNodeStyle = 1057;

// The sizing keys every layout style carries, in declaration order.
const std::vector<int> kSizingKeys = {502, 500, 503, 501, 627, 629, 628, 630, 655, 656,
                                      451, 607, 608, 1046, 596, 520, 521, 522, 602};

struct LayoutDepartureCase {
    const char* name;
    int typeKey;
    std::vector<std::pair<int, CoreValue>> stores;
    std::vector<int> runtime;      // plain export
    std::vector<int> fullRuntime;  // the editor's own runtime-format copy
    std::vector<int64_t> backup;
};

TEST(LayoutBasesTest, EditorOnlyKeysComeLastAndOnlyInFullRuntimeCopies) {
    const std::vector<LayoutDepartureCase> cases = {
        {"sizing: flex and align-self after the last runtime key",
         kLayoutNodeStyle,
         {{602, int64_t{2}}, {521, 2.0}, {520, 1.0}, {596, int64_t{1}}, {522, 0.0}, {502, 4.0}},
         {502, 596},
         {502, 596, 520, 521, 522, 602},
         {502, 596, 520, 521, 522, 602}},
        {"node style: its own keys follow the sizing part",
         kLayoutNodeStyle,
         {{1058, 2.0}, {602, int64_t{1}}, {596, int64_t{1}}},
         {596, 1058},
         {596, 602, 1058},
         {596, 602, 1058}},
        {"component style: constraints and alignment after key 643",
         kLayoutComponentStyle,
         {{603, int64_t{2}}, {545, int64_t{1}}, {643, 3.0}, {600, int64_t{1}}, {601, int64_t{4}},
          {498, 1.0}},
         {498, 643},
         {498, 643, 545, 600, 601, 603},
         {498, 545, 600, 601, 603, 643}},
        {"tile mode: index and style, then column and row",
         kTileMode,
         {{670, int64_t{2}}, {671, int64_t{1}}, {672, int64_t{5}}, {673, int64_t{1}}},
         {672, 673},
         {672, 673, 670, 671},
         {670, 671, 672, 673}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = makeLayoutObject(c.typeKey);
        ASSERT_NE(object, nullptr);
        for (const auto& [key, value] : c.stores) ASSERT_TRUE(object->setPropertyCore(key, value));
        EXPECT_EQ(layoutRuntimeKeys(*object, layoutPlain), c.runtime);
        EXPECT_EQ(layoutRuntimeKeys(*object, layoutFullRuntime), c.fullRuntime);
        EXPECT_EQ(layoutBackupKeys(*object), c.backup);
    }
}

TEST(LayoutBasesTest, FreshObjectsOfTheFamilyWriteNothingOfTheirOwn) {
    for (int typeKey : {409, 420, 491, 494, 495, 508, 513, 606, 1057, 1058, 1066, 1068}) {
        SCOPED_TRACE(typeKey);
        auto object = makeLayoutObject(typeKey);
        ASSERT_NE(object, nullptr);
        // A fresh component still names its parent id; nothing else, save a
        // plain layout's clip, written whenever it clips.
        for (int key : layoutRuntimeKeys(*object, layoutFullRuntime)) {
            if (!(typeKey == 409 && key == 196)) {
                EXPECT_EQ(key, 5);
            }
        }
        EXPECT_TRUE(layoutBackupKeys(*object).empty());
    }
}

TEST(LayoutBasesTest, CopyAcrossStyleKindsTakesOnlyTheSizingValues) {
    auto source = makeLayoutObject(kLayoutComponentStyle);
    auto target = makeLayoutObject(kLayoutNodeStyle);
    for (int key : source->propertyKeys()) {
        const PropertyDefinition* def = findPropertyDefinition(key);
        if (def->field == FieldKind::doubleValue) source->setPropertyCore(key, 7.0);
        if (def->field == FieldKind::uint) source->setPropertyCore(key, int64_t{1});
    }
    target->copy(*source);
    const auto fresh = makeLayoutObject(kLayoutNodeStyle);
    for (int key : kSizingKeys) EXPECT_EQ(target->getProperty(key), source->getProperty(key)) << key;
    for (int key : {1066, 1067, 1057, 1058}) {
        EXPECT_EQ(target->getProperty(key), fresh->getProperty(key)) << key;
    }
    // The other way the node style's own four have nowhere to go.
    auto back = makeLayoutObject(kLayoutComponentStyle);
    target->setPropertyCore(1058, 3.0);
    back->copy(*target);
    for (int key : kSizingKeys) EXPECT_EQ(back->getProperty(key), target->getProperty(key)) << key;
    EXPECT_EQ(back->getProperty(498), CoreValue(0.0));
}

TEST(LayoutBasesTest, OneLayerShapesWhileAnimating) {
    KavoCoreContext context;
    LayoutNodeStyle style;
    ArtboardComponentListOverride listOverride;
    style.setContext(&context);
    listOverride.setContext(&context);
    context.startAnimating();
    // Animatable only: the animated value takes the edit.
    style.setAlignSelfValue(3);
    EXPECT_EQ(style.alignSelfValue(), 3);
    EXPECT_EQ(style.alignSelfValueCore(), 0);
    // Bindable only: no animated layer, so the edit is stored; binding it
    // again and editing drops the binding.
    listOverride.setInstanceWidthUnitsValue(2);
    EXPECT_EQ(listOverride.instanceWidthUnitsValueCore(), 2);
    listOverride.instanceWidthUnitsValueBind(0);
    EXPECT_EQ(listOverride.instanceWidthUnitsValue(), 0);
    listOverride.setInstanceWidthUnitsValue(2);
    EXPECT_FALSE(listOverride.instanceWidthUnitsValueBound().has_value());
    EXPECT_EQ(listOverride.instanceWidthUnitsValue(), 2);
    context.stopAnimating();
    style.setContext(nullptr);
    listOverride.setContext(nullptr);
}

TEST(LayoutBasesTest, NodeStyleTypeKeyIsAlsoAPropertyKey) {
    auto style = makeLayoutObject(kLayoutNodeStyle);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->coreType(), kLayoutNodeStyle);
    const PropertyDefinition* def = findPropertyDefinition(kLayoutNodeStyle);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->field, FieldKind::doubleValue);
    EXPECT_TRUE(style->hasProperty(kLayoutNodeStyle));
    ASSERT_TRUE(style->setPropertyCore(kLayoutNodeStyle, 2.5));
    EXPECT_EQ(style->getProperty(kLayoutNodeStyle), CoreValue(2.5));
    EXPECT_EQ(layoutRuntimeKeys(*style, layoutPlain), std::vector<int>{kLayoutNodeStyle});
}

TEST(LayoutBasesTest, AFailingInnerExportScopeLeavesTheOuterOne) {
    auto style = makeLayoutObject(kLayoutNodeStyle);
    const core::ExportScope outer({.exportAll = true});
    const std::vector<int> before = layoutRuntimeKeys(*style, outer);
    EXPECT_EQ(std::count(before.begin(), before.end(), 520), 0);
    std::vector<int> inside;
    EXPECT_THROW(
        {
            const core::ExportScope inner(outer, {.exportAll = true, .editorCopy = true});
            inside = layoutRuntimeKeys(*style, inner);
            throw std::runtime_error("conversion failed");
        },
        std::runtime_error);
    // Everything inside, the editor-only sizing keys before the node style's own.
    ASSERT_GE(inside.size(), before.size() + 4);
    EXPECT_EQ(std::vector<int>(inside.end() - 8, inside.end()),
              (std::vector<int>{520, 521, 522, 602, 1066, 1067, 1057, 1058}));
    EXPECT_EQ(layoutRuntimeKeys(*style, outer), before);
}

// An n-sliced node whose size comes from elsewhere; the base must read it
// through the replaced getters wherever it needs the effective value.
class SizedFromElsewhere : public NSlicedNode {
public:
    double width() const override { return 42; }
    double height() const override { return 24; }
    std::vector<std::pair<double, double>> widthChanges;

protected:
    void widthChanged(double from, double to) override { widthChanges.emplace_back(from, to); }
};

TEST(LayoutBasesTest, NSlicedNodeSizeGoesThroughItsReplacedGetters) {
    SizedFromElsewhere node;
    EXPECT_EQ(node.getProperty(699), CoreValue(42.0));
    EXPECT_EQ(node.getProperty(700), CoreValue(24.0));
    std::vector<std::pair<CoreValue, CoreValue>> announced;
    auto listener = core::makeListener(
        [&](const CoreValue& from, const CoreValue& to) { announced.emplace_back(from, to); });
    node.addListener(699, listener);
    // Equal to what the getter answers: nothing to do.
    node.setWidth(42);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(node.widthCore(), 0.0);
    KavoCoreContext context;
    node.setContext(&context);
    node.setWidthAnimated(5.0);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].first, CoreValue(42.0));
    ASSERT_EQ(node.widthChanges.size(), 1u);
    EXPECT_EQ(node.widthChanges[0].first, 42.0);
    node.setContext(nullptr);
}

}  // namespace
}  // namespace kavo::model
