#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/change_set/change_set.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/definitions/model_tables.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/constraints/scrolling/scroll_constraint.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "kavo_native/binary/binary_errors.hpp"
#include "property_test_support.hpp"

namespace kavo::model {
namespace {

using core::Bytes;
using core::CoreValue;
using core::Id;
using property_test::holderOf;
using property_test::makeObject;
using property_test::otherValueThan;
using property_test::strangerTo;

// The document context with its collaboration hooks in reach.
class CollabContext : public KavoCoreContext {
public:
    using KavoCoreContext::applyCoopChanges;
    using KavoCoreContext::applyCoopProperty;
    using KavoCoreContext::makeCoopChange;
};

// Keys whose changes are encoded but never applied on receipt: passthrough
// bits and bytes of another key's value and values computed at run time.
const std::set<int>& madeNotApplied() {
    static const std::set<int> keys = [] {
        std::set<int> k = {118, 136, 210, 218, 419, 420, 455, 456, 457, 461, 467, 761, 762,
                           763, 781, 864, 865, 953, 954, 955, 1023, 1024, 1025, 1027, 1028, 1069,
                           1070};
        for (int key = 806; key <= 811; ++key) k.insert(key);
        for (int key = 989; key <= 1009; ++key) {
            if (key != 999) k.insert(key);
        }
        return k;
    }();
    return keys;
}

class CollabChangesTest : public ::testing::Test {
protected:
    std::optional<Bytes> make(int key, const CoreValue& value) {
        return context.makeCoopChange(key, value);
    }
    CollabContext context;
};

// Every key: made for a value of its kind, applied unless it is a part of
// another key or computed; what one side writes the other reads back.
TEST_F(CollabChangesTest, EveryMadeAndAppliedKeyRoundTrips) {
    int roundTrips = 0;
    for (const auto& def : propertyDefinitions()) {
        auto object = makeObject(holderOf(def));
        ASSERT_NE(object, nullptr) << def.key;
        const int own = def.setter == SetterKind::alias ? def.aliasOf : def.key;
        const CoreValue before = object->getProperty(own);
        if (def.field == FieldKind::callback) {
            EXPECT_FALSE(make(def.key, int64_t{1})) << def.key;
            EXPECT_FALSE(make(def.key, CoreValue{})) << def.key;
            continue;
        }
        const CoreValue value = otherValueThan(def.field, before);
        const auto payload = make(def.key, value);
        ASSERT_TRUE(payload) << "not made: " << def.key;
        EXPECT_EQ(*payload, fieldType(def.field).serializeValue(value)) << def.key;
        context.applyCoopProperty(*object, def.key, *payload);
        if (madeNotApplied().count(def.key) != 0) {
            EXPECT_EQ(object->getProperty(own), before) << "applied: " << def.key;
            continue;
        }
        EXPECT_EQ(object->getProperty(own), value) << "round trip: " << def.key;
        ++roundTrips;
    }
    EXPECT_EQ(roundTrips, 1030 - 4 - static_cast<int>(madeNotApplied().size()));
}

// The kind of a value is never changed to fit: an integer is no double, a
// double no integer, and nothing is no value.
TEST_F(CollabChangesTest, ValuesOfAnotherKindMakeNoChange) {
    struct Case {
        int key;
        CoreValue value;
    };
    const std::vector<Case> cases = {
        {13, int64_t{1}},           {13, CoreValue{}},        {13, std::string("1")},
        {37, 1.0},                  {128, 2.0},               {1047, 2.0},
        {32, int64_t{1}},           {4, Id(1, 2)},            {5, core::IdList{}},
        {6, 1.0},                   {382, core::Bytes{1}},    {212, core::IdList{Id(1, 1)}},
        {1, 1.0},                   {2, std::string("x")},    {1, CoreValue{}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(make(c.key, c.value)) << c.key << " " << core::toString(c.value);
    }
}

TEST_F(CollabChangesTest, KeysThatNameNothingMakeAndApplyNothing) {
    Node node;
    node.setX(2.0);
    for (int key : {0, -1, -127, -128, 19, 999, 1036, 1103, 1151, 1152, 5000, INT_MAX}) {
        EXPECT_FALSE(make(key, 1.0)) << key;
        EXPECT_FALSE(make(key, int64_t{1})) << key;
        context.applyCoopProperty(node, key, Bytes{0x00, 0x00, 0x80, 0x3F});
    }
    EXPECT_EQ(node.x(), 2.0);
}

TEST_F(CollabChangesTest, PayloadsOfTheLifeKeysAndOfEachKind) {
    EXPECT_EQ(make(1, int64_t{0}), Bytes{0x00});
    EXPECT_EQ(make(2, int64_t{300}), (Bytes{0xAC, 0x02}));
    EXPECT_EQ(make(13, 1.0), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(make(13, 0.1)->size(), 8u);
    EXPECT_EQ(make(1047, int64_t{-1}), Bytes{0x01});
    EXPECT_EQ(make(1047, int64_t{1}), Bytes{0x02});
    EXPECT_EQ(make(4, std::string()), Bytes{});
    EXPECT_EQ(make(382, core::IdList{}), Bytes{0x00});
    EXPECT_EQ(make(212, Bytes{7, 8}), (Bytes{7, 8}));
    // Keys that are never sent are still encoded when asked for.
    EXPECT_TRUE(make(43, Id(1, 2)));
    EXPECT_TRUE(make(74, int64_t{1}));
}

// Doubles travel exactly: the collaboration form never narrows to 4 bytes,
// whatever a runtime export running meanwhile writes for itself.
TEST_F(CollabChangesTest, DoublesAreNeverNarrowed) {
    for (double value : {0.1, 1.0 / 3.0, 123456789.123, -2.5e-12}) {
        const auto payload = make(13, value);
        ASSERT_TRUE(payload);
        Node node;
        context.applyCoopProperty(node, 13, *payload);
        EXPECT_EQ(node.x(), value);
    }
}

// "None" (-1) on a uint key travels as the 32-bit pattern of -1 and reads back
// as -1, on every key whose default it is.
TEST_F(CollabChangesTest, UnsetUintRoundTripsOnEveryKeyThatHasIt) {
    for (int key : {60, 61, 233, 885, 971}) {
        const PropertyDefinition* def = findPropertyDefinition(key);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->defaultNumber, -1.0) << key;
        auto object = makeObject(holderOf(*def));
        KavoCoreContext::setUint(*object, key, 5);
        const auto payload = make(key, int64_t{-1});
        ASSERT_TRUE(payload) << key;
        EXPECT_EQ(*payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F})) << key;
        context.applyCoopProperty(*object, key, *payload);
        EXPECT_EQ(KavoCoreContext::getUint(*object, key), -1) << key;
    }
    // No other negative number is a uint.
    EXPECT_THROW(make(60, int64_t{-2}), std::invalid_argument);
}

// Int keys travel in 32 bits; the setters hold wider values to that range,
// so what is stored is what arrives.
TEST_F(CollabChangesTest, WideIntsAreClampedBeforeTheyTravel) {
    KeyFrameInt sent;
    KavoCoreContext::setInt(sent, 1068, int64_t{1} << 40);
    const auto payload = make(1068, sent.getProperty(1068));
    ASSERT_TRUE(payload);
    KeyFrameInt received;
    context.applyCoopProperty(received, 1068, *payload);
    EXPECT_EQ(received.value(), INT32_MAX);
    EXPECT_EQ(received.value(), sent.value());
}

struct PayloadCase {
    const char* name;
    int key;
    Bytes payload;
    CoreValue expected;  // monostate: the payload fails
};

void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class AppliedPayloadTest : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(AppliedPayloadTest, ReadsOrFails) {
    const PayloadCase& c = GetParam();
    CollabContext context;
    const PropertyDefinition* def = findPropertyDefinition(c.key);
    auto object = makeObject(holderOf(*def));
    const CoreValue before = object->getProperty(c.key);
    if (std::holds_alternative<std::monostate>(c.expected)) {
        EXPECT_ANY_THROW(context.applyCoopProperty(*object, c.key, c.payload));
        EXPECT_EQ(object->getProperty(c.key), before);
    } else {
        context.applyCoopProperty(*object, c.key, c.payload);
        EXPECT_EQ(object->getProperty(c.key), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, AppliedPayloadTest,
    ::testing::Values(PayloadCase{"boolOne", 32, {0x01}, true},
                      PayloadCase{"boolTwo", 32, {0x02}, false},
                      PayloadCase{"boolEmpty", 32, {}, {}},
                      PayloadCase{"doubleTenths", 13, {0x0F}, 1.5},
                      PayloadCase{"doubleEmpty", 13, {}, {}},
                      PayloadCase{"doubleFive", 13, {1, 2, 3, 4, 5}, {}},
                      PayloadCase{"doubleSeven", 13, {1, 2, 3, 4, 5, 6, 7}, {}},
                      PayloadCase{"doubleNine", 13, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
                      PayloadCase{"uint", 128, {0xAC, 0x02}, int64_t{300}},
                      PayloadCase{"uintTrailing", 128, {0x05, 0x07}, int64_t{5}},
                      PayloadCase{"uintCut", 128, {0x80}, {}},
                      PayloadCase{"stringEmpty", 4, {}, std::string()},
                      PayloadCase{"stringMalformed", 4, {0xC3, 0x28}, {}},
                      PayloadCase{"listCountPastTheBytes", 382, {0x7F, 0x01}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed setters stand behind the applier: a key the object's class does
// not have, a computed value or a passthrough bit changes nothing.
TEST_F(CollabChangesTest, KeysTheObjectCannotTakeChangeNothing) {
    const PropertyDefinition* x = findPropertyDefinition(13);
    auto stranger = makeObject(strangerTo(*x));
    const CoreValue before = stranger->getProperty(13);
    context.applyCoopProperty(*stranger, 13, *make(13, 5.0));
    EXPECT_EQ(stranger->getProperty(13), before);

    SolidColor color;
    const int64_t colour = color.colorValue();
    context.applyCoopProperty(color, 118, *make(118, int64_t{0x12}));
    EXPECT_EQ(color.colorValue(), colour);
    ScrollConstraint constraint;
    context.applyCoopProperty(constraint, 1025, Bytes{0x01});
    EXPECT_FALSE(constraint.scrollActive());
}

// The receiving road: a malformed payload in the middle of a list keeps
// what came before, drops what follows, and leaves no switch changed, so
// the next edit is journaled and sent.
TEST_F(CollabChangesTest, MalformedPayloadMidwayLeavesTheStoreAsItWas) {
    auto node = context.addObject(std::make_shared<Node>());
    context.captureJournalEntry();
    const std::size_t journaled = context.defaultJournal().entries.size();
    const Id id = node->id();
    auto changeSet = std::make_shared<core::ChangeSet>(
        100, std::vector<core::ObjectChanges>{core::ObjectChanges{
                 id, {{13, *make(13, 4.0)}, {14, Bytes{1, 2, 3, 4, 5}}, {4, *make(4, std::string("n"))}}}});
    EXPECT_THROW(context.receiveCoopChanges(changeSet), native::FormatError);
    EXPECT_EQ(node->x(), 4.0);
    EXPECT_EQ(node->y(), 0.0);
    EXPECT_EQ(node->name(), "");
    EXPECT_FALSE(context.isBatching());
    EXPECT_TRUE(context.isRecording());
    EXPECT_FALSE(context.isApplyingJournalEntry());
    node->setName("mine");
    EXPECT_TRUE(context.captureJournalEntry());
    EXPECT_EQ(context.defaultJournal().entries.size(), journaled + 1);
}

TEST_F(CollabChangesTest, RemovalEndsTheListAndUnknownObjectsAreSkipped) {
    auto node = context.addObject(std::make_shared<Node>());
    context.applyCoopChanges(core::ObjectChanges{Id(77, 77), {{2, Bytes{}}, {13, *make(13, 1.0)}}});
    EXPECT_TRUE(context.has(node->id()));
    context.applyCoopChanges(core::ObjectChanges{
        node->id(), {{1, Bytes{0xFF}}, {13, *make(13, 3.0)}, {2, Bytes{}}, {14, *make(14, 1.0)}}});
    EXPECT_FALSE(context.has(node->id()));
    EXPECT_EQ(node->x(), 3.0);
    EXPECT_EQ(node->y(), 0.0);
}

}  // namespace
}  // namespace kavo::model
