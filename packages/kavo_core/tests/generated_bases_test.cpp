#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/runtime_id_converter.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/generated/clipping_shape.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/generated/layer_mask.hpp"
#include "kavo_core/generated/node.hpp"
#include "kavo_core/generated/open_url_event.hpp"
#include "kavo_core/generated/shape.hpp"
#include "kavo_core/generated/solid_color.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {
namespace {

using core::CoreValue;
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

// Sets a process-wide writer switch for one test.
class SwitchGuard {
public:
    SwitchGuard(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~SwitchGuard() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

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
void skipValue(native::BinaryReader& reader, FieldKind kind) {
    switch (kind) {
        case FieldKind::boolean:
            reader.readUint8();
            break;
        case FieldKind::doubleValue:
            reader.readFloat32();
            break;
        case FieldKind::color:
            reader.readUint32();
            break;
        case FieldKind::string:
            reader.readString();
            break;
        case FieldKind::bytes:
            reader.read(reader.readVarUint());
            break;
        default:
            reader.readVarUint();
            break;
    }
}

std::vector<uint8_t> runtimeBytes(const ModelObject& object, int64_t index = 5) {
    native::BinaryWriter writer(64);
    core::PropertyToField fields;
    FixedIdConverter converter(index);
    object.writeRuntimeProperties(writer, fields, converter);
    return writer.toBytes();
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
    SwitchGuard editorOnly(ModelObject::writeEditorOnlyProperties, true);
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract) continue;
        auto fresh = make(type.key);
        EXPECT_TRUE(runtimeBytes(*fresh).empty()) << type.name;
        BackupProperties backup;
        fresh->writeBackupProperties(backup);
        EXPECT_TRUE(backup.empty()) << type.name;

        for (int key : fresh->propertyKeys()) {
            const PropertyDefinition* def = findPropertyDefinition(key);
            if (!storesValue(*def)) continue;
            auto object = make(type.key);
            object->setPropertyCore(key, otherValue(*def, object->getProperty(key)));
            EXPECT_TRUE(object->exports(key)) << type.name << " " << key;

            const auto bytes = runtimeBytes(*object);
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

            BackupProperties properties;
            object->writeBackupProperties(properties);
            EXPECT_EQ(properties.size(), def->backup ? 1u : 0u) << type.name << " " << key;
            if (def->backup) {
                EXPECT_EQ(properties.begin()->first, key);
            }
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
    node.setParentId(Id(1, 9));
    node.setFlags(4);
    EXPECT_EQ(runtimeBytes(node, -1), (std::vector<uint8_t>{4, 1, 'n'}));
    EXPECT_EQ(runtimeBytes(node, 3), (std::vector<uint8_t>{4, 1, 'n', 5, 3}));
    SwitchGuard editorOnly(ModelObject::writeEditorOnlyProperties, true);
    EXPECT_EQ(runtimeBytes(node, 3), (std::vector<uint8_t>{4, 1, 'n', 5, 3, 0x82, 0x01, 4}));
}

TEST(GeneratedBasesTest, ExportAllWritesDefaults) {
    SwitchGuard all(ModelObject::exportAllProperties, true);
    Node node;
    EXPECT_TRUE(node.exports(4));
    EXPECT_TRUE(node.exports(13));
    const auto bytes = runtimeBytes(node);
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
    focus.focusFlagsCore(3);  // a stored change drops the overlay
    EXPECT_EQ(focus.focusFlags(), 3);
    EXPECT_FALSE(focus.canTraverse());
    focus.setContext(nullptr);
}

TEST(GeneratedBasesTest, ViewsOfAnimatableWordsUseItsLayers) {
    SolidColor color;
    EXPECT_EQ(color.colorAlpha(), 0xFF);
    color.setColorRed(0x12);
    EXPECT_EQ(color.colorValue(), 0xFF127474);
}

class FiringEvent : public OpenUrlEvent {
public:
    int fired = 0;
    void trigger(const CallbackData&) override { ++fired; }
};

TEST(CallbackTest, SetCallbackFiresOnlyTheOwningClass) {
    FiringEvent event;
    KavoCoreContext::setCallback(event, 395, {});
    KavoCoreContext::setCallback(event, 401, {});
    KavoCoreContext::setCallback(event, 400, {});
    EXPECT_EQ(event.fired, 1);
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

TEST(GeneratedBasesTest, ExportsByDefaults) {
    Node node;
    EXPECT_FALSE(node.exports(18));
    node.setOpacity(0.5);
    EXPECT_TRUE(node.exports(18));
    // An unknown key is exported; a list emptied again differs from the shared default.
    EXPECT_TRUE(node.exports(9999));
    node.setTagIds({});
    EXPECT_FALSE(node.exports(382));
    node.setTagIds({Id(1, 1)});
    node.setTagIds({});
    EXPECT_TRUE(node.exports(382));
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

}  // namespace
}  // namespace kavo::model
