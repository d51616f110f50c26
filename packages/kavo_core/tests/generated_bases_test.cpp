#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/codec/core_field_type.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/generated/clipping_shape.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_core/generated/grid_item_placement.hpp"
#include "kavo_core/generated/key_frame_int.hpp"
#include "kavo_core/generated/semantic_data.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/generated/nested_trigger.hpp"
#include "kavo_core/generated/open_url_event.hpp"
#include "kavo_core/generated/script_input_trigger.hpp"
#include "kavo_core/generated/shape.hpp"
#include "kavo_core/generated/solid_color.hpp"
#include "kavo_core/generated/view_model_instance_trigger.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "runtime_test_support.hpp"

namespace kavo::model {
namespace {

using core::CoreValue;
using runtime_test::skipValue;
using core::Id;
using fractional::FractionalIndex;

// Answers one runtime index for every id, or -1 for none.
class FixedIdConverter : public core::RuntimeIdConverter {
public:
    explicit FixedIdConverter(int64_t index) : index_(index) {}
    int64_t from(const Id&, core::PropertyKey) override { return index_; }
    int64_t fromString(const std::string&) override { return index_; }
    int64_t fromLibraryString(const std::string&) override { return index_; }
    void add(const Id&, int64_t, core::PropertyKey) override {}

private:
    int64_t index_;
};

const core::ExportScope plainScope;
const core::ExportScope editorCopy({.editorCopy = true});

std::shared_ptr<ModelObject> make(int typeKey) {
    return std::dynamic_pointer_cast<ModelObject>(
        KavoCoreDefinitions::shared()->makeCoreInstance(typeKey));
}

bool storesValue(const PropertyDefinition& def) {
    switch (def.setter) {
        case SetterKind::plain:
        case SetterKind::animatable:
        case SetterKind::animatableNoBind:
        case SetterKind::boundOnly:
            return true;
        default:
            return false;
    }
}

// A value that differs from the property's current one.
CoreValue otherValue(const PropertyDefinition& def, const CoreValue& current) {
    switch (def.field) {
        case FieldKind::boolean:
            return !std::get<bool>(current);
        case FieldKind::doubleValue:
            return std::get<double>(current) + 1.5;
        case FieldKind::color:
        case FieldKind::intValue:
        case FieldKind::uint:
        case FieldKind::callback: {
            const int64_t value = std::get<int64_t>(current);
            return value == 1 ? int64_t{0} : int64_t{1};
        }
        case FieldKind::string:
            return std::get<std::string>(current) + "x";
        case FieldKind::id:
            return Id(1, 2);
        case FieldKind::fractionalIndex:
            return FractionalIndex(1, 2);
        case FieldKind::listId:
            return core::IdList{Id(3, 4)};
        case FieldKind::bytes:
            return core::Bytes{1, 2};
    }
    return {};
}

// Skips one runtime value of the kind.
std::vector<uint8_t> runtimeBytes(const ModelObject& object, int64_t index = 5,
                                  const core::ExportScope& scope = plainScope) {
    native::BinaryWriter writer(64);
    core::PropertyToField fields;
    FixedIdConverter converter(index);
    object.writeRuntimeProperties(writer, fields, converter, scope);
    return writer.toBytes();
}

// The keys of an object's snapshot record, in record order.
std::vector<int64_t> backupKeys(const ModelObject& object,
                                const core::ExportScope& scope = plainScope) {
    core::CoopFileObject record;
    object.writeBackup(record, scope);
    std::vector<int64_t> keys;
    for (const auto& [key, property] : record.properties) keys.push_back(key);
    return keys;
}

// The keys of a runtime record, in the order written.
std::vector<int> runtimeKeys(const std::vector<uint8_t>& bytes) {
    native::BinaryReader reader(bytes);
    std::vector<int> keys;
    while (!reader.isEOF()) {
        const int key = static_cast<int>(reader.readVarUint());
        const PropertyDefinition* def = findPropertyDefinition(key);
        FieldKind written = def->field;
        if (written == FieldKind::id) written = FieldKind::uint;
        if (written == FieldKind::listId) written = FieldKind::bytes;
        skipValue(reader, written);
        keys.push_back(key);
    }
    return keys;
}

TEST(ObjectFactoryTest, CreatesEveryCreatableTypeAndNamesIt) {
    int created = 0;
    for (int key = -130; key <= 1300; ++key) {
        const TypeDefinition* type = findTypeDefinition(key);
        auto object = KavoCoreDefinitions::shared()->makeCoreInstance(key);
        if (type == nullptr || type->isAbstract) {
            EXPECT_EQ(object, nullptr) << key;
            EXPECT_EQ(KavoCoreContext::objectName(key), "unknown") << key;
            continue;
        }
        ++created;
        ASSERT_NE(object, nullptr) << key;
        EXPECT_EQ(object->coreType(), key);
        EXPECT_EQ(KavoCoreContext::objectName(key), type->name);
        EXPECT_TRUE(object->id().isZero());
        EXPECT_EQ(object->nullableContext(), nullptr);
        EXPECT_FALSE(object->isValidated());
        auto* model = dynamic_cast<ModelObject*>(object.get());
        ASSERT_NE(model, nullptr) << key;
        EXPECT_EQ(model->coreTypes(),
                  std::vector<int>(type->coreTypes.begin(), type->coreTypes.end()));
    }
    EXPECT_EQ(created, 356);
    EXPECT_NE(make(1), make(1));
}

TEST(GeneratedBasesTest, EveryStoredPropertyReadsBackWhatItsSetterStored) {
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        std::set<std::string_view> names;
        for (int key : make(type.key)->propertyKeys()) {
            const PropertyDefinition* def = findPropertyDefinition(key);
            // A nearer property of the same name takes the getter over (794 over 203).
            if (!names.insert(def->name).second) continue;
            if (!storesValue(*def) && def->setter != SetterKind::view) continue;
            auto object = make(type.key);
            ASSERT_TRUE(object->hasProperty(key)) << type.name << " " << key;
            const CoreValue before = object->getProperty(key);
            const CoreValue value = otherValue(*def, before);
            ASSERT_TRUE(object->setPropertyCore(key, value)) << type.name << " " << key;
            EXPECT_EQ(object->getProperty(key), value) << type.name << " " << key;
        }
    }
}

TEST(GeneratedBasesTest, FreshObjectsWriteNothingAndOneChangeIsWrittenOnce) {
    const core::ExportScope everyPart({.editorCopy = true, .conditionalExport = true});
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        auto fresh = make(type.key);
        EXPECT_TRUE(runtimeBytes(*fresh, 5, everyPart).empty()) << type.name;
        EXPECT_TRUE(backupKeys(*fresh).empty()) << type.name;

        for (int key : fresh->propertyKeys()) {
            const PropertyDefinition* def = findPropertyDefinition(key);
            if (!storesValue(*def)) continue;
            // A component's name and its export switch go out by the
            // component's own rule (component editor state tests).
            if ((key == 4 || key == 544) && fresh->hasProperty(544)) continue;
            auto object = make(type.key);
            // A drawable's flag word is written from its own rules, with the
            // opaque-target bit among them (its own test covers both).
            if (dynamic_cast<Drawable*>(object.get()) != nullptr && (key == 129 || key == 477)) {
                continue;
            }
            object->setPropertyCore(key, otherValue(*def, object->getProperty(key)));
            if (def->hiddenWhile != 0 && std::get<bool>(object->getProperty(def->hiddenWhile))) {
                // A fresh object holds the switch on: the change stays unwritten.
                EXPECT_FALSE(object->exports(key, plainScope)) << type.name << " " << key;
                EXPECT_TRUE(runtimeBytes(*object, 5, everyPart).empty()) << type.name << " " << key;
                EXPECT_TRUE(backupKeys(*object).empty()) << type.name << " " << key;
                continue;
            }
            EXPECT_TRUE(object->exports(key, plainScope)) << type.name << " " << key;

            const auto bytes = runtimeBytes(*object, 5, everyPart);
            if (def->runtime == RuntimeMode::none) {
                EXPECT_TRUE(bytes.empty()) << type.name << " " << key;
            } else {
                native::BinaryReader reader(bytes);
                ASSERT_FALSE(bytes.empty()) << type.name << " " << key;
                EXPECT_EQ(reader.readVarUint(), static_cast<uint64_t>(key));
                // Ids go out as indices, lists of ids as the bytes of their indices.
                FieldKind written = def->field;
                if (written == FieldKind::id) written = FieldKind::uint;
                if (written == FieldKind::listId) written = FieldKind::bytes;
                skipValue(reader, written);
                EXPECT_TRUE(reader.isEOF()) << type.name << " " << key;
            }

            EXPECT_EQ(backupKeys(*object), def->backup ? std::vector<int64_t>{key}
                                                       : std::vector<int64_t>{})
                << type.name << " " << key;
        }
    }
}

TEST(GeneratedBasesTest, CopyTakesStoredValuesOfTheSameClass) {
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        auto source = make(type.key);
        auto target = make(type.key);
        std::vector<int> changed;
        for (int key : source->propertyKeys()) {
            const PropertyDefinition* def = findPropertyDefinition(key);
            if (!storesValue(*def)) continue;
            source->setPropertyCore(key, otherValue(*def, source->getProperty(key)));
            changed.push_back(key);
        }
        target->copy(*source);
        for (int key : changed)
            EXPECT_EQ(target->getProperty(key), source->getProperty(key)) << type.name << key;
    }
}

// A node that records its hooks.
class RecordingNode : public Node {
public:
    std::vector<std::pair<double, double>> xChanges;
    std::vector<std::string> names;

protected:
    void xChanged(double from, double to) override { xChanges.emplace_back(from, to); }
    void nameChanged(const std::string& /*from*/, const std::string& to) override {
        names.push_back(to);
    }
};

struct Announcements {
    std::vector<std::pair<CoreValue, CoreValue>> changes;
    std::vector<std::pair<CoreValue, CoreValue>> bound;
    core::PropertyListenerRef listener = core::makeListener(
        [this](const CoreValue& from, const CoreValue& to) { changes.emplace_back(from, to); });
    core::PropertyListenerRef boundListener = core::makeListener(
        [this](const CoreValue& from, const CoreValue& to) { bound.emplace_back(from, to); });
};

class NodeSetterTest : public ::testing::Test {
protected:
    void SetUp() override {
        node.addListener(13, seen.listener);
        node.addListener(4, seen.listener);
        node.addListener(382, seen.listener);
        node.addBoundListener(13, seen.boundListener);
    }
    RecordingNode node;
    Announcements seen;
};

TEST_F(NodeSetterTest, EqualValuesAnnounceNothing) {
    node.setX(0.0);
    node.setName("");
    node.setTagIds({});
    EXPECT_TRUE(seen.changes.empty());
    node.setX(2.0);
    node.setX(2.0);
    EXPECT_EQ(seen.changes.size(), 1u);
}

TEST_F(NodeSetterTest, NaNIsRefusedAndInfinityStored) {
    node.xCore(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(node.xCore(), 0.0);
    EXPECT_TRUE(seen.changes.empty());
    node.xCore(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isinf(node.xCore()));
}

TEST_F(NodeSetterTest, IdListsCompareAsSets) {
    const Id a(1, 1), b(1, 2);
    node.setTagIds({a, b});
    node.setTagIds({b, a});
    EXPECT_EQ(seen.changes.size(), 1u);
    node.setTagIds({a, a});
    node.setTagIds({a, b});  // same length, every stored id present
    EXPECT_EQ(seen.changes.size(), 2u);
    EXPECT_EQ(node.tagIds(), (core::IdList{a, a}));
}

TEST_F(NodeSetterTest, HooksRunOnlyOnceTheObjectIsValid) {
    node.setName("a");
    EXPECT_TRUE(node.names.empty());
    node.setValidated(true);
    node.setName("b");
    EXPECT_EQ(node.names, std::vector<std::string>{"b"});
    EXPECT_EQ(seen.changes.size(), 2u);
}

TEST_F(NodeSetterTest, AnimatingGoesToTheAnimatedValue) {
    KavoCoreContext context;
    node.setContext(&context);
    context.startAnimating();
    node.setX(5.0);
    EXPECT_EQ(node.x(), 5.0);
    EXPECT_EQ(node.xCore(), 0.0);
    ASSERT_EQ(node.xChanges.size(),
              1u);  // the animated path calls the hook on an invalid object too
    EXPECT_EQ(node.xChanges.back(), std::make_pair(0.0, 5.0));
    node.setXAnimated(std::nullopt);
    EXPECT_EQ(node.x(), 0.0);
    EXPECT_EQ(node.xChanges.back(), std::make_pair(5.0, 0.0));
    context.stopAnimating();
    node.setX(3.0);
    EXPECT_EQ(node.xCore(), 3.0);
    node.setContext(nullptr);
}

TEST_F(NodeSetterTest, BoundValueOverridesAndPublicSetterClearsIt) {
    KavoCoreContext context;
    node.setContext(&context);
    node.xBind(7.0);
    node.xBind(7.0);
    EXPECT_EQ(seen.bound.size(), 1u);
    EXPECT_EQ(node.x(), 7.0);
    node.xBind(std::nullopt);
    EXPECT_EQ(seen.bound.size(), 2u);
    EXPECT_EQ(node.xChanges.size(), 2u);
    node.xBind(7.0);
    node.setX(0.0);  // equal to the stored value, but clears the bound one
    EXPECT_FALSE(node.xBound().has_value());
    EXPECT_EQ(node.x(), 0.0);
    node.setContext(nullptr);
}

TEST_F(NodeSetterTest, KeyStateAnnouncesOnlyChanges) {
    KavoCoreContext context;
    node.setContext(&context);
    node.setXKeyState(KeyState::keyframe);
    node.setXKeyState(KeyState::keyframe);
    EXPECT_EQ(seen.changes.size(), 1u);
    EXPECT_EQ(node.xKeyState(), KeyState::keyframe);
    EXPECT_TRUE(node.xChanges.empty());
    node.setContext(nullptr);
}

TEST(GeneratedBasesTest, KeysAndTypeSetsOfAShape) {
    Shape shape;
    EXPECT_EQ(shape.propertyKeys(),
              (std::vector<int>{781, 23,  450, 477, 129, 13,  14, 176, 806, 807, 808, 809, 864, 865,
                                810, 811, 15,  16,  17,  244, 18, 3,   4,   544, 5,   6,   130}));
    EXPECT_EQ(shape.coreTypes(), (std::vector<int>{3, 13, 2, 38, 91, 11, 10, 405}));
    EXPECT_TRUE(shape.hasProperty(382));
    EXPECT_FALSE(shape.hasProperty(7));
    EXPECT_EQ(shape.getProperty(382), CoreValue(core::IdList{}));
    EXPECT_EQ(shape.getProperty(7), CoreValue{});
    EXPECT_EQ(ClippingShape().idPropertyKeys(), (std::vector<int>{92, 5}));
}

TEST(GeneratedBasesTest, RuntimeWriterOrderAndEditorOnlyPart) {
    Node node;
    node.setName("n");
    node.setExportName(true);
    node.setParentId(Id(1, 9));
    node.setFlags(4);
    EXPECT_EQ(runtimeBytes(node, -1), (std::vector<uint8_t>{4, 1, 'n'}));
    EXPECT_EQ(runtimeBytes(node, 3), (std::vector<uint8_t>{4, 1, 'n', 5, 3}));
    EXPECT_EQ(runtimeBytes(node, 3, editorCopy),
              (std::vector<uint8_t>{4, 1, 'n', 5, 3, 0xA0, 0x04, 1, 0x82, 0x01, 4}));
}

// Members whose writing departs from "written when not the default".
struct IrregularCase {
    const char* name;
    int typeKey;
    std::vector<std::pair<int, CoreValue>> stores;  // applied in order
    std::vector<int> runtime;                        // keys, plain scope
    std::vector<int> fullRuntime;                    // keys, editor copy
    std::vector<int64_t> backup;
};

TEST(GeneratedBasesTest, IrregularMembersWriteOnlyWhatTheirRulesAllow) {
    const std::vector<IrregularCase> cases = {
        {"linked radius stays unwritten", 7, {{163, 12.0}}, {}, {}, {}},
        {"unlinked radius is written", 7, {{163, 12.0}, {164, false}}, {164, 163}, {164, 163},
         {164, 163}},
        {"polygon writes points before its radius", 51, {{126, 2.0}, {125, int64_t{6}}},
         {125, 126}, {125, 126}, {125, 126}},
        {"polygon of five points", 51, {{125, int64_t{5}}}, {}, {}, {}},
        {"star at its default inner radius", 52, {{127, 0.5}}, {}, {}, {}},
        {"mesh bytes never set", 109, {{223, core::Bytes{}}}, {}, {}, {}},
        {"mesh bytes emptied after use", 109, {{223, core::Bytes{1, 2}}, {223, core::Bytes{}}},
         {223}, {223}, {223}},
        {"closed mesh closes only in full runtime", 109,
         {{223, core::Bytes{1}}, {217, true}}, {223}, {223, 217}, {217, 223}},
        {"mesh editing mode only in snapshots", 109, {{214, int64_t{1}}}, {}, {}, {214}},
        {"mesh vertex with only v", 108, {{216, 0.5}}, {216}, {216}, {216}},
        {"brush spine only in full runtime", 1087, {{1088, core::Bytes{3}}, {1090, 10.0}}, {},
         {1088, 1090}, {1088, 1090}},
        {"brush spine bytes emptied after use", 1087,
         {{1088, core::Bytes{3}}, {1088, core::Bytes{}}}, {}, {1088}, {1088}},
        {"modulated paint image", 113, {{413, true}}, {}, {413}, {413}},
    };
    for (const auto& c : cases) {
        auto object = make(c.typeKey);
        for (const auto& [key, value] : c.stores) object->setPropertyCore(key, value);
        EXPECT_EQ(runtimeKeys(runtimeBytes(*object)), c.runtime) << c.name;
        EXPECT_EQ(runtimeKeys(runtimeBytes(*object, 5, editorCopy)), c.fullRuntime) << c.name;
        EXPECT_EQ(backupKeys(*object), c.backup) << c.name;
    }
}

TEST(GeneratedBasesTest, LinkedRadiiStayOutEvenWhenExportingEverything) {
    const core::ExportScope all({.exportAll = true});
    auto rectangle = make(7);
    rectangle->setPropertyCore(162, 4.0);
    for (int key : {161, 162, 163}) EXPECT_FALSE(rectangle->exports(key, all)) << key;
    EXPECT_TRUE(rectangle->exports(31, all));
    const auto written = runtimeKeys(runtimeBytes(*rectangle, 5, all));
    EXPECT_EQ(std::count(written.begin(), written.end(), 162), 0);
    // The value stays and comes out once the link is off.
    rectangle->setPropertyCore(164, false);
    EXPECT_EQ(rectangle->getProperty(162), CoreValue(4.0));
    EXPECT_TRUE(rectangle->exports(162, plainScope));
    EXPECT_TRUE(rectangle->exports(164, plainScope));
}

TEST(GeneratedBasesTest, ExportAllWritesDefaults) {
    const core::ExportScope all({.exportAll = true});
    Node node;
    EXPECT_TRUE(node.exports(4, all));
    EXPECT_TRUE(node.exports(13, all));
    EXPECT_FALSE(node.exports(13, plainScope));
    const auto bytes = runtimeBytes(node, 5, all);
    native::BinaryReader reader(bytes);
    EXPECT_EQ(reader.readVarUint(), 4u);  // the empty name comes first
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.readVarUint(), 5u);
}

TEST(GeneratedBasesTest, ListsOfIdsGoToRuntimeFilesAsIndexBytes) {
    auto fragment = make(1088);
    fragment->setPropertyCore(1101, core::IdList{Id(1, 1), Id(1, 2)});
    EXPECT_EQ(runtimeBytes(*fragment, 7), (std::vector<uint8_t>{0xCD, 0x08, 2, 7, 7}));
    EXPECT_EQ(runtimeBytes(*fragment, -1), (std::vector<uint8_t>{0xCD, 0x08, 0}));
}

// A mask that records the keys it announces and its hook.
class RecordingMask : public LayerMask {
public:
    RecordingMask() {
        for (int key : {455, 456, 457, 460, 461}) {
            addListener(key, core::makeListener([this, key](const CoreValue&, const CoreValue&) {
                            keys.push_back(key);
                        }));
        }
    }
    std::vector<int> keys;
    int hooks = 0;

protected:
    void maskFlagsChanged(int64_t, int64_t) override { ++hooks; }
};

TEST(PackedWordTest, ViewSetterAnnouncesViewThenWord) {
    RecordingMask mask;
    mask.setValidated(true);
    EXPECT_TRUE(mask.isVisible());
    EXPECT_EQ(mask.maskFlags(), 4);
    mask.setIsVisible(false);
    EXPECT_EQ(mask.maskFlags(), 0);
    EXPECT_EQ(mask.keys, (std::vector<int>{456, 460}));
    EXPECT_EQ(mask.hooks, 1);
    EXPECT_EQ(runtimeBytes(mask), (std::vector<uint8_t>{0xCC, 0x03, 0}));
    mask.setMaskModeValue(6);  // only the low two bits reach the word
    EXPECT_EQ(mask.maskModeValue(), 2);
}

TEST(PackedWordTest, WordSetterAnnouncesChangedViewsInOrder) {
    RecordingMask mask;
    mask.setMaskFlags(27);
    EXPECT_EQ(mask.keys, (std::vector<int>{460, 455, 456, 457, 461}));
}

TEST(PackedWordTest, OverlayCarriesAnimatedAndBoundBits) {
    KavoCoreContext context;
    RecordingMask mask;
    mask.setContext(&context);
    mask.useCustomBoundsBind(true);
    EXPECT_TRUE(mask.useCustomBounds());
    EXPECT_EQ(mask.maskFlags(), 0x14);
    EXPECT_EQ(mask.maskFlagsCore(), 4);
    EXPECT_TRUE(runtimeBytes(mask).empty());
    mask.useCustomBoundsBind(std::nullopt);
    EXPECT_EQ(mask.maskFlags(), 4);

    mask.setIsVisibleAnimated(false);
    mask.setMaskModeValueAnimated(2);
    EXPECT_EQ(mask.maskFlags(), 0x02);
    mask.setIsVisibleAnimated(std::nullopt);
    EXPECT_EQ(mask.maskFlags(), 0x06);
    mask.setMaskFlags(4);  // drops the overlay
    EXPECT_EQ(mask.maskModeValue(), 0);
    mask.setContext(nullptr);
}

TEST(PackedWordTest, AnimatableWordSharesOneOverlayWithItsViews) {
    KavoCoreContext context;
    FocusData focus;
    focus.setContext(&context);
    Announcements seen;
    focus.addListener(954, seen.listener);
    focus.canTouchBind(false);
    EXPECT_FALSE(focus.canTouch());
    EXPECT_EQ(focus.focusFlags(), 5);
    EXPECT_EQ(focus.focusFlagsCore(), 7);
    focus.canTouchBind(std::nullopt);
    EXPECT_EQ(focus.focusFlags(), 7);

    focus.setFocusFlagsAnimated(1);  // the views hear of the animated change of their bits
    EXPECT_FALSE(focus.canTouch());
    EXPECT_EQ(seen.changes.size(), 1u);
    focus.setFocusFlags(3);  // the public setter drops the overlay
    EXPECT_EQ(focus.focusFlags(), 3);
    EXPECT_FALSE(focus.canTraverse());
    focus.setContext(nullptr);
}

TEST(PackedWordTest, StoredWordSetterKeepsTheOverlay) {
    // Collaborators, undo and reads by key store the word through the core
    // setter; a local animated or bound value stays on top.
    KavoCoreContext context;
    FocusData focus;
    focus.setContext(&context);
    focus.canTouchBind(false);
    focus.focusFlagsCore(3);
    EXPECT_EQ(focus.focusFlagsCore(), 3);
    EXPECT_FALSE(focus.canTouch());
    EXPECT_EQ(focus.focusFlags(), 5);  // the overlay still holds the bits it had

    focus.setFocusFlagsAnimated(1);
    KavoCoreDefinitions::shared()->setObjectPropertyCore(focus, 1033, int64_t{6});
    EXPECT_EQ(focus.focusFlagsCore(), 6);
    EXPECT_EQ(focus.focusFlags(), 1);
    focus.setContext(nullptr);
}

TEST(GeneratedBasesTest, ViewsOfAnimatableWordsUseItsLayers) {
    SolidColor color;
    EXPECT_EQ(color.colorAlpha(), 0xFF);
    color.setColorRed(0x12);
    EXPECT_EQ(color.colorValue(), 0xFF127474);
}

TEST(GeneratedBasesTest, ColourChannelsSaturateAndFollowTheColoursReport) {
    SolidColor color;
    std::vector<std::pair<int, CoreValue>> heard;
    const auto red = core::makeListener(
        [&](const CoreValue&, const CoreValue& to) { heard.emplace_back(118, to); });
    const auto value = core::makeListener(
        [&](const CoreValue&, const CoreValue& to) { heard.emplace_back(37, to); });
    color.addListener(118, red);
    color.addListener(37, value);
    color.setColorRed(300);  // a byte at most, not wrapped into 0x2C
    EXPECT_EQ(color.colorValue(), 0xFFFF7474);
    EXPECT_EQ(heard, (std::vector<std::pair<int, CoreValue>>{{37, int64_t{0xFFFF7474}},
                                                             {118, int64_t{0xFF}}}));
    color.setColorRed(-4);
    EXPECT_EQ(color.colorValue(), 0xFF007474);
}

// What reached the operation of a callback property.
struct Firings {
    int count = 0;
    CallbackData last{nullptr, -1.0};
    void record(const CallbackData& data) {
        count++;
        last = data;
    }
};

class FiringEvent : public OpenUrlEvent, public Firings {
public:
    void trigger(const CallbackData& data) override { record(data); }
};
template <class Trigger>
class FiringTrigger : public Trigger, public Firings {
public:
    void fire(const CallbackData& data) override { record(data); }
};

struct FiringObject {
    const char* name;
    std::shared_ptr<ModelObject> object;
    Firings* firings;
};

template <class T>
FiringObject firing(const char* name) {
    auto object = std::make_shared<T>();
    Firings* firings = object.get();
    return {name, std::move(object), firings};
}

// Each callback key with an object whose class owns it (a subclass where the
// owner has one).
std::vector<std::pair<FiringObject, core::PropertyKey>> callbackOwners() {
    return {{firing<FiringEvent>("open-url event"), 395},
            {firing<FiringTrigger<NestedTrigger>>("nested trigger"), 401},
            {firing<FiringTrigger<ScriptInputTrigger>>("script input trigger"), 869},
            {firing<FiringTrigger<ViewModelInstanceTrigger>>("view-model trigger"), 1016}};
}

TEST(CallbackTest, SetCallbackFiresOnlyTheOwningClass) {
    for (auto& [owner, ownKey] : callbackOwners()) {
        SCOPED_TRACE(owner.name);
        for (core::PropertyKey key : {395, 400, 401, 869, 870, 1016}) {
            KavoCoreContext::setCallback(*owner.object, key, {});
        }
        EXPECT_EQ(owner.firings->count, 1) << ownKey;
    }
    // A nested input that is not a trigger has nothing to fire.
    auto nestedBool = make(123);
    EXPECT_NO_THROW(KavoCoreContext::setCallback(*nestedBool, 401, {}));
}

TEST(CallbackTest, ReadingACallbackKeyGivesTheBoundOperation) {
    CallbackReporter reporter;
    for (auto& [owner, key] : callbackOwners()) {
        SCOPED_TRACE(owner.name);
        const CoreValue value = owner.object->getProperty(key);
        const auto* callable = std::get_if<core::CoreCallable>(&value);
        ASSERT_NE(callable, nullptr);
        EXPECT_EQ(callable->propertyKey(), key);
        EXPECT_EQ(owner.firings->count, 0);  // reading fires nothing

        (*callable)(CallbackData{&reporter, 0.5});
        EXPECT_EQ(owner.firings->count, 1);
        EXPECT_EQ(owner.firings->last.reporter, &reporter);
        EXPECT_EQ(owner.firings->last.delay, 0.5);

        EXPECT_EQ(owner.object->getProperty(key), value);
        const CoreValue kept = value;
        owner.object.reset();
        EXPECT_THROW(std::get<core::CoreCallable>(kept)(CallbackData{}),
                     core::ExpiredCallableError);
    }
}

TEST(CallbackTest, EveryObjectWithACallbackKeyAnswersACallable) {
    std::set<core::PropertyKey> answered;
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        for (core::PropertyKey key : {395, 401, 869, 1016}) {
            auto object = make(type.key);
            const CoreValue value = object->getProperty(key);
            EXPECT_EQ(std::holds_alternative<core::CoreCallable>(value), object->hasProperty(key))
                << type.name << " " << key;
            if (!object->hasProperty(key)) continue;
            answered.insert(key);
            // The generated operation does nothing until a class supplies one.
            EXPECT_NO_THROW(std::get<core::CoreCallable>(value)(CallbackData{}))
                << type.name << " " << key;
            EXPECT_NE(value, make(type.key)->getProperty(key)) << type.name << " " << key;
        }
    }
    EXPECT_EQ(answered, (std::set<core::PropertyKey>{395, 401, 869, 1016}));
}

TEST(GeneratedBasesTest, ChangeNonDefaultReannouncesOnlyChangedProperties) {
    Node node;
    node.setName("a");
    node.xCore(2.0);
    std::vector<int> keys;
    for (int key : node.propertyKeys()) {
        node.addListener(
            key, core::makeListener([&keys, key](const CoreValue& from, const CoreValue& to) {
                EXPECT_EQ(from, to);
                keys.push_back(key);
            }));
    }
    node.changeNonDefault();
    EXPECT_EQ(keys, (std::vector<int>{4, 13}));  // the parent's first
}

// Records the flags each change reaches the store with.
class FlagRecordingContext : public KavoCoreContext {
public:
    std::map<int, std::pair<bool, bool>> flags;
    void changeProperty(core::Core&, core::PropertyKey key, const CoreValue&, const CoreValue&,
                        bool journal, bool coop) override {
        flags[key] = {journal, coop};
    }
    void changeIntProperty(core::Core&, core::PropertyKey key, int64_t, int64_t, bool journal,
                           bool coop) override {
        flags[key] = {journal, coop};
    }
    void changeDoubleProperty(core::Core&, core::PropertyKey key, double, double, bool journal,
                              bool coop) override {
        flags[key] = {journal, coop};
    }
};

TEST(GeneratedBasesTest, ChangeNonDefaultKeepsEachPropertysJournalAndSyncFlags) {
    auto artboard = make(1);
    artboard->setPropertyCore(11, 2.0);                      // synced
    artboard->setPropertyCore(267, core::IdList{Id(1, 1)});  // editor state, unjournaled
    artboard->setPropertyCore(291, core::IdList{Id(1, 1)});  // editor state, journaled
    artboard->setPropertyCore(129, int64_t{1});              // runtime only
    FlagRecordingContext context;
    artboard->setContext(&context);
    artboard->changeNonDefault();
    artboard->setContext(nullptr);
    const std::map<int, std::pair<bool, bool>> expected = {
        {11, {true, true}}, {267, {false, false}}, {291, {true, false}}, {129, {true, false}}};
    EXPECT_EQ(context.flags, expected);
}

// Int properties are encoded in 32 bits: every setter holds a wider value to
// the int32 range, so what is stored is what collaborators and files get.
TEST(GeneratedBasesTest, IntSettersClampToInt32) {
    KavoCoreContext context;
    GridItemPlacement placement;
    placement.setContext(&context);
    KeyFrameInt keyFrame;
    const int64_t over = int64_t{INT32_MAX} + 5;
    const int64_t under = int64_t{INT32_MIN} - 5;
    keyFrame.setValue(over);
    EXPECT_EQ(keyFrame.value(), INT32_MAX);
    keyFrame.setValue(under);
    EXPECT_EQ(keyFrame.value(), INT32_MIN);
    EXPECT_TRUE(keyFrame.setPropertyCore(1068, int64_t{1} << 40));
    EXPECT_EQ(keyFrame.value(), INT32_MAX);

    placement.setGridColumn(over);
    EXPECT_EQ(placement.gridColumnCore(), INT32_MAX);
    placement.gridColumnCore(under);
    EXPECT_EQ(placement.gridColumnCore(), INT32_MIN);
    placement.gridRowAnimate(over, false);
    EXPECT_EQ(placement.gridRow(), INT32_MAX);
    placement.gridRowBind(under);
    EXPECT_EQ(placement.gridRow(), INT32_MIN);
    placement.setContext(nullptr);
}

// Animated and bound bits of a packed word reach the word's listeners, but
// never as a journaled or sent change: playback does this every frame.
TEST(PackedWordTest, AnimatedAndBoundBitsAreNeitherJournaledNorSent) {
    FlagRecordingContext context;
    SemanticData semantic;
    semantic.setContext(&context);
    Announcements word;
    semantic.addListener(988, word.listener);
    context.startAnimating();

    semantic.isToggledAnimate(true, false);
    semantic.isHiddenBind(true);
    FocusData focus;
    focus.setContext(&context);
    focus.focusFlagsAnimate(int64_t{1}, false);
    focus.focusFlagsBind(int64_t{2});
    focus.canTouchAnimate(true, false);
    semantic.setIsSelected(true);  // while animating, the public setter animates too
    EXPECT_EQ(semantic.stateFlagsCore(), 0);
    EXPECT_EQ(semantic.stateFlags(), 0x112);
    EXPECT_EQ(focus.focusFlagsCore(), 7);
    for (const auto& [key, flags] : context.flags) {
        EXPECT_FALSE(flags.first) << "journaled: key " << key;
        EXPECT_FALSE(flags.second) << "sent: key " << key;
    }
    EXPECT_GE(word.changes.size(), 2u);
    EXPECT_EQ(word.changes.front(),
              std::make_pair(CoreValue(int64_t{0}), CoreValue(int64_t{0x10})));

    context.stopAnimating();
    context.flags.clear();
    semantic.setIsRequired(true);  // a stored edit is journaled and sent as ever
    EXPECT_EQ(context.flags[988], std::make_pair(true, true));
    semantic.setContext(nullptr);
    focus.setContext(nullptr);
}

TEST(GeneratedBasesTest, ExportsByDefaults) {
    Node node;
    EXPECT_FALSE(node.exports(18, plainScope));
    node.setOpacity(0.5);
    EXPECT_TRUE(node.exports(18, plainScope));
    // An unknown key is exported; a list emptied again differs from the shared default.
    EXPECT_TRUE(node.exports(9999, plainScope));
    node.setTagIds({});
    EXPECT_FALSE(node.exports(382, plainScope));
    node.setTagIds({Id(1, 1)});
    node.setTagIds({});
    EXPECT_TRUE(node.exports(382, plainScope));
}

TEST(GeneratedBasesTest, IdPropertyKeysOwnFirst) {
    const std::pair<int, std::vector<int>> cases[] = {
        {42, {92, 5}},  {148, {301, 302, 313, 5}}, {619, {874, 5}}, {50, {122, 69, 72}},
        {30, {69, 72}},
    };
    for (const auto& [typeKey, keys] : cases)
        EXPECT_EQ(make(typeKey)->idPropertyKeys(), keys) << typeKey;
}

TEST(GeneratedBasesTest, LibraryArtboardNameTakesOverTheAssetName) {
    auto artboard = make(549);
    ASSERT_NE(artboard, nullptr);
    artboard->setPropertyCore(794, std::string("library"));
    EXPECT_EQ(artboard->getProperty(203), CoreValue(std::string("library")));
    EXPECT_EQ(artboard->getProperty(794), CoreValue(std::string("library")));
}

TEST(DefinitionsTest, AlternatePositionKeysReadNodePosition) {
    Node node;
    node.setX(4.0);
    const auto& definitions = *KavoCoreDefinitions::shared();
    EXPECT_EQ(definitions.getObjectProperty(node, 9), CoreValue(4.0));
    definitions.setObjectPropertyCore(node, 10, CoreValue(6.0));
    EXPECT_EQ(node.y(), 6.0);
    EXPECT_THROW(definitions.setObjectPropertyCore(node, 13, CoreValue(std::string("x"))),
                 std::invalid_argument);
}

struct TypeSets {
    int typeKey;
    std::vector<int> coreTypes;
    std::vector<int> idPropertyKeys;
};

// The sets each class answers: own key, the bases it extends nearest first,
// then the mixins it applies itself; own id keys, its base's set, then its own
// mixins' id keys.
TEST(TypeIdentityTest, SetsOfTheRootBasesAndOfMixingClasses) {
    const TypeSets table[] = {
        {2, {2, 38, 91, 11, 10, 405}, {5}},
        {1, {1, 409, 13, 2, 38, 91, 11, 10, 405, 604}, {236, 583, 584, 1039, 440, 494, 5}},
        {92, {92, 13, 2, 38, 91, 11, 10, 405}, {197, 5}},
        {452, {452, 92, 13, 2, 38, 91, 11, 10, 405}, {197, 5}},
        {451, {451, 92, 13, 2, 38, 91, 11, 10, 405}, {197, 5}},
        {559, {559, 13, 2, 38, 91, 11, 10, 405}, {800, 5}},
        {147, {147, 2, 38, 91, 11, 10, 405}, {296, 5}},
        {548, {548, 11, 10, 405}, {5}},
        {128, {128, 548, 11, 10, 405}, {5}},
        {407, {407, 128, 548, 11, 10, 405}, {408, 5}},
        {131, {131, 128, 548, 11, 10, 405}, {5}},
        {49, {49, 11, 10, 405}, {121, 5}},
        {129, {129, 167, 10, 405}, {5}},
        {592, {592, 167, 10, 405}, {5}},
        {127, {127, 167, 10, 405}, {5}},
        {130, {130, 167, 10, 405}, {5}},
        {613, {613, 167, 10, 405}, {5}},
        {616, {616, 167, 10, 405}, {872, 873, 5}},
        {648, {648, 10, 405}, {934, 935, 5}},
        {136, {136, 10, 405}, {5}},
        {1039, {1039, 10, 405}, {5}},
        {48, {48, 10, 405}, {119, 5}},
        {653, {653, 10, 405}, {5}},
        {1040, {1040, 10, 405}, {1053, 5}},
        {1041, {1041, 10, 405}, {1052, 5}},
        {148, {148, 10, 405}, {301, 302, 313, 5}},
        {154, {154, 10, 405}, {459, 5}},
        {140, {140, 10, 405}, {5}},
        {595, {595, 594}, {842, 878}},
        {624, {624, 594}, {842, 878}},
        {549, {549, 99, 560}, {793, 209, 882, 805}},
        {650, {650, 560}, {936, 805}},
        {23, {23}, {43, 44, 696}},
        {146, {146}, {}},
        {589, {589}, {}},
        {1088, {1088}, {}},
        {408, {408}, {428, 430}},
        {153, {153}, {}},
        {152, {152}, {445}},
        {166, {166}, {}},
        {552, {552, 551, 27, 405, 560}, {54, 282, 805}},
        // Script inputs.
        {611, {611, 127, 167, 10, 405, 638}, {5, 906}},
        {627, {627, 130, 167, 10, 405, 638}, {5, 906}},
        {631, {631, 129, 167, 10, 405, 638}, {5, 906}},
        {626, {626, 592, 167, 10, 405, 638}, {5, 906}},
        {618, {618, 613, 167, 10, 405, 638}, {5, 906}},
        {621, {621, 167, 10, 405, 638}, {876, 877, 5, 906}},
        {612, {612, 167, 10, 405, 638}, {867, 5, 906}},
        // Bindable properties extend Core.
        {471, {471, 9}, {633}},
        {474, {474, 9}, {637, 633}},
        {503, {503, 567, 9}, {633}},
        {590, {590, 9}, {835, 633}},
        {597, {597, 596, 9}, {823, 633}},
        // Converters answer the id keys their base's mixins bring.
        {535, {535, 488}, {842, 878}},
        {504, {504, 488}, {842, 878}},
        {617, {617, 488}, {842, 878}},
    };
    for (const auto& row : table) {
        auto object = make(row.typeKey);
        ASSERT_NE(object, nullptr) << row.typeKey;
        EXPECT_EQ(object->coreType(), row.typeKey);
        EXPECT_EQ(object->coreTypes(), row.coreTypes) << row.typeKey;
        EXPECT_EQ(object->idPropertyKeys(), row.idPropertyKeys) << row.typeKey;
    }
}

TEST(TypeIdentityTest, EveryCreatableTypeBuildsItsSetsFromItsChain) {
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        auto object = make(type.key);
        std::vector<int> expected;
        std::vector<int> ancestorMixins;
        for (const TypeDefinition* link = &type; link != nullptr;
             link = link->parent == 0 ? nullptr : findTypeDefinition(link->parent)) {
            expected.push_back(link->key);
            if (link != &type) {
                ancestorMixins.insert(ancestorMixins.end(), link->mixins.begin(),
                                      link->mixins.end());
            }
        }
        for (int mixin : type.mixins) {
            EXPECT_EQ(std::count(ancestorMixins.begin(), ancestorMixins.end(), mixin), 0)
                << type.name << " applies " << mixin << " again";
            expected.push_back(mixin);
        }
        const auto coreTypes = object->coreTypes();
        EXPECT_EQ(coreTypes, expected) << type.name;
        ASSERT_FALSE(coreTypes.empty());
        EXPECT_EQ(coreTypes.front(), object->coreType());
    }
}

TEST(TypeIdentityTest, SetsIntersectAsTheInspectorExpects) {
    auto common = [](int a, int b) {
        const auto x = make(a)->coreTypes();
        const auto y = make(b)->coreTypes();
        std::vector<int> both;
        for (int key : x)
            if (std::find(y.begin(), y.end(), key) != y.end()) both.push_back(key);
        return both;
    };
    EXPECT_EQ(common(2, 48), (std::vector<int>{10, 405}));
    EXPECT_EQ(common(1, 2), (std::vector<int>{2, 38, 91, 11, 10, 405}));
}

// Keys that a class carries through a mixin, by the type key that applies it.
TEST(MixinTest, EveryClassStoresTheKeysItsMixinsBring) {
    const std::pair<int, std::vector<int>> carriers[] = {
        {10, {382}},  {99, {382}},  {27, {382}},  {54, {382}},
        {429, {842, 878, 845, 382}}, {510, {842, 878, 845, 382}}, {488, {842, 878, 845, 382}},
        {595, {842, 878, 845}}, {624, {842, 878, 845}},
        {1, {849}},   {435, {849}}, {438, {849}}, {632, {849}},
        {560, {805}}, {638, {906}},
    };
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        const auto chain = make(type.key)->coreTypes();
        for (const auto& [carrier, keys] : carriers) {
            if (std::find(chain.begin(), chain.end(), carrier) == chain.end()) continue;
            for (int key : keys) {
                auto object = make(type.key);
                const PropertyDefinition* def = findPropertyDefinition(key);
                ASSERT_TRUE(object->hasProperty(key)) << type.name << " " << key;
                const CoreValue value = otherValue(*def, object->getProperty(key));
                ASSERT_TRUE(object->setPropertyCore(key, value)) << type.name << " " << key;
                EXPECT_EQ(object->getProperty(key), value) << type.name << " " << key;
                EXPECT_EQ(backupKeys(*object), std::vector<int64_t>{key}) << type.name;
            }
        }
    }
}

TEST(MixinTest, AnObjectAnswersExactlyTheKeysItStores) {
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        for (const auto& def : propertyDefinitions()) {
            if (!storesValue(def)) continue;
            auto object = make(type.key);
            const bool answers = object->hasProperty(def.key);
            const CoreValue current = object->getProperty(def.key);
            const bool stores =
                answers && object->setPropertyCore(def.key, otherValue(def, current));
            EXPECT_EQ(answers, stores) << type.name << " " << def.key;
            EXPECT_EQ(answers, !std::holds_alternative<std::monostate>(current))
                << type.name << " " << def.key;
        }
    }
}

TEST(TypeIdentityTest, ViewModelPropertyInputKeyOrder) {
    EXPECT_EQ(make(612)->propertyKeys(),
              (std::vector<int>{867, 866, 925, 449, 3, 4, 544, 5, 6, 130, 906}));
    EXPECT_EQ(make(549)->propertyKeys(),
              (std::vector<int>{793, 794, 203, 209, 882, 205, 883, 805}));
    EXPECT_FALSE(make(650)->hasProperty(842));  // no mixin of the library mixin's own
    EXPECT_FALSE(make(471)->hasProperty(4));    // a bindable property is not a component
}

TEST(SnapshotWritingTest, DocumentSnapshotHoldsEveryObjectsPropertiesInDeclarationOrder) {
    KavoCoreContext context;
    auto node = std::make_shared<Node>();
    node->setId(Id(1, 7));
    node->setName("n");
    node->setParentId(Id(1, 9));
    node->xCore(2.0);
    node->setTagIds({Id(1, 3)});
    auto folder = make(595);
    folder->setId(Id(1, 8));
    folder->setPropertyCore(843, std::string("folder"));
    folder->setPropertyCore(842, Id(1, 2));
    context.withoutRecording([&] {
        context.addObject(std::static_pointer_cast<core::Core>(node));
        context.addObject(std::static_pointer_cast<core::Core>(folder));
    });

    const auto file = core::CoopFile::fromCore(context, 5);
    ASSERT_EQ(file.objects.size(), 2u);
    auto keysOf = [](const core::CoopFileObject& object) {
        std::vector<int64_t> keys;
        for (const auto& [key, property] : object.properties) keys.push_back(key);
        return keys;
    };
    const auto* nodeRecord = file.objects.find(Id(1, 7));
    ASSERT_NE(nodeRecord, nullptr);
    // The base's mixin first, then each class, parent first.
    EXPECT_EQ(keysOf(*nodeRecord), (std::vector<int64_t>{382, 4, 5, 13}));
    EXPECT_EQ(keysOf(*file.objects.find(Id(1, 8))), (std::vector<int64_t>{842, 843}));

    // The clipboard's version keeps that order; the current one sorts.
    native::BinaryWriter writer(256);
    file.serializeAsV6(writer);
    const auto v6 = writer.toBytes();
    native::BinaryReader reader(v6);
    const auto readBack = core::CoopFile::deserialize(reader);
    EXPECT_EQ(keysOf(*readBack.objects.find(Id(1, 7))), (std::vector<int64_t>{382, 4, 5, 13}));
    const auto current = core::CoopFile::fromBytes(file.toBytes());
    EXPECT_EQ(keysOf(*current.objects.find(Id(1, 7))), (std::vector<int64_t>{4, 5, 13, 382}));

    // Applying the snapshot's changes rebuilds the values.
    KavoCoreContext copy;
    const auto& definitions = *KavoCoreDefinitions::shared();
    auto rebuilt = std::dynamic_pointer_cast<ModelObject>(definitions.makeCoreInstance(2));
    for (const auto& [key, property] : nodeRecord->properties) {
        native::BinaryReader value(property.data);
        definitions.setObjectPropertyCore(*rebuilt, static_cast<int>(key),
                                          definitions.coreType(static_cast<int>(key))
                                              ->deserializeValue(value));
    }
    EXPECT_EQ(rebuilt->getProperty(4), CoreValue(std::string("n")));
    EXPECT_EQ(rebuilt->getProperty(13), CoreValue(2.0));
    EXPECT_EQ(rebuilt->getProperty(382), CoreValue(core::IdList{Id(1, 3)}));
}

TEST(GeneratedBasesTest, ArtboardWritesItsPublishFlagBeforeItsOwnKeys) {
    Artboard artboard;
    artboard.setShouldPublish(false);
    artboard.setOriginX(0.5);
    artboard.setIsComponent(true);
    EXPECT_EQ(runtimeKeys(runtimeBytes(artboard)), (std::vector<int>{11}));
    EXPECT_EQ(runtimeKeys(runtimeBytes(artboard, 5, editorCopy)),
              (std::vector<int>{849, 11, 792}));
}

TEST(GeneratedBasesTest, ConditionalKeysNeedTheirOwnSwitch) {
    auto script = make(findPropertyDefinition(893)->ownerType);
    ASSERT_NE(script, nullptr);
    script->setPropertyCore(893, int64_t{4});
    script->setPropertyCore(1022, int64_t{1});
    script->setPropertyCore(914, true);
    EXPECT_EQ(runtimeKeys(runtimeBytes(*script)), (std::vector<int>{914}));
    EXPECT_EQ(runtimeKeys(runtimeBytes(*script, 5, editorCopy)), (std::vector<int>{914}));
    const core::ExportScope conditional({.conditionalExport = true});
    EXPECT_EQ(runtimeKeys(runtimeBytes(*script, 5, conditional)),
              (std::vector<int>{914, 893, 1022}));
}

// Records the editor-notified changes.
class EditorRecordingContext : public FlagRecordingContext {
public:
    std::vector<int> keys;
    void editorPropertyChanged(core::Core&, core::PropertyKey key, const CoreValue&) override {
        keys.push_back(key);
    }
};

TEST(GeneratedBasesTest, EditorLocalValuesNotifyTheEditor) {
    for (int key : {741, 556, 562, 576, 594, 688, 815, 822}) {
        const PropertyDefinition* def = findPropertyDefinition(key);
        auto object = make(def->ownerType);
        ASSERT_NE(object, nullptr) << key;
        EditorRecordingContext context;
        object->setContext(&context);
        object->setPropertyCore(key, otherValue(*def, object->getProperty(key)));
        object->setContext(nullptr);
        EXPECT_EQ(context.keys, std::vector<int>{key});
    }
}

TEST(GeneratedBasesTest, DataBindPathWithAnUnmappedIdRefusesTheWrite) {
    auto input = make(612);
    input->setPropertyCore(866, core::IdList{Id(1, 1), Id(1, 2)});
    EXPECT_EQ(runtimeKeys(runtimeBytes(*input, 7)), (std::vector<int>{866}));
    try {
        runtimeBytes(*input, -1);
        ADD_FAILURE() << "a shorter path was written";
    } catch (const RuntimePathError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot write the data-bind path of property 866: object 1-1 has no "
                     "runtime index");
    }
}

}  // namespace
}  // namespace kavo::model
