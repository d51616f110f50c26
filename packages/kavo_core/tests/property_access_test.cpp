#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kavo_core/artboard/artboard.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/context/property_access.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/shapes/paint/fill_stroke.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "property_test_support.hpp"

namespace kavo::model {
namespace {

using core::CoreValue;
using core::Id;
using property_test::holderOf;
using property_test::makeObject;
using property_test::otherValueThan;

// The value a typed read of the key's own kind answers, as a CoreValue.
CoreValue typedRead(const core::Core& object, const PropertyDefinition& def) {
    const int key = def.key;
    switch (def.field) {
        case FieldKind::boolean:
            return KavoCoreContext::getBool(object, key);
        case FieldKind::doubleValue:
            return KavoCoreContext::getDouble(object, key);
        case FieldKind::uint:
            return KavoCoreContext::getUint(object, key);
        case FieldKind::color:
            return KavoCoreContext::getColor(object, key);
        case FieldKind::intValue:
            return KavoCoreContext::getInt(object, key);
        case FieldKind::string:
            return KavoCoreContext::getString(object, key);
        case FieldKind::id:
            return KavoCoreContext::getId(object, key);
        case FieldKind::fractionalIndex:
            return KavoCoreContext::getFractionalIndex(object, key);
        case FieldKind::listId:
            return KavoCoreContext::getListId(object, key);
        case FieldKind::bytes:
            return KavoCoreContext::getBytes(object, key);
        case FieldKind::callback:
            break;
    }
    return {};
}

// A typed core write of the key's own kind.
void typedWrite(core::Core& object, const PropertyDefinition& def, const CoreValue& value) {
    const int key = def.key;
    switch (def.field) {
        case FieldKind::boolean:
            return KavoCoreContext::setBool(object, key, std::get<bool>(value));
        case FieldKind::doubleValue:
            return KavoCoreContext::setDouble(object, key, std::get<double>(value));
        case FieldKind::uint:
            return KavoCoreContext::setUint(object, key, std::get<int64_t>(value));
        case FieldKind::color:
            return KavoCoreContext::setColor(object, key, std::get<int64_t>(value));
        case FieldKind::intValue:
            return KavoCoreContext::setInt(object, key, std::get<int64_t>(value));
        case FieldKind::string:
            return KavoCoreContext::setString(object, key, std::get<std::string>(value));
        case FieldKind::id:
            return KavoCoreContext::setId(object, key, std::get<Id>(value));
        case FieldKind::fractionalIndex:
            return KavoCoreContext::setFractionalIndex(
                object, key, std::get<fractional::FractionalIndex>(value));
        case FieldKind::listId:
            return KavoCoreContext::setListId(object, key, std::get<core::IdList>(value));
        case FieldKind::bytes:
            return KavoCoreContext::setBytes(object, key, std::get<core::Bytes>(value));
        case FieldKind::callback:
            return;
    }
}

// The animate or bind operation of the key's own kind; false for a kind that
// has none.
bool typedOverride(core::Core& object, const PropertyDefinition& def, const CoreValue& value,
                   bool animate) {
    const int key = def.key;
    switch (def.field) {
        case FieldKind::boolean:
            animate ? KavoCoreContext::animateBool(object, key, std::get<bool>(value))
                    : KavoCoreContext::bindBool(object, key, std::get<bool>(value));
            return true;
        case FieldKind::doubleValue:
            animate ? KavoCoreContext::animateDouble(object, key, std::get<double>(value))
                    : KavoCoreContext::bindDouble(object, key, std::get<double>(value));
            return true;
        case FieldKind::uint:
            animate ? KavoCoreContext::animateUint(object, key, std::get<int64_t>(value))
                    : KavoCoreContext::bindUint(object, key, std::get<int64_t>(value));
            return true;
        case FieldKind::color:
            animate ? KavoCoreContext::animateColor(object, key, std::get<int64_t>(value))
                    : KavoCoreContext::bindColor(object, key, std::get<int64_t>(value));
            return true;
        case FieldKind::intValue:
            animate ? KavoCoreContext::animateInt(object, key, std::get<int64_t>(value))
                    : KavoCoreContext::bindInt(object, key, std::get<int64_t>(value));
            return true;
        case FieldKind::string:
            animate ? KavoCoreContext::animateString(object, key, std::get<std::string>(value))
                    : KavoCoreContext::bindString(object, key, std::get<std::string>(value));
            return true;
        case FieldKind::id:
            animate ? KavoCoreContext::animateId(object, key, std::get<Id>(value))
                    : KavoCoreContext::bindId(object, key, std::get<Id>(value));
            return true;
        default:
            return false;
    }
}

// The colour channels keep no key state of their own in the generated bases.
bool colourChannel(int key) {
    return key == 118 || key == 136 || key == 210 || key == 218;
}

// Passthrough fields wider than a bit read as integers, the others as booleans.
bool readsAsInteger(const PropertyDefinition& def) {
    return def.field == FieldKind::uint || def.field == FieldKind::color ||
           def.field == FieldKind::intValue;
}

// Every key on every creatable class: the table answers exactly where the
// class's own generated read does, with the same value, and the typed read
// of the key's kind agrees with both.
TEST(PropertyAccessTest, ReadsAgreeWithEveryClassOwnReadForEveryKey) {
    int answered = 0;
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        auto object = makeObject(type.key);
        for (const auto& def : propertyDefinitions()) {
            const PropertyValue value = KavoCoreContext::getPropertyValue(*object, def.key);
            const int own = def.setter == SetterKind::alias ? def.aliasOf : def.key;
            const CoreValue expected = object->getProperty(own);
            if (std::holds_alternative<std::monostate>(expected)) {
                EXPECT_TRUE(isNoPropertyValue(value)) << type.name << " " << def.key;
                if (def.field != FieldKind::callback) {
                    EXPECT_THROW(typedRead(*object, def), PropertyClassError)
                        << type.name << " " << def.key;
                }
                continue;
            }
            ++answered;
            ASSERT_FALSE(isNoPropertyValue(value)) << type.name << " " << def.key;
            if (def.field == FieldKind::callback) {
                EXPECT_TRUE(std::holds_alternative<core::CoreCallable>(value)) << def.key;
                continue;
            }
            EXPECT_EQ(toCoreValue(value), expected) << type.name << " " << def.key;
            if (def.setter == SetterKind::view && !readsAsInteger(def)) continue;
            EXPECT_EQ(typedRead(*object, def), expected) << type.name << " " << def.key;
        }
    }
    EXPECT_GT(answered, 3000);
}

// Each typed read serves the keys of its own kind only: every other kind's
// read of a key gives that read's default, whatever the object.
TEST(PropertyAccessTest, TypedReadsOfAnotherKindGiveTheirDefaults) {
    Node node;
    node.setX(4.0);
    EXPECT_EQ(KavoCoreContext::getUint(node, 13), 0);
    EXPECT_EQ(KavoCoreContext::getBool(node, 13), false);
    EXPECT_EQ(KavoCoreContext::getString(node, 13), "");
    EXPECT_EQ(KavoCoreContext::getId(node, 13), Id::zero);
    EXPECT_TRUE(KavoCoreContext::getListId(node, 13).empty());
    EXPECT_TRUE(KavoCoreContext::getBytes(node, 13).empty());
    EXPECT_EQ(KavoCoreContext::getFractionalIndex(node, 13),
              fractional::FractionalIndex::invalid());
    EXPECT_EQ(KavoCoreContext::getColor(node, 13), 0);
    EXPECT_EQ(KavoCoreContext::getInt(node, 13), 0);
    EXPECT_EQ(KavoCoreContext::getDouble(node, 13), 4.0);
    // Not even the class is tested for a key of another kind.
    Fill fill;
    EXPECT_EQ(KavoCoreContext::getUint(fill, 13), 0);
}

TEST(PropertyAccessTest, ChunkEdgesNegativeAndUnknownKeysAnswerNothing) {
    Node node;
    for (int key : {-1, -127, -128, -5000, 0, 1, 2, 19, 999, 1103, 1151, 1152, 5000, INT_MAX,
                    INT_MIN}) {
        EXPECT_TRUE(isNoPropertyValue(KavoCoreContext::getPropertyValue(node, key))) << key;
        EXPECT_EQ(KavoCoreContext::getDouble(node, key), 0.0) << key;
        EXPECT_FALSE(KavoCoreContext::getKeyState(node, key).has_value()) << key;
        KavoCoreContext::setDouble(node, key, 1.0);
        KavoCoreContext::animateDouble(node, key, 1.0);
        KavoCoreContext::setKeyState(node, key, KeyState::keyframe);
    }
    EXPECT_EQ(node.x(), 0.0);
    // The first and last keys of the chunks answer like any other.
    const std::map<int, FieldKind> edges = {{127, FieldKind::doubleValue},
                                            {128, FieldKind::uint},
                                            {255, FieldKind::doubleValue},
                                            {1102, FieldKind::doubleValue}};
    for (const auto& [key, kind] : edges) {
        const PropertyDefinition* def = findPropertyDefinition(key);
        ASSERT_NE(def, nullptr) << key;
        EXPECT_EQ(def->field, kind) << key;
        auto object = makeObject(holderOf(*def));
        EXPECT_FALSE(isNoPropertyValue(KavoCoreContext::getPropertyValue(*object, key))) << key;
    }
}

TEST(PropertyAccessTest, MarkerIsOneValueAndNoneOfAnyKind) {
    Fill fill;
    const PropertyValue a = KavoCoreContext::getPropertyValue(fill, 13);
    const PropertyValue b = KavoCoreContext::getPropertyValue(fill, 5000);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, PropertyValue(noPropertyValue));
    EXPECT_FALSE(std::holds_alternative<double>(a));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(toCoreValue(a)));
    // Every write ignores it.
    Node node;
    node.setX(2.0);
    KavoCoreContext::setPropertyValue(node, 13, a);
    KavoCoreContext::setPropertyValueCore(node, 13, a);
    EXPECT_EQ(node.x(), 2.0);
}

// Texts and lists come back as the object's own, not as copies.
TEST(PropertyAccessTest, TextsAndListsAreTheObjectsOwn) {
    Node node;
    node.setName("own");
    node.setTagIds({Id(1, 2)});
    const PropertyValue name = KavoCoreContext::getPropertyValue(node, 4);
    ASSERT_TRUE(std::holds_alternative<ValueRef<std::string>>(name));
    EXPECT_EQ(&std::get<ValueRef<std::string>>(name).get(), &node.name());
    EXPECT_EQ(&KavoCoreContext::getString(node, 4), &node.name());
    EXPECT_EQ(&KavoCoreContext::getListId(node, 382), &node.tagIds());
    // A copy handed back to the generic write of the same key changes nothing.
    KavoCoreContext::setPropertyValue(node, 4, name);
    EXPECT_EQ(node.name(), "own");
}

// Every stored key takes a typed core write, and the generic writes take the
// value of the key's kind only.
TEST(PropertyAccessTest, CoreWritesStoreEveryKeyAndRefuseOtherKinds) {
    for (const auto& def : propertyDefinitions()) {
        if (def.field == FieldKind::callback) continue;
        auto object = makeObject(holderOf(def));
        ASSERT_NE(object, nullptr) << def.key;
        const int own = def.setter == SetterKind::alias ? def.aliasOf : def.key;
        const CoreValue before = object->getProperty(own);
        const CoreValue value = otherValueThan(def.field, before);
        // A double where an integer belongs and the other way round, a text
        // where anything else belongs: no change.
        const PropertyValue wrong = def.field == FieldKind::doubleValue
                                        ? PropertyValue(int64_t{1})
                                        : PropertyValue(2.5);
        KavoCoreContext::setPropertyValueCore(*object, def.key, wrong);
        KavoCoreContext::setPropertyValue(*object, def.key, wrong);
        EXPECT_EQ(object->getProperty(own), before) << def.key;

        typedWrite(*object, def, value);
        // Computed values that animate are kept by the scroll constraint's class.
        if (def.setter == SetterKind::computed && !def.animates()) {
            EXPECT_EQ(object->getProperty(own), before) << "computed " << def.key;
        } else {
            EXPECT_EQ(object->getProperty(own), value) << def.key;
        }
    }
}

TEST(PropertyAccessTest, GenericPublicWriteKeyFramesInAnimateMode) {
    KavoCoreContext context;
    Node node;
    node.setContext(&context);
    KavoCoreContext::setPropertyValue(node, 13, 3.0);
    EXPECT_EQ(node.xCore(), 3.0);
    context.startAnimating();
    KavoCoreContext::setPropertyValue(node, 13, 5.0);
    EXPECT_EQ(node.xCore(), 3.0);
    EXPECT_EQ(node.xAnimated(), 5.0);
    KavoCoreContext::setPropertyValueCore(node, 13, 7.0);  // the core write never animates
    EXPECT_EQ(node.xCore(), 7.0);
    context.stopAnimating();
    node.setContext(nullptr);
}

// Writes under keys 9 and 10 are node position writes, recorded under 13 and 14.
TEST(PropertyAccessTest, AlternatePositionKeysWriteAndRecordTheNodePosition) {
    class KeyRecorder : public KavoCoreContext {
    public:
        std::vector<int> keys;
        void changeDoubleProperty(core::Core&, core::PropertyKey key, double, double, bool,
                                  bool) override {
            keys.push_back(key);
        }
    } context;
    Node node;
    node.setContext(&context);
    KavoCoreContext::setDouble(node, 9, 3.0);
    KavoCoreContext::setPropertyValue(node, 10, 4.0);
    EXPECT_EQ(node.x(), 3.0);
    EXPECT_EQ(node.y(), 4.0);
    EXPECT_EQ(KavoCoreContext::getDouble(node, 9), 3.0);
    EXPECT_EQ(context.keys, (std::vector<int>{13, 14}));
    node.setContext(nullptr);
}

// Objects of a class without the key: the generic read answers the marker,
// writes and resets do nothing, and the typed reads, animate, bind and
// key-state reads fail before anything changed.
TEST(PropertyAccessTest, WrongClassIsRefusedBeforeAnythingChanges) {
    KavoCoreContext context;
    Fill fill;
    fill.setContext(&context);
    EXPECT_THROW(KavoCoreContext::getDouble(fill, 13), PropertyClassError);
    EXPECT_THROW(KavoCoreContext::animateDouble(fill, 13, 1.0), PropertyClassError);
    EXPECT_THROW(KavoCoreContext::bindDouble(fill, 13, 1.0), PropertyClassError);
    EXPECT_THROW(KavoCoreContext::getKeyState(fill, 13), PropertyClassError);
    KavoCoreContext::setDouble(fill, 13, 1.0);
    KavoCoreContext::setKeyState(fill, 13, KeyState::keyframe);
    context.resetAnimated(fill, 13);
    context.resetBinded(fill, 13);
    EXPECT_FALSE(context.hasOverriddenValues(fill));
    try {
        KavoCoreContext::getDouble(fill, 13);
    } catch (const std::bad_cast& error) {
        EXPECT_NE(std::string(error.what()).find("13"), std::string::npos);
    }
    // A key that is not animatable is no animate case at all, whatever the class.
    KavoCoreContext::animateDouble(fill, 58, 1.0);
    fill.setContext(nullptr);
}

// A bone is a transform component but no node: the node keys refuse it.
TEST(PropertyAccessTest, ClassTestFollowsTheClassChain) {
    const PropertyDefinition* opacity = findPropertyDefinition(18);
    ASSERT_NE(opacity, nullptr);
    int answered = 0;
    for (const auto& type : typeDefinitions()) {
        if (type.isAbstract || type.isMixin) continue;
        auto object = makeObject(type.key);
        const bool has = std::find(type.coreTypes.begin(), type.coreTypes.end(),
                                   opacity->ownerType) != type.coreTypes.end();
        EXPECT_EQ(!isNoPropertyValue(KavoCoreContext::getPropertyValue(*object, 18)), has)
            << type.name;
        answered += has ? 1 : 0;
    }
    EXPECT_GT(answered, 10);
}

// The keys a mixin brings are answered on every class taking it in.
TEST(PropertyAccessTest, MixinKeysAnswerOnEveryClassTakingThemIn) {
    for (int key : {382, 805, 842, 849, 906, 118}) {
        int holders = 0;
        for (const auto& type : typeDefinitions()) {
            if (type.isAbstract || type.isMixin) continue;
            auto object = makeObject(type.key);
            // A mixin an ancestor takes in is not in the class's own type set:
            // the class's own read tells.
            const bool has = !std::holds_alternative<std::monostate>(object->getProperty(key));
            EXPECT_EQ(!isNoPropertyValue(KavoCoreContext::getPropertyValue(*object, key)), has)
                << key << " " << type.name;
            holders += has ? 1 : 0;
        }
        EXPECT_GE(holders, 2) << key;
    }
}

// A holder whose read shows animated and bound values: an artboard keeps its
// stage position (Node's x and y) unanimated, so those keys go to a plain node.
int animatedHolderOf(const PropertyDefinition& def) {
    const int holder = holderOf(def);
    if (holder == Artboard::typeKey && (def.key == 13 || def.key == 14)) return Node::typeKey;
    return holder;
}

// Every animatable key: the animated value shows, the stored one stays, and
// a reset brings the stored value back with the key state none; bindable
// keys likewise with the bound value, which wins over the animated one.
TEST(PropertyAccessTest, AnimatedAndBoundValuesOfEveryKey) {
    KavoCoreContext context;
    int animated = 0;
    int bound = 0;
    for (const auto& def : propertyDefinitions()) {
        // Computed values that animate are kept by the scroll constraint's class.
        if ((def.setter == SetterKind::computed && !def.animates()) ||
            def.setter == SetterKind::alias || def.field == FieldKind::callback) {
            continue;
        }
        auto object = makeObject(animatedHolderOf(def));
        object->setContext(&context);
        const CoreValue before = object->getProperty(def.key);
        const CoreValue value = otherValueThan(def.field, before);
        if (def.animates() && typedOverride(*object, def, value, true)) {
            ++animated;
            EXPECT_EQ(object->getProperty(def.key), value) << "animated " << def.key;
            const bool keyed = !colourChannel(def.key);
            KavoCoreContext::setKeyState(*object, def.key, KeyState::keyframe);
            EXPECT_EQ(KavoCoreContext::getKeyState(*object, def.key),
                      keyed ? std::optional(KeyState::keyframe) : std::nullopt)
                << def.key;
            context.resetAnimated(*object, def.key);
            EXPECT_EQ(object->getProperty(def.key), before) << "reset " << def.key;
            EXPECT_EQ(KavoCoreContext::getKeyState(*object, def.key),
                      keyed ? std::optional(KeyState::none) : std::nullopt)
                << def.key;
        }
        if (def.binds() && typedOverride(*object, def, value, false)) {
            ++bound;
            EXPECT_EQ(object->getProperty(def.key), value) << "bound " << def.key;
            context.resetBinded(*object, def.key);
            EXPECT_EQ(object->getProperty(def.key), before) << "unbound " << def.key;
        }
        object->setContext(nullptr);
    }
    EXPECT_EQ(animated, 255);
    EXPECT_GT(bound, 290);
}

TEST(PropertyAccessTest, BoundWinsOverAnimatedWhichWinsOverStored) {
    KavoCoreContext context;
    Node node;
    node.setContext(&context);
    node.setX(1.0);
    KavoCoreContext::animateDouble(node, 13, 2.0);
    KavoCoreContext::bindDouble(node, 13, 3.0);
    EXPECT_EQ(KavoCoreContext::getDouble(node, 13), 3.0);
    context.resetBinded(node, 13);
    KavoCoreContext::animateDouble(node, 13, 2.0);
    EXPECT_EQ(KavoCoreContext::getDouble(node, 13), 2.0);
    context.resetAnimated(node, 13);
    EXPECT_EQ(KavoCoreContext::getDouble(node, 13), 1.0);
    // Colour values go only through the colour operations, channels through uint ones.
    SolidColor color;
    color.setContext(&context);
    KavoCoreContext::animateColor(color, 118, 0x10);
    KavoCoreContext::animateUint(color, 37, 0x10);
    EXPECT_FALSE(color.colorValueAnimated().has_value());
    KavoCoreContext::animateUint(color, 118, 0x12);
    EXPECT_EQ(KavoCoreContext::getUint(color, 118), 0x12);
    color.setContext(nullptr);
    node.setContext(nullptr);
}

// Callback keys: a read answers the bound operation, every typed read its
// default; they have a key state, which a reset clears, and no animate case.
TEST(PropertyAccessTest, CallbackKeysHaveAKeyStateButNoValue) {
    KavoCoreContext context;
    Event event;
    event.setContext(&context);
    EXPECT_TRUE(std::holds_alternative<core::CoreCallable>(
        KavoCoreContext::getPropertyValue(event, 395)));
    EXPECT_EQ(KavoCoreContext::getUint(event, 395), 0);
    KavoCoreContext::animateUint(event, 395, 1);
    KavoCoreContext::setKeyState(event, 395, KeyState::interpolated);
    EXPECT_EQ(KavoCoreContext::getKeyState(event, 395), KeyState::interpolated);
    context.resetAnimated(event, 395);
    EXPECT_EQ(KavoCoreContext::getKeyState(event, 395), KeyState::none);
    event.setContext(nullptr);
}

TEST(PropertyAccessTest, PackedWordKeysAnimateTheirBits) {
    KavoCoreContext context;
    FocusData focus;
    focus.setContext(&context);
    KavoCoreContext::animateUint(focus, 1033, 1);
    EXPECT_TRUE(KavoCoreContext::getBool(focus, 953));
    EXPECT_FALSE(KavoCoreContext::getBool(focus, 954));
    context.resetAnimated(focus, 1033);
    EXPECT_TRUE(KavoCoreContext::getBool(focus, 954));
    KavoCoreContext::bindBool(focus, 955, false);
    EXPECT_EQ(KavoCoreContext::getUint(focus, 1033), 3);
    EXPECT_EQ(focus.focusFlagsCore(), 7);
    focus.setContext(nullptr);
}

// Every entry of the table points at the key's own field kind, and a key has
// an entry exactly when it names a property.
TEST(PropertyAccessTest, TableHasOneEntryPerKeyOfItsKind) {
    int entries = 0;
    for (int key = -200; key < 1300; ++key) {
        const access::KeyEntry* entry = access::entryOf(key);
        const PropertyDefinition* def = findPropertyDefinition(key);
        ASSERT_EQ(entry != nullptr, def != nullptr) << key;
        if (entry == nullptr) continue;
        ++entries;
        EXPECT_EQ(entry->field, def->field) << key;
        EXPECT_EQ(entry->ops->field, def->field) << key;
        EXPECT_EQ(entry->ops->keyState != nullptr, def->animates() && !colourChannel(key)) << key;
        EXPECT_EQ(entry->ops->resetAnimated != nullptr, def->animates()) << key;
    }
    EXPECT_EQ(entries, 1030);
}

}  // namespace
}  // namespace kavo::model
