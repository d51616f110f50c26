#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/codec/core_field_type.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/snapshot/coop_file.hpp"
#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/base/runtime_writing.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/shapes/clipping_shape.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/drawing/drawable.hpp"
#include "kavo_core/drawing/layer_mask.hpp"
#include "kavo_core/layout/grid_sync.hpp"
#include "kavo_core/layout/layout_component.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/component/semantic_data.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/generated/nested_remap_animation.hpp"
#include "kavo_core/generated/nested_simple_animation.hpp"
#include "kavo_core/animation/nested_trigger.hpp"
#include "kavo_core/animation/open_url_event.hpp"
#include "kavo_core/generated/script_input_trigger.hpp"
#include "kavo_core/shapes/cubic_vertices.hpp"
#include "kavo_core/shapes/path.hpp"
#include "kavo_core/shapes/shape.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/generated/state_machine_number.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/viewmodel/view_model_instance_kinds.hpp"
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

bool writesOwnShapeRule(const core::Core& object, int key) {
    if (key == 128 && dynamic_cast<const Path*>(&object) != nullptr) return true;
    return key >= 84 && key <= 87 && dynamic_cast<const CubicDetachedVertex*>(&object) != nullptr;
}

// A view-model instance always closes its runtime record with its name
// (view-model instance tests).
constexpr core::TypeKey alwaysNamedInstanceType = 437;

TEST(GeneratedBasesTest, FreshObjectsWriteNothingAndOneChangeIsWrittenOnce) {
    const core::ExportScope everyPart({.editorCopy = true, .conditionalExport = true});
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.key == alwaysNamedInstanceType) continue;
        auto fresh = make(type.key);
        // A plain layout writes its clip whenever it clips (layout component
        // tests); the artboard runs the same keys through the generated rule.
        if (type.key == LayoutComponent::typeKey) continue;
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
            // Paths write their flag word themselves, and a detached vertex
            // writes a handle's angle only with its length (shape tests).
            if (writesOwnShapeRule(*object, key)) continue;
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
            // A key that needs a linked object stays out while the link is empty.
            const bool unlinked =
                def->runtimeNeeds != 0 && object->getProperty(def->runtimeNeeds) == CoreValue(Id());
            if (def->runtime == RuntimeMode::none || unlinked) {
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

            EXPECT_EQ(backupKeys(*object),
                      def->backup ? std::vector<int64_t>{key} : std::vector<int64_t>{})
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
    std::vector<int> runtime;                       // keys, plain scope
    std::vector<int> fullRuntime;                   // keys, editor copy
    std::vector<int64_t> backup;
};

void checkIrregularCases(const std::vector<IrregularCase>& cases) {
    for (const auto& c : cases) {
        auto object = make(c.typeKey);
        ASSERT_NE(object, nullptr) << c.name;
        for (const auto& [key, value] : c.stores) object->setPropertyCore(key, value);
        EXPECT_EQ(runtimeKeys(runtimeBytes(*object)), c.runtime) << c.name;
        EXPECT_EQ(runtimeKeys(runtimeBytes(*object, 5, editorCopy)), c.fullRuntime) << c.name;
        EXPECT_EQ(backupKeys(*object), c.backup) << c.name;
    }
}

TEST(GeneratedBasesTest, IrregularMembersWriteOnlyWhatTheirRulesAllow) {
    const std::vector<IrregularCase> cases = {
        {"linked radius stays unwritten", 7, {{163, 12.0}}, {}, {}, {}},
        {"unlinked radius is written",
         7,
         {{163, 12.0}, {164, false}},
         {164, 163},
         {164, 163},
         {164, 163}},
        {"polygon writes points before its radius",
         51,
         {{126, 2.0}, {125, int64_t{6}}},
         {125, 126},
         {125, 126},
         {125, 126}},
        {"polygon of five points", 51, {{125, int64_t{5}}}, {}, {}, {}},
        {"star at its default inner radius", 52, {{127, 0.5}}, {}, {}, {}},
        {"mesh bytes never set", 109, {{223, core::Bytes{}}}, {}, {}, {}},
        {"mesh bytes emptied after use",
         109,
         {{223, core::Bytes{1, 2}}, {223, core::Bytes{}}},
         {223},
         {223},
         {223}},
        {"closed mesh closes only in full runtime",
         109,
         {{223, core::Bytes{1}}, {217, true}},
         {223},
         {223, 217},
         {217, 223}},
        {"mesh editing mode only in snapshots", 109, {{214, int64_t{1}}}, {}, {}, {214}},
        {"mesh vertex with only v", 108, {{216, 0.5}}, {216}, {216}, {216}},
        {"brush spine only in full runtime",
         1087,
         {{1088, core::Bytes{3}}, {1090, 10.0}},
         {},
         {1088, 1090},
         {1088, 1090}},
        {"brush spine bytes emptied after use",
         1087,
         {{1088, core::Bytes{3}}, {1088, core::Bytes{}}},
         {},
         {1088},
         {1088}},
        {"modulated paint image", 113, {{413, true}}, {}, {413}, {413}},
    };
    checkIrregularCases(cases);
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
    // The channel hears the colour's change, then its own.
    EXPECT_EQ(heard, (std::vector<std::pair<int, CoreValue>>{
                         {37, int64_t{0xFFFF7474}}, {118, int64_t{0xFF}}, {118, int64_t{0xFF}}}));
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
        {10, {382}},
        {99, {382}},
        {27, {382}},
        {54, {382}},
        {429, {842, 878, 845, 382}},
        {510, {842, 878, 845, 382}},
        {488, {842, 878, 845, 382}},
        {595, {842, 878, 845}},
        {624, {842, 878, 845}},
        {1, {849}},
        {435, {849}},
        {438, {849}},
        {632, {849}},
        {560, {805}},
        {638, {906}},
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
        definitions.setObjectPropertyCore(
            *rebuilt, static_cast<int>(key),
            definitions.coreType(static_cast<int>(key))->deserializeValue(value));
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
    EXPECT_EQ(runtimeKeys(runtimeBytes(artboard, 5, editorCopy)), (std::vector<int>{849, 11, 792}));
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

// What the store and the editor heard of one change of the key on a fresh
// object, then of the object's re-announcement.
struct ChangeNotices {
    std::pair<bool, bool> changeFlags;
    std::vector<int> editorKeys;
    std::pair<bool, bool> reannounceFlags;
};

ChangeNotices noticesOfAChange(ModelObject& object, int key) {
    const PropertyDefinition* def = findPropertyDefinition(key);
    EditorRecordingContext context;
    object.setContext(&context);
    object.setPropertyCore(key, otherValue(*def, object.getProperty(key)));
    ChangeNotices notices{context.flags.at(key), context.keys, {}};
    context.flags.clear();
    object.changeNonDefault();
    object.setContext(nullptr);
    notices.reannounceFlags = context.flags.at(key);
    return notices;
}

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

// Path and mesh state the editor follows, and the measured winding, which
// never makes an undo step; none of them reaches a runtime file.
TEST(GeneratedBasesTest, PathAndMeshEditorStateReachesTheEditorNotTheRuntime) {
    struct Row {
        int key;
        int typeKey;
        bool journaled;
        bool editorNotified;
    };
    const std::vector<Row> rows = {{74, 16, true, true},
                                   {128, 16, true, true},
                                   {214, 109, true, true},
                                   {753, 16, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        auto object = make(row.typeKey);
        const ChangeNotices notices = noticesOfAChange(*object, row.key);
        EXPECT_EQ(notices.changeFlags.first, row.journaled);
        EXPECT_EQ(notices.editorKeys,
                  row.editorNotified ? std::vector<int>{row.key} : std::vector<int>{});
        EXPECT_EQ(notices.reannounceFlags,
                  std::make_pair(row.journaled, findPropertyDefinition(row.key)->isCoop()));
        if (row.key == 128) continue;  // the path's own writer takes its flags
        const auto written = runtimeKeys(runtimeBytes(*object, 5, editorCopy));
        EXPECT_EQ(std::count(written.begin(), written.end(), row.key), row.key == 753 ? 1 : 0);
    }
}

TEST(GeneratedBasesTest, DataBindPathWithAnUnmappedIdIsLeftOut) {
    auto input = make(612);
    input->setPropertyCore(866, core::IdList{Id(1, 1), Id(1, 2)});
    EXPECT_EQ(runtimeKeys(runtimeBytes(*input, 7)), (std::vector<int>{866}));
    // -1 has no varuint form: the key goes, the rest of the object is written.
    EXPECT_TRUE(runtimeKeys(runtimeBytes(*input, -1)).empty());
}

// ---- Animation and state-machine family ----

// One property of the family as its class table states it.
struct FamilyRow {
    int key;
    int ownerType;
    int concreteType;  // a creatable class carrying the key
    FieldKind field;
    CoreValue defaultValue;
    RuntimeMode runtime;
    // B backup, S synced, A animates, D binds to data, H change hook, V editor view,
    // U never journaled, P no value of its own (a view of a word, or computed).
    std::string_view traits;

    bool has(char trait) const { return traits.find(trait) != std::string_view::npos; }
};

const std::vector<FamilyRow>& animationFamilyRows() {
    static const std::vector<FamilyRow> rows = {
        {51, 25, 25, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {52, 25, 25, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {53, 26, 26, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {54, 27, 27, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {55, 27, 27, FieldKind::string, std::string(), RuntimeMode::runtime, "BS"},
        {56, 31, 31, FieldKind::uint, int64_t{60}, RuntimeMode::runtime, "BS"},
        {57, 31, 31, FieldKind::uint, int64_t{60}, RuntimeMode::runtime, "BS"},
        {58, 31, 31, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BS"},
        {59, 31, 31, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {60, 31, 31, FieldKind::uint, int64_t{-1}, RuntimeMode::runtime, "BS"},
        {61, 31, 31, FieldKind::uint, int64_t{-1}, RuntimeMode::runtime, "BS"},
        {62, 31, 31, FieldKind::boolean, false, RuntimeMode::runtime, "BS"},
        {63, 139, 28, FieldKind::doubleValue, 0.42, RuntimeMode::runtime, "BSH"},
        {64, 139, 28, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSH"},
        {65, 139, 28, FieldKind::doubleValue, 0.58, RuntimeMode::runtime, "BSH"},
        {66, 139, 28, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSH"},
        {67, 29, 30, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {68, 170, 30, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {69, 170, 30, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {70, 30, 30, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSDH"},
        {71, 26, 26, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {72, 29, 30, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {73, 27, 27, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {88, 37, 37, FieldKind::color, int64_t{0}, RuntimeMode::runtime, "BSDH"},
        {122, 50, 50, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {132, 31, 31, FieldKind::uint, int64_t{0}, RuntimeMode::none, "BV"},
        {133, 31, 31, FieldKind::uint, int64_t{0}, RuntimeMode::none, "BV"},
        {134, 31, 31, FieldKind::uint, int64_t{2147483648}, RuntimeMode::none, "BV"},
        {137, 54, 56, FieldKind::id, Id(), RuntimeMode::none, "BS"},
        {138, 54, 56, FieldKind::string, std::string(), RuntimeMode::runtime, "BS"},
        {139, 54, 56, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {140, 56, 56, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSH"},
        {141, 59, 59, FieldKind::boolean, false, RuntimeMode::runtime, "BSH"},
        {142, 53, 53, FieldKind::id, Id(), RuntimeMode::none, "BHV"},
        {143, 57, 57, FieldKind::doubleValue, 0.0, RuntimeMode::none, "BHV"},
        {144, 57, 57, FieldKind::doubleValue, 0.0, RuntimeMode::none, "BHV"},
        {145, 57, 57, FieldKind::doubleValue, 0.0, RuntimeMode::none, "BHV"},
        {146, 60, 61, FieldKind::id, Id(), RuntimeMode::none, "BS"},
        {147, 60, 61, FieldKind::doubleValue, 0.0, RuntimeMode::editorOnly, "BSH"},
        {148, 60, 61, FieldKind::doubleValue, 0.0, RuntimeMode::editorOnly, "BSH"},
        {149, 61, 61, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {150, 65, 65, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {151, 65, 65, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {152, 65, 65, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {153, 476, 68, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {154, 476, 68, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {155, 67, 68, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {156, 69, 70, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {157, 70, 70, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BS"},
        {158, 65, 65, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSD"},
        {159, 65, 65, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {160, 65, 65, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {165, 74, 75, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {166, 75, 75, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSH"},
        {167, 76, 76, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {168, 77, 77, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {169, 74, 75, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {170, 74, 75, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {171, 78, 78, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {181, 84, 84, FieldKind::boolean, false, RuntimeMode::runtime, "BSDH"},
        {199, 96, 96, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSADH"},
        {200, 97, 96, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSAD"},
        {201, 96, 96, FieldKind::boolean, false, RuntimeMode::runtime, "BSAD"},
        {202, 98, 98, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSADH"},
        {224, 654, 654, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {225, 114, 114, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {226, 125, 115, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {227, 116, 115, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {228, 117, 117, FieldKind::uint, int64_t{1}, RuntimeMode::runtime, "BS"},
        {229, 118, 118, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BS"},
        {230, 125, 115, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {231, 56, 56, FieldKind::doubleValue, 0.0, RuntimeMode::none, "BHV"},
        {232, 59, 59, FieldKind::boolean, false, RuntimeMode::none, "BHV"},
        {237, 121, 122, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {238, 123, 123, FieldKind::boolean, false, RuntimeMode::runtime, "BSAH"},
        {239, 124, 124, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSAH"},
        {240, 126, 126, FieldKind::id, Id(), RuntimeMode::runtime, "BS"},
        {250, 53, 53, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {251, 53, 53, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {252, 53, 53, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {253, 53, 53, FieldKind::doubleValue, 220.0, RuntimeMode::none, "BV"},
        {254, 53, 53, FieldKind::doubleValue, 220.0, RuntimeMode::none, "BV"},
        {255, 53, 53, FieldKind::doubleValue, 220.0, RuntimeMode::none, "BV"},
        {256, 31, 31, FieldKind::doubleValue, 0.0, RuntimeMode::none, "BV"},
        {266, 31, 31, FieldKind::listId, core::IdList{}, RuntimeMode::none, "BHVU"},
        {275, 31, 31, FieldKind::uint, int64_t{0}, RuntimeMode::none, "BV"},
        {278, 31, 31, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {280, 142, 142, FieldKind::string, std::string(), RuntimeMode::runtime, "BSDH"},
        {282, 27, 27, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {292, 145, 61, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BS"},
        {297, 77, 77, FieldKind::doubleValue, 100.0, RuntimeMode::runtime, "BS"},
        {298, 77, 77, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {311, 54, 56, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {337, 163, 163, FieldKind::doubleValue, 0.42, RuntimeMode::runtime, "BSAH"},
        {338, 163, 163, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BSAH"},
        {339, 163, 163, FieldKind::doubleValue, 0.58, RuntimeMode::runtime, "BSAH"},
        {340, 163, 163, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSAH"},
        {349, 65, 65, FieldKind::uint, int64_t{1}, RuntimeMode::runtime, "BS"},
        {350, 65, 65, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {376, 31, 31, FieldKind::boolean, false, RuntimeMode::runtime, "BS"},
        {389, 168, 168, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {391, 615, 169, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {392, 169, 169, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {393, 615, 169, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {394, 615, 169, FieldKind::fractionalIndex, FractionalIndex::invalid(), RuntimeMode::none,
         "BSH"},
        {399, 114, 114, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {400, 116, 115, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {401, 122, 122, FieldKind::callback, CoreValue{}, RuntimeMode::none, "SA"},
        {402, 55, 56, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {403, 173, 173, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {404, 172, 172, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {405, 174, 174, FieldKind::uint, int64_t{1}, RuntimeMode::runtime, "BSH"},
        {406, 174, 174, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSH"},
        {407, 174, 174, FieldKind::doubleValue, 1.0, RuntimeMode::runtime, "BSH"},
        {453, 487, 487, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {454, 487, 487, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {468, 155, 155, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {531, 31, 31, FieldKind::uint, int64_t{0}, RuntimeMode::none, "BV"},
        {532, 31, 31, FieldKind::doubleValue, 340.0, RuntimeMode::none, "BV"},
        {536, 60, 61, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {537, 65, 65, FieldKind::uint, int64_t{1}, RuntimeMode::runtime, "BS"},
        {541, 126, 126, FieldKind::boolean, false, RuntimeMode::runtime, "BS"},
        {631, 450, 450, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {646, 479, 479, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {647, 481, 481, FieldKind::boolean, false, RuntimeMode::runtime, "BS"},
        {648, 482, 482, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {649, 482, 482, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {650, 482, 482, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {651, 483, 483, FieldKind::color, int64_t{0xFF1D1D1D}, RuntimeMode::runtime, "BS"},
        {652, 484, 484, FieldKind::doubleValue, 0.0, RuntimeMode::runtime, "BS"},
        {653, 601, 601, FieldKind::id, Id(), RuntimeMode::runtime, "BS"},
        {654, 486, 486, FieldKind::string, std::string(), RuntimeMode::runtime, "BS"},
        {657, 487, 487, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {658, 487, 487, FieldKind::boolean, false, RuntimeMode::editorOnly, "BSH"},
        {659, 487, 487, FieldKind::id, Id(), RuntimeMode::none, "BSH"},
        {677, 496, 496, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {689, 505, 505, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {732, 138, 138, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {733, 138, 138, FieldKind::doubleValue, 0.33, RuntimeMode::editorOnly, "BS"},
        {736, 77, 77, FieldKind::id, Id(), RuntimeMode::none, "BS"},
        {737, 528, 528, FieldKind::id, Id(), RuntimeMode::none, "BS"},
        {754, 57, 57, FieldKind::uint, int64_t{0}, RuntimeMode::editorOnly, "BSH"},
        {767, 53, 53, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {768, 53, 53, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {769, 53, 53, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {771, 53, 53, FieldKind::doubleValue, 200.0, RuntimeMode::none, "BV"},
        {852, 53, 53, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {868, 114, 114, FieldKind::listId, core::IdList{}, RuntimeMode::runtime, "BS"},
        {871, 614, 614, FieldKind::listId, core::IdList{}, RuntimeMode::runtime, "BSH"},
        {923, 614, 614, FieldKind::boolean, false, RuntimeMode::editorOnly, "BSH"},
        {924, 114, 114, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {930, 646, 646, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {931, 647, 647, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {944, 60, 61, FieldKind::string, std::string(), RuntimeMode::editorOnly, "BS"},
        {945, 60, 61, FieldKind::string, std::string(), RuntimeMode::editorOnly, "BS"},
        {946, 60, 61, FieldKind::doubleValue, 87.0, RuntimeMode::none, "BV"},
        {947, 53, 53, FieldKind::uint, int64_t{1}, RuntimeMode::none, "BV"},
        {948, 53, 53, FieldKind::doubleValue, 220.0, RuntimeMode::none, "BV"},
        {952, 652, 652, FieldKind::id, Id(), RuntimeMode::runtime, "BS"},
        {960, 53, 53, FieldKind::uint, int64_t{0}, RuntimeMode::none, "BV"},
        {961, 658, 658, FieldKind::id, Id(), RuntimeMode::none, "BS"},
        {962, 659, 659, FieldKind::id, Id(), RuntimeMode::runtime, "BS"},
        {963, 660, 660, FieldKind::listId, core::IdList{}, RuntimeMode::runtime, "BS"},
        {964, 660, 660, FieldKind::boolean, false, RuntimeMode::editorOnly, "BS"},
        {965, 658, 658, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {977, 667, 667, FieldKind::id, Id(), RuntimeMode::runtime, "BSH"},
        {978, 667, 667, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BSH"},
        {980, 125, 115, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {1011, 672, 672, FieldKind::uint, int64_t{0}, RuntimeMode::runtime, "BS"},
        {1017, 31, 31, FieldKind::listId, core::IdList{}, RuntimeMode::none, "BHV"},
        {1031, 31, 31, FieldKind::boolean, false, RuntimeMode::none, "BV"},
        {1032, 31, 31, FieldKind::doubleValue, 150.0, RuntimeMode::none, "BV"},
        {1068, 1067, 1067, FieldKind::intValue, int64_t{0}, RuntimeMode::runtime, "BSH"},
    };
    return rows;
}

// Each row agrees with the key's definition and with a fresh object, and every
// key of the rows' classes has its row.
void checkFamilyRows(const std::vector<FamilyRow>& rows) {
    std::set<int> seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        seen.insert(row.key);
        const PropertyDefinition* def = findPropertyDefinition(row.key);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->ownerType, row.ownerType);
        EXPECT_EQ(def->field, row.field);
        EXPECT_EQ(def->runtime, row.runtime);
        EXPECT_EQ(def->backup, row.has('B'));
        EXPECT_EQ(def->isCoop(), row.has('S'));
        EXPECT_EQ(def->animates(), row.has('A'));
        EXPECT_EQ(def->binds(), row.has('D'));
        EXPECT_EQ(def->hasHook, row.has('H'));
        EXPECT_EQ(def->editorNotified, row.has('V'));
        auto object = make(row.concreteType);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->hasProperty(row.key));
        if (row.field == FieldKind::callback) continue;
        EXPECT_EQ(object->getProperty(row.key), row.defaultValue);
        // Views and computed keys are no own keys of exports: the root answers true.
        EXPECT_EQ(object->exports(row.key, plainScope), !storesValue(*def));
    }
    // Every key the family's classes own has its row.
    for (const auto& def : propertyDefinitions()) {
        const bool familyType = std::any_of(rows.begin(), rows.end(), [&](const FamilyRow& row) {
            return row.ownerType == def.ownerType;
        });
        if (familyType) {
            EXPECT_TRUE(seen.count(def.key)) << def.key;
        }
    }
}

TEST(AnimationFamilyTest, EveryRowMatchesItsDefinitionAndFreshObject) {
    checkFamilyRows(animationFamilyRows());
}

// A change of each row reaches the journal unless the row says otherwise and
// the editor when the row is view state; re-announcing keeps unsynced rows
// from the collaborators.
// Views are announced through their word and re-announced with it.
void checkFamilyNotices(const std::vector<FamilyRow>& rows) {
    for (const auto& row : rows) {
        if (row.field == FieldKind::callback || row.has('P')) continue;
        SCOPED_TRACE(row.key);
        auto object = make(row.concreteType);
        const ChangeNotices notices = noticesOfAChange(*object, row.key);
        // The store sends only synced keys.
        EXPECT_EQ(notices.changeFlags.first, !row.has('U'));
        EXPECT_EQ(notices.editorKeys,
                  row.has('V') ? std::vector<int>{row.key} : std::vector<int>{});
        EXPECT_EQ(notices.reannounceFlags, std::make_pair(!row.has('U'), row.has('S')));
    }
}

TEST(AnimationFamilyTest, ChangesCarryEachRowsSyncAndEditorNotice) {
    checkFamilyNotices(animationFamilyRows());
}

// A class's type set and key sets as its table states them.
struct ClassRow {
    int typeKey;
    std::vector<int> coreTypes;
    std::vector<int> propertyKeys;
    std::vector<int> idPropertyKeys;
};

void checkClassRows(const std::vector<ClassRow>& table) {
    for (const auto& row : table) {
        SCOPED_TRACE(row.typeKey);
        auto object = make(row.typeKey);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->coreTypes(), row.coreTypes);
        EXPECT_EQ(object->propertyKeys(), row.propertyKeys);
        EXPECT_EQ(object->idPropertyKeys(), row.idPropertyKeys);
    }
}

TEST(AnimationFamilyTest, EveryClassAnswersItsTypeAndKeySets) {
    const std::vector<ClassRow> table = {
        {25, {25, 405}, {51, 52}, {51, 52}},
        {26, {26, 405}, {71, 53}, {71}},
        {27, {27, 405, 600}, {54, 55, 73, 282, 382}, {54, 282}},
        {28, {28, 139, 175}, {63, 64, 65, 66}, {}},
        {30, {30, 170, 29, 405}, {70, 68, 69, 72, 67}, {69, 72}},
        {31,
         {31, 550, 27, 405},
         {56,  57,  58,  59,  60,  61,   62,   132,  133, 134, 256, 266,
          275, 278, 376, 531, 532, 1017, 1031, 1032, 54,  55,  73,  282},
         {54, 282}},
        {37, {37, 170, 29, 405}, {88, 68, 69, 72, 67}, {69, 72}},
        {50, {50, 170, 29, 405}, {122, 68, 69, 72, 67}, {122, 69, 72}},
        {53,
         {53, 551, 27, 405},
         {142, 250, 251, 252, 253, 254, 852, 255, 771, 767, 768, 769, 947, 948, 960, 54, 55, 73,
          282},
         {142, 54, 282}},
        {56, {56, 55, 54, 405}, {140, 231, 402, 137, 138, 139, 311}, {137, 311}},
        {57, {57, 54, 405}, {143, 144, 145, 754, 137, 138, 139, 311}, {137, 311}},
        {58, {58, 55, 54, 405}, {402, 137, 138, 139, 311}, {137, 311}},
        {59, {59, 55, 54, 405}, {141, 232, 402, 137, 138, 139, 311}, {137, 311}},
        {61, {61, 145, 60, 66, 405}, {149, 292, 146, 147, 148, 536, 944, 945, 946}, {149, 146}},
        {62, {62, 60, 66, 405}, {146, 147, 148, 536, 944, 945, 946}, {146}},
        {63, {63, 60, 66, 405}, {146, 147, 148, 536, 944, 945, 946}, {146}},
        {64, {64, 60, 66, 405}, {146, 147, 148, 536, 944, 945, 946}, {146}},
        {65, {65, 66, 405}, {150, 151, 152, 158, 159, 160, 349, 350, 537}, {150, 151, 350}},
        {68, {68, 67, 476, 405}, {155, 153, 154}, {155, 153}},
        {70, {70, 69, 67, 476, 405}, {157, 156, 155, 153, 154}, {155, 153}},
        {71, {71, 69, 67, 476, 405}, {156, 155, 153, 154}, {155, 153}},
        {73, {73, 72, 60, 66, 405}, {146, 147, 148, 536, 944, 945, 946}, {146}},
        {75, {75, 74, 405}, {166, 170, 165, 169}, {170, 165}},
        {76, {76, 527, 72, 60, 66, 405}, {167, 146, 147, 148, 536, 944, 945, 946}, {167, 146}},
        {77, {77, 74, 405}, {168, 297, 736, 298, 170, 165, 169}, {168, 736, 170, 165}},
        {78,
         {78, 65, 66, 405},
         {171, 150, 151, 152, 158, 159, 160, 349, 350, 537},
         {171, 150, 151, 350}},
        {84, {84, 170, 29, 405}, {181, 68, 69, 72, 67}, {69, 72}},
        {96, {96, 97, 93, 11, 10, 405}, {199, 201, 200, 198, 3, 4, 544, 5, 6, 130}, {198, 5}},
        {98, {98, 97, 93, 11, 10, 405}, {202, 200, 198, 3, 4, 544, 5, 6, 130}, {198, 5}},
        {114,
         {114, 654, 54, 405},
         {225, 399, 868, 924, 224, 137, 138, 139, 311},
         {399, 224, 137, 311}},
        {115, {115, 116, 125}, {227, 400, 226, 980, 230}, {227, 400, 226}},
        {117, {117, 116, 125}, {228, 227, 400, 226, 980, 230}, {227, 400, 226}},
        {118, {118, 116, 125}, {229, 227, 400, 226, 980, 230}, {227, 400, 226}},
        {122, {122, 121, 10, 405}, {401, 237, 3, 4, 544, 5, 6, 130}, {237, 5}},
        {123, {123, 121, 10, 405}, {238, 237, 3, 4, 544, 5, 6, 130}, {237, 5}},
        {124, {124, 121, 10, 405}, {239, 237, 3, 4, 544, 5, 6, 130}, {237, 5}},
        {126, {126, 125}, {240, 541, 226, 980, 230}, {240, 226}},
        {138, {138, 139, 175}, {732, 733, 63, 64, 65, 66}, {}},
        {142, {142, 170, 29, 405}, {280, 68, 69, 72, 67}, {69, 72}},
        {143, {143, 27, 405}, {54, 55, 73, 282}, {54, 282}},
        {149, {149, 151, 54, 405}, {137, 138, 139, 311}, {137, 311}},
        {150, {150, 151, 54, 405}, {137, 138, 139, 311}, {137, 311}},
        {151, {151, 54, 405}, {137, 138, 139, 311}, {137, 311}},
        {155, {155, 658}, {468, 965, 961}, {961}},
        {163, {163, 10, 405}, {337, 338, 339, 340, 3, 4, 544, 5, 6, 130}, {5}},
        {168, {168, 125}, {389, 226, 980, 230}, {389, 226}},
        {169, {169, 615}, {392, 391, 393, 394}, {392, 391}},
        {171, {171, 29, 405}, {72, 67}, {72}},
        {172, {172, 151, 54, 405}, {404, 137, 138, 139, 311}, {404, 137, 311}},
        {173, {173, 54, 405}, {403, 137, 138, 139, 311}, {403, 137, 311}},
        {174, {174, 175}, {405, 406, 407}, {}},
        {450, {450, 170, 29, 405}, {631, 68, 69, 72, 67}, {69, 72}},
        {479, {479, 478, 477}, {646}, {646}},
        {481, {481, 480, 477}, {647}, {}},
        {482, {482, 476, 405}, {648, 649, 650, 153, 154}, {648, 649, 153}},
        {483, {483, 480, 477}, {651}, {}},
        {484, {484, 480, 477}, {652}, {}},
        {485, {485, 601, 480, 477}, {653}, {653}},
        {486, {486, 480, 477}, {654}, {}},
        {487, {487, 125}, {657, 658, 453, 454, 659, 226, 980, 230}, {657, 659, 226}},
        {496, {496, 478, 477}, {677}, {}},
        {497, {497, 482, 476, 405}, {648, 649, 650, 153, 154}, {648, 649, 153}},
        {505, {505, 480, 477}, {689}, {}},
        {528, {528, 527, 72, 60, 66, 405}, {737, 146, 147, 148, 536, 944, 945, 946}, {737, 146}},
        {552, {552, 551, 27, 405, 560}, {54, 55, 73, 282, 805}, {54, 282, 805}},
        {557, {557, 550, 27, 405, 560}, {54, 55, 73, 282, 805}, {54, 282, 805}},
        {601, {601, 480, 477}, {653}, {653}},
        {602, {602, 601, 480, 477}, {653}, {653}},
        {614, {614, 615}, {871, 923, 391, 393, 394}, {391}},
        {630, {630, 601, 480, 477}, {653}, {653}},
        {646, {646, 125}, {930, 226, 980, 230}, {930, 226}},
        {647, {647, 476, 405}, {931, 153, 154}, {931, 153}},
        {652, {652, 671, 125}, {952, 226, 980, 230}, {952, 226}},
        {654, {654, 54, 405}, {224, 137, 138, 139, 311}, {224, 137, 311}},
        {658, {658}, {965, 961}, {961}},
        {659, {659, 658}, {962, 965, 961}, {962, 961}},
        {660, {660, 658}, {963, 964, 965, 961}, {961}},
        {665, {665, 658}, {965, 961}, {961}},
        {666, {666, 658}, {965, 961}, {961}},
        {667, {667, 478, 477}, {977, 978}, {977}},
        {669, {669, 658}, {965, 961}, {961}},
        {672, {672, 671, 125}, {1011, 226, 980, 230}, {226}},
        {973, {973, 658}, {965, 961}, {961}},
        {1037, {1037, 671, 125}, {226, 980, 230}, {226}},
        {1038, {1038, 482, 476, 405}, {648, 649, 650, 153, 154}, {648, 649, 153}},
        {1067, {1067, 170, 29, 405}, {1068, 68, 69, 72, 67}, {69, 72}},
    };
    checkClassRows(table);
}

// Animation members whose writing departs from "written when not the default".
TEST(AnimationFamilyTest, DeparturesWriteOnlyWhatTheirRulesAllow) {
    const Id linked(1, 2);
    const std::vector<IrregularCase> cases = {
        {"new timeline writes only its name", 31, {{55, std::string("walk")}}, {55}, {55}, {55}},
        {"unset work area is left out", 31, {{60, int64_t{-1}}, {61, int64_t{-1}}}, {}, {}, {}},
        {"work area and view state",
         31,
         {{61, int64_t{24}}, {60, int64_t{2}}, {132, int64_t{7}}, {134, int64_t{2147483647}}},
         {60, 61},
         {60, 61},
         {60, 61, 132, 134}},
        {"view end at 2^31 is the default", 31, {{134, int64_t{2147483648}}}, {}, {}, {}},
        {"keyed object without a runtime target", 25, {{52, linked}}, {}, {}, {52}},
        {"fresh key frame", 30, {{70, 0.0}, {67, int64_t{0}}}, {}, {}, {}},
        {"key frame writes its owner only to snapshots",
         30,
         {{72, linked}, {67, int64_t{3}}, {70, 2.0}, {68, int64_t{2}}},
         {67, 68, 70},
         {67, 68, 70},
         {72, 67, 68, 70}},
        {"cubic ease at its defaults", 28, {{63, 0.42}, {66, 1.0}}, {}, {}, {}},
        {"cubic value handles only in editor copies",
         138,
         {{63, 0.5}, {732, true}, {733, 0.5}},
         {63},
         {63, 732, 733},
         {63, 732, 733}},
        {"elastic ease in", 174, {{405, int64_t{0}}}, {405}, {405}, {405}},
        {"state machine panels",
         53,
         {{767, true}, {255, 200.0}, {771, 200.0}, {947, int64_t{0}}, {55, std::string("m")}},
         {55},
         {55, 767},
         {55, 255, 767, 947}},
        {"layer flags only in editor copies",
         57,
         {{754, int64_t{1}}, {144, 3.0}},
         {},
         {754},
         {144, 754}},
        {"animation state writer order",
         61,
         {{149, linked}, {292, 2.0}, {147, 1.0}, {536, int64_t{3}}, {946, 88.0}},
         {536, 292, 149},
         {536, 147, 292, 149},
         {147, 536, 946, 292, 149}},
        {"new transition writes nothing",
         65,
         {{349, int64_t{1}}, {537, int64_t{1}}, {158, int64_t{0}}},
         {},
         {},
         {}},
        {"interpolation type without an interpolator stays in snapshots",
         65,
         {{349, int64_t{2}}},
         {},
         {},
         {349}},
        {"interpolation type with an interpolator",
         65,
         {{350, linked}, {349, int64_t{2}}},
         {349, 350},
         {349, 350},
         {349, 350}},
        {"blend transition without an interpolator",
         78,
         {{349, int64_t{0}}, {171, linked}},
         {171},
         {171},
         {349, 171}},
        {"direct blend animation writer order",
         77,
         {{298, int64_t{1}}, {297, 50.0}, {168, linked}, {165, linked}, {736, linked}},
         {165, 168, 297, 298},
         {165, 168, 297, 298},
         {165, 168, 297, 736, 298}},
        {"input public only in editor copies",
         59,
         {{402, true}, {232, true}},
         {},
         {402},
         {402, 232}},
        {"colour comparator at dark grey", 483, {{651, int64_t{0xFF1D1D1D}}}, {}, {}, {}},
        {"colour comparator at transparent black", 483, {{651, int64_t{0}}}, {651}, {651}, {651}},
        {"number condition",
         70,
         {{157, 2.5}, {156, int64_t{3}}, {153, linked}},
         {156, 157},
         {156, 157},
         {153, 156, 157}},
        {"scripted condition writes only its script",
         647,
         {{931, linked}, {154, FractionalIndex(0, 1)}},
         {931},
         {931},
         {154, 931}},
        {"bool change at its default 1", 117, {{228, int64_t{1}}}, {}, {}, {}},
        {"bool change to false", 117, {{228, int64_t{0}}}, {228}, {228}, {228}},
        {"action owner and order only in snapshots",
         118,
         {{226, linked}, {230, FractionalIndex(0, 1)}, {980, int64_t{2}}},
         {980},
         {980},
         {226, 980, 230}},
        {"view-model change writes its editor flag last",
         487,
         {{658, true}, {453, int64_t{1}}, {657, linked}},
         {453},
         {453, 658},
         {657, 658, 453}},
        {"relative listener path stays out of runtime files",
         114,
         {{868, core::IdList{Id(1, 1)}}, {924, true}},
         {},
         {924},
         {868, 924}},
        {"absolute listener path", 114, {{868, core::IdList{Id(1, 1)}}}, {868}, {868}, {868}},
        {"emptied listener path is still written",
         114,
         {{868, core::IdList{Id(1, 1)}}, {868, core::IdList{}}},
         {868},
         {868},
         {868}},
        {"listener without a target keeps its name and machine in snapshots",
         654,
         {{138, std::string("tap")}, {137, linked}},
         {138},
         {138},
         {137, 138}},
        {"relative fire trigger path stays out of runtime files",
         614,
         {{871, core::IdList{Id(1, 1)}}, {923, true}},
         {},
         {923},
         {871, 923}},
        {"fire action owner and order only in snapshots",
         169,
         {{391, linked}, {394, FractionalIndex(0, 1)}, {393, int64_t{1}}},
         {393},
         {393},
         {391, 393, 394}},
        {"pointer input at its defaults", 155, {{468, int64_t{0}}, {965, int64_t{0}}}, {}, {}, {}},
        {"view-model input relative flag only in editor copies",
         660,
         {{964, true}},
         {},
         {964},
         {964}},
        {"traversal kind", 672, {{1011, int64_t{3}}}, {1011}, {1011}, {1011}},
        {"nested simple animation playing",
         96,
         {{201, true}, {199, 1.0}, {200, 1.0}},
         {201},
         {201},
         {201}},
        {"nested input in a host machine only in snapshots", 173, {{403, linked}}, {}, {}, {403}},
        {"nested artboard folder only in snapshots", 172, {{404, linked}}, {}, {}, {404}},
    };
    checkIrregularCases(cases);
}

// Rules that only keep keys out of runtime files hold while everything is
// exported, and snapshots exported with everything still keep those keys.
TEST(AnimationFamilyTest, RuntimeOnlyRulesHoldWhenExportingEverything) {
    const core::ExportScope all({.exportAll = true});
    auto transition = make(65);
    transition->setPropertyCore(349, int64_t{2});
    auto written = runtimeKeys(runtimeBytes(*transition, 5, all));
    EXPECT_EQ(std::count(written.begin(), written.end(), 349), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), 350), 0);
    // Every stored key but the unset order, which has no snapshot form.
    EXPECT_EQ(backupKeys(*transition, all),
              (std::vector<int64_t>{150, 151, 152, 158, 160, 349, 350, 537}));

    for (auto [type, path, relative] : {std::tuple{114, 868, 924}, std::tuple{614, 871, 923}}) {
        auto object = make(type);
        object->setPropertyCore(path, core::IdList{Id(1, 1)});
        object->setPropertyCore(relative, true);
        written = runtimeKeys(runtimeBytes(*object, 5, all));
        EXPECT_EQ(std::count(written.begin(), written.end(), path), 0) << type;
        EXPECT_EQ(std::count(written.begin(), written.end(), relative), 0) << type;
        const auto kept = backupKeys(*object, all);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), path), 1) << type;
    }
}

// In a document the interpolator must be held there: an id left pointing at a
// removed one (while undo re-creates it, say) writes no interpolation either.
TEST(AnimationFamilyTest, TransitionInterpolationNeedsAHeldInterpolator) {
    KavoCoreContext context;
    auto interpolator = make(28);
    context.addObject(interpolator);
    auto transition = make(65);
    transition->setPropertyCore(349, int64_t{2});
    transition->setPropertyCore(350, Id(9, 9));
    transition->setContext(&context);
    EXPECT_EQ(runtimeKeys(runtimeBytes(*transition)), std::vector<int>{});
    transition->setPropertyCore(350, interpolator->id());
    EXPECT_EQ(runtimeKeys(runtimeBytes(*transition)), (std::vector<int>{349, 350}));
    EXPECT_EQ(backupKeys(*transition), (std::vector<int64_t>{349, 350}));
    transition->setContext(nullptr);
}

TEST(AnimationFamilyTest, NoneOnAUintGoesOutAsItsThirtyTwoBitPattern) {
    const core::ExportScope all({.exportAll = true});
    auto timeline = make(31);
    const auto bytes = runtimeBytes(*timeline, 5, all);
    // fps 60, duration 60, speed 1.0, loop 0, then the unset work start.
    const std::vector<uint8_t> workStart = {60, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 61};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), workStart.begin(), workStart.end()),
              bytes.end());
}

// A snapshot export that asks for singles gets 4-byte doubles; the same
// object's other snapshots and its changes keep full precision.
TEST(AnimationFamilyTest, SnapshotDoublesFollowTheExportScope) {
    auto timeline = make(31);
    timeline->setPropertyCore(58, 0.1);
    const auto doubleBytes = [&](const core::ExportScope& scope) {
        core::CoopFileObject record;
        timeline->writeBackup(record, scope);
        for (const auto& [key, property] : record.properties) {
            if (key == 58) return property.data.size();
        }
        return size_t{0};
    };
    EXPECT_EQ(doubleBytes(core::ExportScope({.singleDoubles = true})), 4u);
    EXPECT_EQ(doubleBytes(plainScope), 8u);
    EXPECT_EQ(KavoDoubleType::instance().serialize(0.1).size(), 8u);
}

TEST(AnimationFamilyTest, ExportingEverythingSnapshotsEveryCreatableType) {
    const core::ExportScope all({.exportAll = true});
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        auto object = make(type.key);
        const std::vector<int64_t> written = backupKeys(*object, all);
        for (int key : object->propertyKeys()) {
            const PropertyDefinition* def = findPropertyDefinition(key);
            if (!storesValue(*def) || !def->backup || def->field == FieldKind::fractionalIndex)
                continue;
            if (def->hiddenWhile != 0 || writesOwnShapeRule(*object, key)) continue;
            EXPECT_EQ(std::count(written.begin(), written.end(), key), 1)
                << type.name << " " << key;
        }
    }
}

// A key written by a hand-written level (the drawable and path flag words)
// must not come out a second time from a generated one: readers take a record
// with a key twice as corrupt, whichever scope wrote it.
TEST(GeneratedBasesTest, NoCreatableTypeWritesAKeyTwice) {
    const core::ExportScope all({.exportAll = true, .editorCopy = true, .conditionalExport = true});
    const core::ExportScope parts({.editorCopy = true, .conditionalExport = true});
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        auto object = make(type.key);
        for (const core::ExportScope* scope : {&plainScope, &parts, &all}) {
            std::vector<int> written = runtimeKeys(runtimeBytes(*object, 5, *scope));
            std::sort(written.begin(), written.end());
            const auto twice = std::adjacent_find(written.begin(), written.end());
            EXPECT_EQ(twice, written.end())
                << type.name << " writes key " << (twice == written.end() ? -1 : *twice) << " twice";
        }
    }
    // The flag words still go out once while everything is exported.
    const auto countIn = [&](int typeKey, int key) {
        const auto written = runtimeKeys(runtimeBytes(*make(typeKey), 5, all));
        return std::count(written.begin(), written.end(), key);
    };
    EXPECT_EQ(countIn(3, 129), 1);   // shape
    EXPECT_EQ(countIn(7, 128), 1);   // rectangle
    EXPECT_EQ(countIn(619, 128), 1); // list path
}

// A nested animation whose hooks record what they saw.
class RecordingSimpleAnimation : public NestedSimpleAnimation {
public:
    std::vector<std::pair<double, double>> speeds;

protected:
    void speedChanged(double from, double to) override { speeds.emplace_back(from, to); }
};

class RecordingRemapAnimation : public NestedRemapAnimation {
public:
    int syncs = 0;
    double lastTime = -1;

protected:
    void timeChanged(double /*from*/, double to) override {
        ++syncs;
        lastTime = to;
    }
};

// The stored value the public setter passes through the replaceable setter.
class ForwardingNestedNumber : public NestedNumber {
public:
    std::vector<double> forwarded;
    void nestedValueCore(double value) override {
        forwarded.push_back(value);
        NestedNumber::nestedValueCore(value);
    }
};

TEST(AnimationLayersTest, BoundSpeedIsReadAndHookedButNeverWritten) {
    KavoCoreContext context;
    RecordingSimpleAnimation animation;
    Announcements seen;
    animation.addBoundListener(199, seen.boundListener);
    animation.setContext(&context);
    animation.speedBind(2.0);  // not yet valid: the bound layer still runs the hook
    EXPECT_EQ(animation.speed(), 2.0);
    EXPECT_EQ(animation.speeds, (std::vector<std::pair<double, double>>{{1.0, 2.0}}));
    EXPECT_EQ(seen.bound, (std::vector<std::pair<CoreValue, CoreValue>>{{2.0, 2.0}}));
    EXPECT_TRUE(runtimeBytes(animation).empty());
    EXPECT_TRUE(backupKeys(animation).empty());
    // The stored value again clears the binding and stores nothing new.
    animation.setSpeed(1.0);
    EXPECT_FALSE(animation.speedBound().has_value());
    EXPECT_EQ(animation.speed(), 1.0);
    EXPECT_EQ(animation.speedCore(), 1.0);
    // Stored changes run the hook only once the object is valid.
    animation.setSpeed(3.0);
    EXPECT_EQ(animation.speeds.size(), 1u);
    animation.setValidated(true);
    animation.setSpeed(4.0);
    EXPECT_EQ(animation.speeds.back(), std::make_pair(3.0, 4.0));
    animation.setContext(nullptr);
}

TEST(AnimationLayersTest, AnimatedTimeSyncsOnSetAndClear) {
    KavoCoreContext context;
    RecordingRemapAnimation animation;
    animation.setContext(&context);
    animation.timeCore(0.25);
    EXPECT_EQ(animation.syncs, 0);  // not valid yet
    animation.setTimeAnimated(0.75);
    EXPECT_EQ(animation.syncs, 1);
    EXPECT_EQ(animation.lastTime, 0.75);
    animation.setTimeAnimated(std::nullopt);
    EXPECT_EQ(animation.syncs, 2);
    EXPECT_EQ(animation.lastTime, 0.25);
    animation.timeBind(0.5);
    EXPECT_EQ(animation.syncs, 3);
    EXPECT_EQ(runtimeKeys(runtimeBytes(animation)), std::vector<int>{202});
    // Setting the override drops the binding and reports from the stored layer.
    Announcements seen;
    animation.addListener(202, seen.listener);
    animation.setTimeAnimated(0.9);
    EXPECT_FALSE(animation.timeBound().has_value());
    EXPECT_EQ(seen.changes, (std::vector<std::pair<CoreValue, CoreValue>>{{0.25, 0.9}}));
    animation.setContext(nullptr);
}

TEST(AnimationLayersTest, MixAndPlayingCarryAllThreeLayers) {
    KavoCoreContext context;
    NestedSimpleAnimation animation;
    animation.setContext(&context);
    animation.mixBind(0.5);
    animation.isPlayingBind(true);
    EXPECT_EQ(animation.getProperty(200), CoreValue(0.5));
    EXPECT_EQ(animation.getProperty(201), CoreValue(true));
    context.startAnimating();
    animation.setMix(0.25);  // drops the binding, keys the override
    context.stopAnimating();
    EXPECT_EQ(animation.mixAnimated(), 0.25);
    EXPECT_FALSE(animation.mixBound().has_value());
    EXPECT_EQ(animation.mixCore(), 1.0);
    // Writers take the stored layer only.
    EXPECT_TRUE(runtimeBytes(animation).empty());
    EXPECT_TRUE(backupKeys(animation).empty());
    animation.setContext(nullptr);
}

TEST(AnimationLayersTest, NestedInputValueStoresThroughTheReplaceableSetter) {
    ForwardingNestedNumber input;
    input.setNestedValue(2.0);
    input.setNestedValue(2.0);
    input.setPropertyCore(239, 3.0);
    EXPECT_EQ(input.forwarded, (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(input.nestedValue(), 3.0);
}

TEST(AnimationLayersTest, BoundKeyFrameValuesAndTransitionDuration) {
    KavoCoreContext context;
    KeyFrameColor key;
    key.setContext(&context);
    key.valueBind(int64_t{0xFFFF0000});
    EXPECT_EQ(key.value(), 0xFFFF0000);
    EXPECT_TRUE(runtimeBytes(key).empty());
    EXPECT_TRUE(backupKeys(key).empty());
    key.setValue(int64_t{0xFFFF0000});  // equal to the bound value: still clears it and stores
    EXPECT_FALSE(key.valueBound().has_value());
    EXPECT_EQ(key.valueCore(), 0xFFFF0000);
    EXPECT_EQ(runtimeKeys(runtimeBytes(key)), std::vector<int>{88});
    key.setContext(nullptr);

    StateTransition transition;
    transition.setContext(&context);
    transition.durationBind(int64_t{500});
    EXPECT_EQ(transition.duration(), 500);
    EXPECT_TRUE(runtimeBytes(transition).empty());
    EXPECT_TRUE(backupKeys(transition).empty());
    transition.setDuration(500);
    EXPECT_FALSE(transition.durationBound().has_value());
    EXPECT_EQ(transition.durationCore(), 500);
    EXPECT_EQ(backupKeys(transition), std::vector<int64_t>{158});
    transition.setContext(nullptr);

    KeyFrameDouble number;
    number.valueCore(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(number.value(), 0.0);
    number.valueCore(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isinf(number.value()));
}

// The playing value is view state: the editor hears of it before its hook runs.
class RecordingNumberInput : public StateMachineNumber {
public:
    std::vector<int>* log = nullptr;

protected:
    void playbackValueChanged(double, double) override { log->push_back(-231); }
};

TEST(AnimationLayersTest, PlaybackValueTellsTheEditorBeforeItsHook) {
    EditorRecordingContext context;
    RecordingNumberInput input;
    input.log = &context.keys;
    input.setContext(&context);
    input.setValidated(true);
    input.setPlaybackValue(1.0);
    EXPECT_EQ(context.keys, (std::vector<int>{231, -231}));
    input.setContext(nullptr);
}

// A component whose name comes from elsewhere: reads by key see it too.
class RenamedLayer : public StateMachineLayer {
public:
    const std::string& name() const override { return shown; }
    std::string shown = "shown";
};

TEST(AnimationLayersTest, ComponentNameIsReadThroughTheOverridableGetter) {
    RenamedLayer layer;
    layer.setName("stored");
    EXPECT_EQ(layer.getProperty(138), CoreValue(std::string("shown")));
    // Writers keep the stored name.
    core::CoopFileObject record;
    layer.writeBackup(record, plainScope);
    const core::ObjectProperty* name = record.properties.find(138);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->data, KavoStringType::instance().serialize(std::string("stored")));
}

// A channel edit changes the stored colour and leaves a bound colour bound;
// animated and bound channels splice into their own layer of the colour.
TEST(ColourChannelTest, ChannelsEditTheirOwnLayerOfTheColour) {
    KavoCoreContext context;
    SolidColor color;
    color.setContext(&context);
    color.colorValueBind(int64_t{0xFF00FF00});
    color.setColorGreen(0xFF);  // already in effect: nothing
    EXPECT_EQ(color.colorValueCore(), 0xFF747474);
    color.setColorGreen(0x10);
    EXPECT_EQ(color.colorValueCore(), 0xFF741074);
    EXPECT_EQ(color.colorValueBound(), 0xFF00FF00);
    EXPECT_EQ(color.colorGreen(), 0xFF);
    color.colorValueBind(std::nullopt);

    context.startAnimating();
    color.setColorRed(0x20);
    context.stopAnimating();
    EXPECT_EQ(color.colorValueAnimated(), 0xFF201074);
    EXPECT_EQ(color.colorValueCore(), 0xFF741074);
    color.colorRedAnimate(std::nullopt, false);
    EXPECT_FALSE(color.colorValueAnimated().has_value());

    color.colorBlueBind(0x01);
    color.colorBlueBind(std::nullopt);
    EXPECT_FALSE(color.colorValueBound().has_value());
    color.colorBlueBind(0x01);
    color.colorGreenBind(0x02);
    color.colorBlueBind(std::nullopt);
    EXPECT_EQ(color.colorValueBound(), 0xFF740274);
    color.setContext(nullptr);
}

// An animated channel keys the channel, not the colour.
TEST(ColourChannelTest, AnimatedChannelCarriesTheAutoKey) {
    struct KeyRecordingContext : KavoCoreContext {
        std::vector<std::pair<int, bool>> keyed;
        void changeAnimatedProperty(core::Core&, core::PropertyKey key, bool autoKey) override {
            keyed.emplace_back(key, autoKey);
        }
    } context;
    SolidColor color;
    color.setContext(&context);
    color.colorAlphaAnimate(0x80, true);
    // The colour, its channel hearing of it, then the channel's own report.
    EXPECT_EQ(context.keyed,
              (std::vector<std::pair<int, bool>>{{37, false}, {218, false}, {218, true}}));
    EXPECT_EQ(color.colorValue(), 0x80747474);
    color.setContext(nullptr);
}

// A solid colour that logs its hook next to what listeners hear.
class LoggingSolidColor : public SolidColor {
public:
    std::vector<std::pair<int, CoreValue>>* log = nullptr;

protected:
    void colorValueChanged(int64_t, int64_t to) override { log->emplace_back(-37, to); }
};

TEST(ColourChannelTest, ChannelsHearTheColourBeforeItsHook) {
    std::vector<std::pair<int, CoreValue>> heard;
    LoggingSolidColor color;
    color.log = &heard;
    std::vector<core::PropertyListenerRef> listeners;
    for (int key : {37, 118, 136, 210, 218}) {
        listeners.push_back(core::makeListener(
            [&heard, key](const CoreValue&, const CoreValue& to) { heard.emplace_back(key, to); }));
        color.addListener(key, listeners.back());
    }
    color.setValidated(true);
    color.setColorAlpha(0x80);
    EXPECT_EQ(heard, (std::vector<std::pair<int, CoreValue>>{{37, int64_t{0x80747474}},
                                                             {218, int64_t{0x80}},
                                                             {-37, int64_t{0x80747474}},
                                                             {218, int64_t{0x80}}}));
    heard.clear();
    color.setColorValue(0x80741174);  // only green differs
    EXPECT_EQ(heard,
              (std::vector<std::pair<int, CoreValue>>{
                  {37, int64_t{0x80741174}}, {136, int64_t{0x11}}, {-37, int64_t{0x80741174}}}));
    // The same while animating: the animated layer's channels hear it.
    KavoCoreContext context;
    color.setContext(&context);
    context.startAnimating();
    heard.clear();
    color.setColorValue(0x80741175);
    context.stopAnimating();
    color.setContext(nullptr);
    EXPECT_EQ(heard,
              (std::vector<std::pair<int, CoreValue>>{
                  {37, int64_t{0x80741175}}, {210, int64_t{0x75}}, {-37, int64_t{0x80741175}}}));
}

// ---- Text family ----

const std::vector<FamilyRow>& textFamilyRows() {
    using F = FieldKind;
    const auto run = RuntimeMode::runtime;
    const auto none = RuntimeMode::none;
    const auto full = RuntimeMode::editorOnly;
    static const std::vector<FamilyRow> rows = {
        {281, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {284, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {287, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {285, 134, 134, F::doubleValue, 0.0, run, "BSADH"},
        {286, 134, 134, F::doubleValue, 0.0, run, "BSADH"},
        {310, 134, 134, F::boolean, true, none, "BHV"},
        {366, 134, 134, F::doubleValue, 0.0, run, "BSADH"},
        {367, 134, 134, F::doubleValue, 0.0, run, "BSADH"},
        {371, 134, 134, F::doubleValue, 0.0, run, "BSADH"},
        {377, 134, 134, F::uint, int64_t{0}, run, "BSH"},
        {683, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {446, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {685, 134, 134, F::uint, int64_t{0}, run, "BSDH"},
        {703, 134, 134, F::boolean, true, run, "BSH"},
        {315, 134, 134, F::boolean, true, run, "BSH"},
        {932, 134, 134, F::id, Id(), run, "BSDH"},
        {1026, 134, 134, F::uint, int64_t{0}, run, "BSH"},
        // The trim bytes reach journal, peers and files only through 1026.
        {1027, 134, 134, F::uint, int64_t{0}, none, "SADP"},
        {1028, 134, 134, F::uint, int64_t{0}, none, "SADP"},
        {272, 135, 135, F::id, Id(), run, "BSAH"},
        {268, 135, 135, F::string, std::string(), run, "BSADH"},
        {398, 135, 135, F::doubleValue, 98.0, none, "BV"},
        {274, 573, 137, F::doubleValue, 12.0, run, "BSADH"},
        {370, 573, 573, F::doubleValue, -1.0, run, "BSADH"},
        {390, 573, 573, F::doubleValue, 0.0, run, "BSADH"},
        {279, 573, 573, F::id, Id(), run, "BSDH"},
        {341, 573, 573, F::string, std::string(), full, "BSH"},
        {342, 573, 573, F::string, std::string(), full, "BS"},
        {353, 573, 573, F::boolean, false, full, "BS"},
        {289, 144, 144, F::uint, int64_t{0}, run, "BSH"},
        {288, 144, 144, F::doubleValue, 0.0, run, "BSADH"},
        {356, 164, 164, F::uint, int64_t{0}, run, "BSH"},
        {357, 164, 164, F::uint, int64_t{1}, run, "BSAH"},
        {1071, 1069, 1069, F::doubleValue, 0.0, run, "BSADH"},
        {335, 159, 159, F::uint, int64_t{0}, run, "BSH"},
        {328, 159, 159, F::doubleValue, 0.0, run, "BSADH"},
        {329, 159, 159, F::doubleValue, 0.0, run, "BSADH"},
        {324, 159, 159, F::doubleValue, 1.0, run, "BSADH"},
        {322, 159, 159, F::doubleValue, 0.0, run, "BSADH"},
        {323, 159, 159, F::doubleValue, 0.0, run, "BSADH"},
        {332, 159, 159, F::doubleValue, 0.0, run, "BSADH"},
        {330, 159, 159, F::doubleValue, 1.0, run, "BSADH"},
        {331, 159, 159, F::doubleValue, 1.0, run, "BSADH"},
        {327, 158, 158, F::doubleValue, 0.0, run, "BSADH"},
        {336, 158, 158, F::doubleValue, 1.0, run, "BSADH"},
        {334, 158, 158, F::doubleValue, 1.0, run, "BSADH"},
        {316, 158, 158, F::uint, int64_t{0}, run, "BSH"},
        {325, 158, 158, F::uint, int64_t{0}, run, "BSH"},
        {326, 158, 158, F::uint, int64_t{0}, run, "BSH"},
        {333, 158, 158, F::boolean, false, run, "BSH"},
        {317, 158, 158, F::doubleValue, 0.0, run, "BSADH"},
        {318, 158, 158, F::doubleValue, 1.0, run, "BSADH"},
        {319, 158, 158, F::doubleValue, 0.0, run, "BSADH"},
        {378, 158, 158, F::id, Id(), run, "BSH"},
        {778, 546, 547, F::id, Id(), run, "BSH"},
        {320, 162, 162, F::uint, int64_t{0}, run, "BSH"},
        {321, 162, 162, F::doubleValue, 0.0, run, "BSADH"},
        {779, 547, 547, F::boolean, false, run, "BSADH"},
        {782, 547, 547, F::boolean, true, run, "BSADH"},
        {783, 547, 547, F::doubleValue, 0.0, run, "BSADH"},
        {784, 547, 547, F::doubleValue, 1.0, run, "BSADH"},
        {785, 547, 547, F::doubleValue, 1.0, run, "BSADH"},
        {786, 547, 547, F::doubleValue, 0.0, run, "BSADH"},
        {817, 569, 569, F::string, std::string(), run, "BSDH"},
        {818, 569, 569, F::doubleValue, 5.0, run, "BSADH"},
        {819, 569, 569, F::doubleValue, 98.0, none, "BV"},
        {979, 569, 569, F::boolean, true, run, "BSDH"},
        {222, 569, 569, F::uint, int64_t{0}, run, "BSDH"},
        {1094, 569, 569, F::uint, int64_t{0}, run, "BSDH"},
        {1095, 569, 569, F::boolean, false, run, "BSDH"},
        {1099, 569, 569, F::boolean, false, run, "BSD"},
    };
    return rows;
}

TEST(TextFamilyTest, EveryRowMatchesItsDefinitionAndFreshObject) {
    checkFamilyRows(textFamilyRows());
}

// The editor properties (310, 398, 819) tell the file's delegates and are
// re-announced journaled but never sent.
TEST(TextFamilyTest, ChangesCarryEachRowsSyncAndEditorNotice) {
    checkFamilyNotices(textFamilyRows());
}

TEST(TextFamilyTest, EveryClassAnswersItsTypeAndKeySets) {
    const std::vector<int> component = {3, 4, 544, 5, 6, 130};
    const std::vector<int> drawable = {23,  450, 477, 129, 13,  14,  176, 806, 807,
                                       808, 809, 864, 865, 810, 811, 15,  16,  17,
                                       244, 18,  3,   4,   544, 5,   6,   130};
    const auto with = [](std::vector<int> own, const std::vector<int>& inherited) {
        own.insert(own.end(), inherited.begin(), inherited.end());
        return own;
    };
    const std::vector<int> drawableTypes = {13, 2, 38, 91, 11, 10, 405};
    const std::vector<int> style = with({274, 370, 390, 279, 341, 342, 353}, component);
    std::vector<ClassRow> table = {
        {134,
         with({134}, drawableTypes),
         with({281, 284, 287, 285, 286, 310, 366, 367, 371, 377, 683, 446, 685, 703, 315, 932, 1026,
               1027, 1028},
              drawable),
         {932, 5}},
        {135, {135, 10, 405}, with({272, 268, 398}, component), {272, 5}},
        {573, {573, 11, 10, 405}, style, {279, 5}},
        {137, {137, 573, 11, 10, 405}, style, {279, 5}},
        {144, {144, 10, 405}, with({289, 288}, component), {5}},
        {164, {164, 10, 405}, with({356, 357}, component), {5}},
        {1069, {1069, 11, 10, 405}, with({1071}, component), {5}},
        {159,
         {159, 11, 10, 405},
         with({335, 328, 329, 324, 322, 323, 332, 330, 331}, component),
         {5}},
        {158,
         {158, 11, 10, 405},
         with({327, 336, 334, 316, 325, 326, 333, 317, 318, 319, 378}, component),
         {378, 5}},
        {162, {162, 161, 160, 10, 405}, with({320, 321}, component), {5}},
        {547,
         {547, 546, 160, 10, 405},
         with({779, 782, 783, 784, 785, 786, 778}, component),
         {778, 5}},
        {569,
         with({569}, drawableTypes),
         with({817, 818, 819, 979, 222, 1094, 1095, 1099}, drawable),
         {5}},
    };
    // The four text-input parts differ by their type key alone.
    for (int part : {571, 572, 574, 575}) {
        table.push_back({part, with({part, 570}, drawableTypes), drawable, {5}});
    }
    checkClassRows(table);
    for (int abstractKey : {160, 161, 546, 570}) {
        EXPECT_EQ(make(abstractKey), nullptr) << abstractKey;
    }
}

// Text members whose writing departs from "written when not the default".
TEST(TextFamilyTest, DeparturesWriteOnlyWhatTheirRulesAllow) {
    const std::vector<IrregularCase> cases = {
        {"highlighted runs off only in snapshots", 134, {{310, false}}, {}, {}, {310}},
        {"run field height only in snapshots", 135, {{398, 120.0}}, {}, {}, {398}},
        {"input field height only in snapshots", 569, {{819, 120.0}}, {}, {}, {819}},
        {"trim bytes are written as their word",
         134,
         {{1028, int64_t{2}}, {1027, int64_t{3}}},
         {1026},
         {1026},
         {1026}},
        {"font names only in full runtime copies",
         573,
         {{353, true}, {342, std::string("Bold")}, {341, std::string("Inter")}},
         {},
         {341, 342, 353},
         {341, 342, 353}},
        {"paint style writes the style's keys", 137, {{370, 1.2}}, {370}, {370}, {370}},
        {"line height back at its default", 573, {{370, 1.2}, {370, -1.0}}, {}, {}, {}},
        {"feature value at its default 1", 164, {{357, int64_t{1}}}, {}, {}, {}},
        {"feature value 0 is written", 164, {{357, int64_t{0}}}, {357}, {357}, {357}},
        {"follow-path bools off their defaults",
         547,
         {{782, false}, {779, true}},
         {779, 782},
         {779, 782},
         {779, 782}},
        {"input writes its text before its flags",
         569,
         {{1099, true}, {817, std::string("a")}, {979, false}},
         {817, 979, 1099},
         {817, 979, 1099},
         {817, 979, 1099}},
    };
    checkIrregularCases(cases);
}

// Ids go out as the converter's index and are left out without one; snapshots
// keep the id either way.
void checkIdsWithoutARuntimeIndex(const std::vector<std::pair<int, int>>& typeAndKey) {
    for (auto [typeKey, key] : typeAndKey) {
        SCOPED_TRACE(key);
        auto object = make(typeKey);
        object->setPropertyCore(key, Id(1, 4));
        const auto written = runtimeKeys(runtimeBytes(*object, 7));
        EXPECT_EQ(std::count(written.begin(), written.end(), key), 1);
        EXPECT_EQ(runtimeKeys(runtimeBytes(*object, -1)), std::vector<int>{});
        EXPECT_EQ(backupKeys(*object), std::vector<int64_t>{key});
    }
}

TEST(TextFamilyTest, IdsWithoutARuntimeIndexAreLeftOut) {
    checkIdsWithoutARuntimeIndex({{135, 272}, {573, 279}, {158, 378}, {547, 778}, {134, 932}});
}

// ---- Constraint, bone, skin and weight family ----

const std::vector<FamilyRow>& constraintFamilyRows() {
    using F = FieldKind;
    const auto run = RuntimeMode::runtime;
    const auto none = RuntimeMode::none;
    static const std::vector<FamilyRow> rows = {
        {89, 40, 40, F::doubleValue, 0.0, run, "BSADH"},
        {90, 41, 41, F::doubleValue, 0.0, run, "BSADH"},
        {91, 41, 41, F::doubleValue, 0.0, run, "BSADH"},
        // Key order xx, yx, xy, yy, tx, ty: the elements 0, 2, 1, 3, 4, 5.
        {104, 43, 43, F::doubleValue, 1.0, run, "BSH"},
        {105, 43, 43, F::doubleValue, 0.0, run, "BSH"},
        {106, 43, 43, F::doubleValue, 0.0, run, "BSH"},
        {107, 43, 43, F::doubleValue, 1.0, run, "BSH"},
        {108, 43, 43, F::doubleValue, 0.0, run, "BSH"},
        {109, 43, 43, F::doubleValue, 0.0, run, "BSH"},
        {95, 44, 44, F::id, Id(), run, "BS"},  // a tendon keeps the bone it was added with
        {96, 44, 44, F::doubleValue, 1.0, run, "BSH"},
        {97, 44, 44, F::doubleValue, 0.0, run, "BSH"},
        {98, 44, 44, F::doubleValue, 0.0, run, "BSH"},
        {99, 44, 44, F::doubleValue, 1.0, run, "BSH"},
        {100, 44, 44, F::doubleValue, 0.0, run, "BSH"},
        {101, 44, 44, F::doubleValue, 0.0, run, "BSH"},
        {102, 45, 45, F::uint, int64_t{255}, run, "BSH"},
        {103, 45, 45, F::uint, int64_t{1}, run, "BSH"},
        {110, 46, 46, F::uint, int64_t{255}, run, "BSH"},
        {111, 46, 46, F::uint, int64_t{1}, run, "BSH"},
        {112, 46, 46, F::uint, int64_t{255}, run, "BSH"},
        {113, 46, 46, F::uint, int64_t{1}, run, "BSH"},
        {172, 79, 81, F::doubleValue, 1.0, run, "BSADH"},
        {173, 80, 81, F::id, Id(), run, "BSH"},
        {174, 81, 81, F::boolean, false, run, "BSADH"},
        {175, 81, 81, F::uint, int64_t{0}, run, "BSH"},
        {177, 82, 82, F::doubleValue, 100.0, run, "BSADH"},
        {178, 82, 82, F::uint, int64_t{0}, run, "BSH"},
        {179, 90, 83, F::uint, int64_t{0}, run, "BSH"},
        {180, 90, 83, F::uint, int64_t{0}, run, "BSH"},
        {372, 83, 83, F::doubleValue, 0.0, run, "BSADH"},
        {373, 83, 83, F::doubleValue, 0.0, run, "BSADH"},
        // Bindable-only doubles: a bound limit, no animated one.
        {195, 85, 89, F::uint, int64_t{0}, run, "BSH"},
        {182, 85, 89, F::doubleValue, 1.0, run, "BSDH"},
        {183, 85, 89, F::doubleValue, 0.0, run, "BSDH"},
        {184, 85, 89, F::doubleValue, 0.0, run, "BSDH"},
        {188, 85, 89, F::boolean, false, run, "BSH"},
        {189, 85, 89, F::boolean, true, run, "BSH"},
        {190, 85, 89, F::boolean, false, run, "BSH"},
        {191, 85, 89, F::boolean, false, run, "BSH"},
        {185, 86, 87, F::doubleValue, 1.0, run, "BSDH"},
        {186, 86, 88, F::doubleValue, 0.0, run, "BSDH"},
        {187, 86, 87, F::doubleValue, 0.0, run, "BSDH"},
        {192, 86, 87, F::boolean, true, run, "BSH"},
        {193, 86, 88, F::boolean, false, run, "BSH"},
        {194, 86, 87, F::boolean, false, run, "BSH"},
        {363, 165, 165, F::doubleValue, 0.0, run, "BSADH"},
        {364, 165, 625, F::boolean, true, run, "BSADH"},  // an animated bool
        {365, 165, 165, F::boolean, false, run, "BSDH"},  // a bound bool, never animated
        {888, 625, 625, F::doubleValue, 1.0, run, "BSADH"},
        {889, 625, 625, F::doubleValue, 0.0, run, "BSADH"},
        {722, 520, 522, F::uint, int64_t{1}, run, "BSADH"},
        {759, 521, 521, F::doubleValue, 0.0, run, "BSADH"},
        {760, 521, 521, F::doubleValue, 0.0, run, "BSADH"},
        {761, 521, 521, F::doubleValue, 0.0, none, "SADP"},
        {762, 521, 521, F::doubleValue, 0.0, none, "SADP"},
        {763, 521, 521, F::doubleValue, 0.0, none, "SADP"},
        {724, 521, 521, F::boolean, false, run, "BS"},
        {727, 521, 521, F::uint, int64_t{0}, run, "BSH"},
        {726, 521, 521, F::id, Id(), run, "BSH"},
        {850, 521, 521, F::boolean, false, run, "BSH"},
        {221, 521, 521, F::uint, int64_t{0}, run, "BSH"},
        {851, 521, 521, F::boolean, false, run, "BS"},
        {891, 521, 521, F::boolean, true, run, "BSAD"},
        {894, 521, 521, F::doubleValue, 0.0, run, "BSAD"},
        {1023, 521, 521, F::doubleValue, 0.0, none, "SDP"},
        {1024, 521, 521, F::doubleValue, 0.0, none, "SDP"},
        {1025, 521, 521, F::boolean, false, none, "SDP"},
        {1029, 521, 521, F::doubleValue, 1.0, run, "BSAD"},
        {1069, 521, 521, F::doubleValue, 0.0, none, "SDP"},
        {1070, 521, 521, F::doubleValue, 0.0, none, "SDP"},
        {466, 521, 521, F::uint, int64_t{1}, run, "BS"},
        {467, 521, 521, F::boolean, true, none, "SADP"},
        {725, 522, 522, F::id, Id(), run, "BSH"},
        {734, 522, 522, F::boolean, true, run, "BSH"},
        {731, 523, 524, F::id, Id(), run, "BSH"},
        {728, 525, 525, F::doubleValue, 8.0, run, "BSD"},
        {729, 525, 525, F::doubleValue, 1.0, run, "BSD"},
        {730, 525, 525, F::doubleValue, 0.66, run, "BSD"},
    };
    return rows;
}

TEST(ConstraintFamilyTest, EveryRowMatchesItsDefinitionAndFreshObject) {
    checkFamilyRows(constraintFamilyRows());
}

TEST(ConstraintFamilyTest, ChangesCarryEachRowsSyncAndEditorNotice) {
    checkFamilyNotices(constraintFamilyRows());
}

TEST(ConstraintFamilyTest, EveryClassAnswersItsTypeAndKeySets) {
    const std::vector<int> component = {3, 4, 544, 5, 6, 130};
    const auto with = [](std::vector<int> own, const std::vector<int>& inherited) {
        own.insert(own.end(), inherited.begin(), inherited.end());
        return own;
    };
    const std::vector<int> targeted = with({173, 172}, component);
    const std::vector<int> space = with({179, 180}, targeted);
    const std::vector<int> channel = with({195, 182, 183, 184, 188, 189, 190, 191}, space);
    const std::vector<int> channelY = with({185, 186, 187, 192, 193, 194}, channel);
    const std::vector<int> followPath = with({363, 364, 365}, space);
    const std::vector<int> draggable = with({722, 172}, component);
    const std::vector<int> transform = with({15, 16, 17, 244, 18}, component);
    const std::vector<ClassRow> table = {
        {81, {81, 80, 79, 10, 405}, with({174, 175}, targeted), {173, 5}},
        {82, {82, 80, 79, 10, 405}, with({177, 178}, targeted), {173, 5}},
        {83, {83, 90, 80, 79, 10, 405}, with({372, 373}, space), {173, 5}},
        {87, {87, 86, 85, 90, 80, 79, 10, 405}, channelY, {173, 5}},
        {88, {88, 86, 85, 90, 80, 79, 10, 405}, channelY, {173, 5}},
        {89, {89, 85, 90, 80, 79, 10, 405}, channel, {173, 5}},
        {165, {165, 90, 80, 79, 10, 405}, followPath, {173, 5}},
        {625, {625, 165, 90, 80, 79, 10, 405}, with({888, 889}, followPath), {173, 5}},
        {521,
         {521, 520, 79, 10, 405},
         with({759, 760, 761,  762,  763,  724,  727,  726,  850, 221, 851,
               891, 894, 1023, 1024, 1025, 1029, 1069, 1070, 466, 467},
              draggable),
         {726, 5}},
        {522, {522, 520, 79, 10, 405}, with({725, 734}, draggable), {725, 5}},
        {524, {524, 523, 10, 405}, with({731}, component), {731, 5}},
        {525, {525, 523, 10, 405}, with({728, 729, 730, 731}, component), {731, 5}},
        {40, {40, 39, 38, 91, 11, 10, 405}, with({89}, transform), {5}},
        {41, {41, 40, 39, 38, 91, 11, 10, 405}, with({90, 91, 89}, transform), {5}},
        {43, {43, 11, 10, 405}, with({104, 105, 106, 107, 108, 109}, component), {5}},
        {44, {44, 10, 405}, with({95, 96, 97, 98, 99, 100, 101}, component), {95, 5}},
        {45, {45, 10, 405}, with({102, 103}, component), {5}},
        {46, {46, 45, 10, 405}, with({110, 111, 112, 113, 102, 103}, component), {5}},
    };
    checkClassRows(table);
    for (int abstractKey : {79, 80, 85, 86, 90, 520, 523}) {
        EXPECT_EQ(make(abstractKey), nullptr) << abstractKey;
    }
}

TEST(ConstraintFamilyTest, DeparturesWriteOnlyWhatTheirRulesAllow) {
    const std::vector<IrregularCase> cases = {
        {"distance constraint at distance 0", 82, {{177, 0.0}}, {177}, {177}, {177}},
        {"translation that stops copying y", 87, {{192, false}}, {192}, {192}, {192}},
        {"follow path without orienting, with offset",
         165,
         {{365, true}, {364, false}},
         {364, 365},
         {364, 365},
         {364, 365}},
        {"list follow path end", 625, {{888, 0.5}}, {888}, {888}, {888}},
        {"friction set to its default", 525, {{728, 8.0}}, {}, {}, {}},
        {"elastic factor", 525, {{730, 0.65}}, {730}, {730}, {730}},
        {"horizontal drag", 521, {{722, int64_t{0}}}, {722}, {722}, {722}},
        {"wheel flag travels in its word", 521, {{467, false}}, {466}, {466}, {466}},
        {"flags word without the wheel", 521, {{466, int64_t{0}}}, {466}, {466}, {466}},
        {"computed scroll values are never written",
         521,
         {{761, 0.5}, {763, 2.0}, {1069, 30.0}},
         {},
         {},
         {}},
        {"not interactive", 521, {{891, false}}, {891}, {891}, {891}},
        {"tendon bound with a translation only",
         44,
         {{101, 3.0}, {100, 2.0}},
         {100, 101},
         {100, 101},
         {100, 101}},
        {"bone and root bone at rest", 41, {{89, 0.0}, {90, 0.0}, {91, 0.0}}, {}, {}, {}},
        {"cubic weight out of default", 46, {{113, int64_t{2}}}, {113}, {113}, {113}},
    };
    checkIrregularCases(cases);
}

TEST(ConstraintFamilyTest, IdsWithoutARuntimeIndexAreLeftOut) {
    checkIdsWithoutARuntimeIndex({{44, 95}, {81, 173}, {522, 725}, {521, 726}, {525, 731}});
}

// Computed, read-only and passthrough keys stay out of every export; the
// flags word and the stored keys go out at their defaults.
TEST(ConstraintFamilyTest, ExportingEverythingLeavesOutWhatHasNoValueOfItsOwn) {
    const core::ExportScope all({.exportAll = true});
    auto scroll = make(521);
    const auto written = runtimeKeys(runtimeBytes(*scroll, 5, all));
    const auto kept = backupKeys(*scroll, all);
    for (int key : {761, 762, 763, 1023, 1024, 1025, 1069, 1070, 467}) {
        EXPECT_EQ(std::count(written.begin(), written.end(), key), 0) << key;
        EXPECT_EQ(std::count(kept.begin(), kept.end(), key), 0) << key;
    }
    for (int key : {466, 759, 891, 1029, 722, 726}) {
        EXPECT_EQ(std::count(written.begin(), written.end(), key), 1) << key;
        EXPECT_EQ(std::count(kept.begin(), kept.end(), key), 1) << key;
    }
}

// Copying between kinds takes the fields of the classes both share.
TEST(ConstraintFamilyTest, CopyFromAnotherKindTakesOnlyTheSharedFields) {
    auto plain = make(165);
    plain->setPropertyCore(363, 0.25);
    plain->setPropertyCore(173, Id(1, 7));
    auto list = make(625);
    list->setPropertyCore(888, 0.5);
    list->copy(*plain);
    EXPECT_EQ(list->getProperty(363), CoreValue(0.25));
    EXPECT_EQ(list->getProperty(173), CoreValue(Id(1, 7)));
    EXPECT_EQ(list->getProperty(888), CoreValue(0.5));

    auto distance = make(82);
    distance->setPropertyCore(172, 0.5);
    distance->setPropertyCore(177, 3.0);
    auto ik = make(81);
    ik->copy(*distance);
    EXPECT_EQ(ik->getProperty(172), CoreValue(0.5));
    EXPECT_FALSE(ik->exports(174, plainScope));
}

// ---- View-model, instance, enum, data-bind, bindable-property and converter family ----

TEST(ViewModelFamilyTest, EveryClassAnswersItsTypeAndKeySets) {
    const std::vector<int> component = {3, 4, 544, 5, 6, 130};
    const auto with = [](std::vector<int> own, const std::vector<int>& inherited) {
        own.insert(own.end(), inherited.begin(), inherited.end());
        return own;
    };
    // A view-model property lists neither the data-item nor the tag keys it holds.
    const std::vector<int> property = {558, 559, 875, 957, 1012, 557};
    const std::vector<int> value = with({553, 554}, component);
    const std::vector<int> valueIds = {553, 554, 5};
    const std::vector<int> converter = {661, 662};
    const std::vector<int> converterIds = {842, 878};
    const std::vector<int> token = {772, 773};
    std::vector<ClassRow> table = {
        {429, {429, 594, 600}, {557, 842, 878, 845, 382}, {842, 878}},
        {435, {435, 429, 604}, {563, 564, 741, 981, 557, 849}, {564, 741}},
        {577, {577, 435, 429, 560}, {820, 563, 564, 741, 981, 557, 805}, {820, 564, 741, 805}},
        {430, {430, 429}, property, {558}},
        {439, {439, 509, 430, 429}, with({574}, property), {574, 558}},
        {511, {511, 509, 430, 429}, with({708, 735}, property), {735, 558}},
        {436, {436, 430, 429}, with({565}, property), {565, 558}},
        {580, {580, 439, 509, 430, 429, 560}, with({574}, with(property, {805})), {574, 558, 805}},
        {628,
         {628, 511, 509, 430, 429, 560},
         with({708, 735}, with(property, {805})),
         {735, 558, 805}},
        {576, {576, 436, 430, 429, 560}, with({565}, with(property, {805})), {565, 558, 805}},
        {510, {510, 594, 600}, {570, 842, 878, 845, 382}, {842, 878}},
        {438, {438, 510, 604}, {571, 572, 570, 849}, {842, 878}},
        {512, {512, 510}, {709, 570}, {842, 878}},
        {445, {445}, {578, 579, 580, 581}, {580}},
        {562, {562, 438, 510, 560}, {812, 571, 572, 570, 805}, {812, 805}},
        {561, {561, 445, 560}, {578, 579, 580, 581, 805}, {580, 805}},
        {437, {437, 11, 10, 405}, with({566, 567, 568, 569, 739, 740, 1034}, component), {566, 5}},
        {428, {428, 10, 405}, value, valueIds},
        {427, {427}, {742, 548, 549, 550, 552}, {548, 549, 550}},
        {442, {442, 428, 10, 405}, with({575, 576}, value), valueIds},
        {433, {433, 428, 10, 405}, with({561, 562}, value), valueIds},
        {449, {449, 428, 10, 405}, with({593, 594}, value), valueIds},
        {426, {426, 428, 10, 405}, with({555, 556}, value), valueIds},
        {432, {432, 428, 10, 405}, with({560, 684}, value), with({560, 684}, valueIds)},
        {501, {501, 428, 10, 405}, with({687, 688, 1016}, value), valueIds},
        {586, {586, 428, 10, 405}, with({824, 822}, value), with({824, 822}, valueIds)},
        {599, {599, 428, 10, 405}, with({846, 847}, value), with({846, 847}, valueIds)},
        {441, {441, 428, 10, 405}, with({966}, value), with({966}, valueIds)},
        {444, {444, 428, 10, 405}, with({577}, value), with({577}, valueIds)},
        {566, {566, 565, 428, 10, 405}, with({814, 815}, value), valueIds},
        {446, {446}, {585, 586, 587, 660}, {585, 660}},
        {447, {447, 446}, {588, 585, 586, 587, 660}, {585, 660}},
        {643, {643}, {920, 921}, {}},
        {471, {471, 9}, {635, 633}, {633}},
        {472, {472, 9}, {634, 633}, {633}},
        {473, {473, 9}, {636, 633}, {633}},
        {474, {474, 9}, {637, 633}, {637, 633}},
        {475, {475, 9}, {638, 633}, {633}},
        {567, {567, 9}, {686, 633}, {633}},
        {503, {503, 567, 9}, {686, 633}, {633}},
        {590, {590, 9}, {835, 633}, {835, 633}},
        {597, {597, 596, 9}, {823, 633}, {823, 633}},
        {588, {588, 596, 9}, {823, 633}, {823, 633}},
        {662, {662, 596, 9}, {823, 633}, {823, 633}},
        {536, {536, 488}, with({887}, converter), converterIds},
        {537, {537}, token, {773}},
        {538, {538, 537}, with({774}, token), {774, 773}},
        {539, {539, 537}, token, {773}},
        {540, {540, 539, 537}, token, {773}},
        {541, {541, 537}, with({775}, token), {773}},
        {542, {542, 539, 537}, with({776}, token), {773}},
        {543, {543, 537}, with({777}, token), {773}},
        {544, {544, 539, 537}, token, {773}},
        {545, {545, 537}, token, {773}},
        {516, {516, 488}, with({682}, converter), converterIds},
        {500, {500, 516, 488}, with({681, 682}, converter), converterIds},
        {517, {517, 516, 488}, with({711, 682}, converter), converterIds},
        {514, {514, 500, 516, 488}, with({681, 682}, converter), converterIds},
        {515, {515, 500, 516, 488}, with({681, 682}, converter), converterIds},
        {499, {499, 488}, converter, converterIds},
        {498, {498}, {678, 679, 680}, {679, 680}},
        {519, {519, 488}, with({713, 714, 715, 716, 717, 718, 719}, converter), {714}},
        {534, {534, 488}, with({757, 758, 756}, converter), {758}},
        {568, {568, 488}, with({816}, converter), {816}},
        {489, {489, 488}, with({669}, converter), converterIds},
        {490, {490, 488}, with({764, 765, 766}, converter), converterIds},
        {530, {530, 488}, with({743, 744, 745}, converter), converterIds},
        {532, {532, 488}, with({746}, converter), converterIds},
    };
    const std::vector<std::pair<int, std::vector<int>>> typedProperties = {
        {431, {431, 430, 429}},      {443, {443, 430, 429}},        {448, {448, 430, 429}},
        {440, {440, 430, 429}},      {434, {434, 430, 429}},        {502, {502, 430, 429}},
        {598, {598, 430, 429}},      {564, {564, 563, 430, 429}},   {584, {584, 430, 429}},
        {585, {585, 584, 430, 429}}, {1034, {1034, 584, 430, 429}}, {1043, {1043, 584, 430, 429}},
        {509, {509, 430, 429}}};
    for (const auto& [typeKey, types] : typedProperties) {
        table.push_back({typeKey, types, property, {558}});
        // Its library twin adds the library component's key to both lists.
    }
    const std::vector<std::pair<int, int>> libraryTwins = {
        {578, 431}, {581, 443}, {583, 448}, {582, 440},   {609, 434},  {579, 502},
        {610, 598}, {607, 564}, {608, 585}, {1036, 1034}, {1045, 1043}};
    for (const auto& [library, plain] : libraryTwins) {
        const auto it =
            std::find_if(typedProperties.begin(), typedProperties.end(),
                         [plain = plain](const auto& row) { return row.first == plain; });
        table.push_back(
            {library, with({library}, with(it->second, {560})), with(property, {805}), {558, 805}});
    }
    for (int plain : {535, 526, 591, 531, 617, 504}) {
        table.push_back({plain, {plain, 488}, converter, converterIds});
    }
    checkClassRows(table);
    for (int abstractKey : {9, 488, 565, 596}) EXPECT_EQ(make(abstractKey), nullptr) << abstractKey;
}

// Instance values and data binds, key by key: the playback values are the
// editor's own but for the enum's, which is shared with collaborators.
const std::vector<FamilyRow>& instanceAndBindRows() {
    using F = FieldKind;
    const auto run = RuntimeMode::runtime;
    const auto none = RuntimeMode::none;
    static const std::vector<FamilyRow> rows = {
        {553, 428, 442, F::id, Id(), none, "BS"},
        {554, 428, 442, F::id, Id(), run, "BS"},
        {575, 442, 442, F::doubleValue, 0.0, run, "BSADH"},
        {576, 442, 442, F::doubleValue, 0.0, none, "BHV"},
        {561, 433, 433, F::string, std::string(), run, "BSADH"},
        {562, 433, 433, F::string, std::string(), none, "BHV"},
        {593, 449, 449, F::boolean, false, run, "BSADH"},
        {594, 449, 449, F::boolean, false, none, "BHV"},
        {555, 426, 426, F::color, int64_t{0xFF000000}, run, "BSADH"},
        {556, 426, 426, F::color, int64_t{0xFF000000}, none, "BHV"},
        {560, 432, 432, F::id, Id(), run, "BSADH"},
        {684, 432, 432, F::id, Id(), none, "BSH"},
        {687, 501, 501, F::uint, int64_t{0}, run, "BSADH"},
        {688, 501, 501, F::uint, int64_t{0}, none, "BHV"},
        {1016, 501, 501, F::callback, CoreValue{}, none, "SA"},
        {585, 446, 447, F::id, Id(), none, "BSH"},
        {586, 446, 446, F::uint, int64_t{0}, run, "BSH"},
        {587, 446, 446, F::uint, int64_t{0}, run, "BS"},
        {660, 446, 446, F::id, Id(), run, "BSH"},
        {588, 447, 447, F::listId, core::IdList{}, run, "BSH"},
        {920, 643, 643, F::listId, core::IdList{}, run, "BS"},
        {921, 643, 643, F::boolean, false, run, "BS"},
    };
    return rows;
}

TEST(ViewModelFamilyTest, InstanceAndBindRowsMatchTheirDefinitions) {
    checkFamilyRows(instanceAndBindRows());
}

TEST(ViewModelFamilyTest, InstanceAndBindChangesCarryEachRowsSyncAndEditorNotice) {
    checkFamilyNotices(instanceAndBindRows());
}

}  // namespace
}  // namespace kavo::model
