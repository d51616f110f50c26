#include "core/store/core.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_objects.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace kavo::core {
namespace {

using test::TestDocument;
using test::TestNode;
using ::testing::ElementsAre;

TEST(CoreTest, ListenersRunInOrderAndAreRemovedByReference) {
    TestNode node;
    std::vector<std::string> calls;
    auto first = makeListener([&](const CoreValue& from, const CoreValue& to) {
        calls.push_back("first " + toString(from) + "->" + toString(to));
    });
    auto second =
        makeListener([&](const CoreValue&, const CoreValue&) { calls.push_back("second"); });
    EXPECT_TRUE(node.addListener(TestNode::nameKey, first));
    EXPECT_TRUE(node.addListener(TestNode::nameKey, second));
    EXPECT_FALSE(node.addListener(TestNode::nameKey, first));

    node.setName("a");  // no context: listeners still run
    EXPECT_THAT(calls, ElementsAre("first ->a", "second"));

    EXPECT_TRUE(node.removeListener(TestNode::nameKey, first));
    EXPECT_FALSE(node.removeListener(TestNode::nameKey, first));
    EXPECT_TRUE(node.removeListener(TestNode::nameKey, second));
    EXPECT_FALSE(node.hasListeners(TestNode::nameKey));  // the last one drops the key
}

TEST(CoreTest, ListenerMayRemoveItselfWhileNotified) {
    TestNode node;
    int calls = 0;
    PropertyListenerRef self;
    self = makeListener([&](const CoreValue&, const CoreValue&) {
        calls++;
        node.removeListener(TestNode::countKey, self);
    });
    auto other = makeListener([&](const CoreValue&, const CoreValue&) { calls++; });
    node.addListener(TestNode::countKey, self);
    node.addListener(TestNode::countKey, other);
    node.setCount(1);
    EXPECT_EQ(calls, 2);
    node.setCount(2);
    EXPECT_EQ(calls, 3);
    self.reset();
}

TEST(CoreTest, BoundListenersAreSeparate) {
    TestDocument document;
    auto node = document.add();
    int plain = 0, bound = 0;
    node->addListener(TestNode::xKey,
                      makeListener([&](const CoreValue&, const CoreValue&) { plain++; }));
    node->addBoundListener(TestNode::xKey,
                           makeListener([&](const CoreValue&, const CoreValue&) { bound++; }));
    node->setBoundX(4);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(bound, 1);
}

TEST(CoreTest, WhenRemovedCallbacksRunOnceInOrderThenDispose) {
    TestDocument document;
    auto node = document.add();
    std::vector<int> calls;
    auto a = makeRemovedCallback([&] { calls.push_back(1); });
    auto b = makeRemovedCallback([&] { calls.push_back(2); });
    auto c = makeRemovedCallback([&] { calls.push_back(3); });
    EXPECT_TRUE(node->whenRemoved(a));
    EXPECT_FALSE(node->whenRemoved(a));
    EXPECT_TRUE(node->whenRemoved(b));
    EXPECT_TRUE(node->whenRemoved(c));
    EXPECT_TRUE(node->cancelWhenRemoved(b));
    EXPECT_FALSE(node->cancelWhenRemoved(b));
    node->remove();
    EXPECT_THAT(calls, ElementsAre(1, 3));
    EXPECT_FALSE(node->isHeld());
    node->onRemoved();
    EXPECT_THAT(calls, ElementsAre(1, 3));
}

TEST(CoreTest, ContextOfDetachedObjectFails) {
    TestNode node;
    EXPECT_EQ(node.nullableContext(), nullptr);
    EXPECT_THROW(node.context(), NullContextError);
    EXPECT_THROW(node.remove(), NullContextError);
    EXPECT_THROW(node.setBoundX(1), NullContextError);
    EXPECT_THROW(node.setAnimatedX(1, false), NullContextError);
    EXPECT_FALSE(node.isAnimating().has_value());
    EXPECT_FALSE(node.isApplyingJournalEntry());
}

TEST(CoreTest, LastImplicitIdSpansTheReservedNumbers) {
    TestNode node;
    node.setId(Id(7, 40));
    node.implicitIds = 5;
    EXPECT_EQ(node.lastImplicitId(), Id(7, 44));
}

TEST(CoreTest, RefereesAreObjectsWhoseIdPropertiesPointHere) {
    TestDocument document;
    auto target = document.add();
    auto child = document.add();
    auto unrelated = document.add();
    child->setParentId(target->id());
    unrelated->setParentId(child->id());
    auto referees = target->referees();
    ASSERT_EQ(referees.size(), 1u);
    EXPECT_EQ(referees[0], child);
    std::vector<PropertyKey> keys;
    target->forEachReferee([&](Core&, PropertyKey key) { keys.push_back(key); });
    EXPECT_THAT(keys, ElementsAre(TestNode::parentIdKey));
}

TEST(CoreTest, CloneCopiesIntoADetachedInstance) {
    TestDocument document;
    auto node = document.add();
    node->setName("n");
    node->setX(3);
    auto clone = node->clone<TestNode>();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, node);
    EXPECT_TRUE(clone->id().isZero());
    EXPECT_EQ(clone->nullableContext(), nullptr);
    EXPECT_EQ(clone->name, "n");
    EXPECT_EQ(clone->x, 3);
    EXPECT_EQ(node->clone<test::TestShape>(), nullptr);  // not a T

    CoreContext bare;  // no object factory
    auto lonely = bare.addObject(std::make_shared<TestNode>());
    EXPECT_EQ(lonely->clone<TestNode>(), nullptr);
}

TEST(CoreTest, IsValidDoubleRejectsOnlyNaNWithOneSevereRecord) {
    std::vector<std::string> severe;
    auto listener = utilities::LogDispatch::addListener([&](const utilities::LogRecord& record) {
        if (record.level == utilities::Level::SEVERE && record.loggerName == "Core") {
            severe.push_back(record.message);
            EXPECT_TRUE(record.stackTrace.has_value());
        }
    });
    EXPECT_TRUE(isValidDouble(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(isValidDouble(-1.5));
    EXPECT_TRUE(severe.empty());
    EXPECT_FALSE(isValidDouble(std::numeric_limits<double>::quiet_NaN()));
    utilities::LogDispatch::removeListener(listener);
    EXPECT_THAT(severe, ElementsAre("trying to set invalid double value"));
}

}  // namespace
}  // namespace kavo::core
