#include "core/store/core_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/store/no_op_context.hpp"
#include "core/store/revision_type.hpp"
#include "test_objects.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace kavo::core {
namespace {

using test::TestDefinitions;
using test::TestDocument;
using test::TestNode;
using test::TestShape;
using ::testing::ElementsAre;

class CoreContextTest : public ::testing::Test {
protected:
    TestDocument document;
};

TEST_F(CoreContextTest, AddingGivesSequentialIdsHoldsAndRecordsTheAddition) {
    auto a = document.add();
    auto b = document.add();
    EXPECT_EQ(a->id(), Id(0, 1));
    EXPECT_EQ(b->id(), Id(0, 2));
    EXPECT_EQ(&a->context(), &document);
    EXPECT_TRUE(a->isHeld());
    EXPECT_EQ(document.objectsRevision(), 2);
    EXPECT_THAT(document.events, ElementsAre("dirty 0-1", "clean 0-1", "dirty 0-2", "clean 0-2"));

    const auto* entry = document.pendingChanges()->changes().find(a->id());
    ASSERT_NE(entry, nullptr);
    const ChangeEntry* added = (*entry)->changes().find(addedPropertyKey);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->from, CoreValue(int64_t{2}));
    EXPECT_EQ(added->to, CoreValue(int64_t{TestNode::typeKey}));
}

TEST_F(CoreContextTest, AdditionRecordsNonDefaultValues) {
    auto node = std::make_shared<TestNode>();
    node->name = "named";
    node->count = 4;
    document.addObject(node);
    const auto& changes = (*document.pendingChanges()->changes().find(node->id()))->changes();
    ASSERT_NE(changes.find(TestNode::nameKey), nullptr);
    EXPECT_EQ(changes.find(TestNode::nameKey)->to, CoreValue(std::string("named")));
    EXPECT_EQ(changes.find(TestNode::countKey)->to, CoreValue(int64_t{4}));
    EXPECT_EQ(changes.find(TestNode::xKey), nullptr);
}

TEST_F(CoreContextTest, ExplicitIdsFastForwardTheCounterOfTheirClientOnly) {
    document.setNextObjectId(Id(7, 12));
    auto node = std::make_shared<TestNode>();
    node->setId(Id(7, 40));
    document.addObject(node);
    EXPECT_EQ(node->id(), Id(7, 40));
    EXPECT_EQ(document.peekNextObjectId(), Id(7, 41));

    auto wide = std::make_shared<TestNode>();
    wide->setId(Id(7, 50));
    wide->implicitIds = 5;
    document.addObject(wide);
    EXPECT_EQ(document.peekNextObjectId(), Id(7, 55));

    auto foreign = std::make_shared<TestNode>();
    foreign->setId(Id(3, 900));
    document.addObject(foreign);
    EXPECT_EQ(document.peekNextObjectId(), Id(7, 55));

    auto lower = std::make_shared<TestNode>();
    lower->setId(Id(7, 20));
    document.addObject(lower);
    EXPECT_EQ(document.peekNextObjectId(), Id(7, 55));
}

TEST_F(CoreContextTest, LocalKindsDrawFromTheLocalSequence) {
    auto local = std::make_shared<TestNode>();
    local->sharedId = false;
    document.addObject(local);
    EXPECT_EQ(local->id(), Id(-1, 1));
    EXPECT_EQ(document.peekNextObjectId(), Id(0, 1));
    EXPECT_EQ(document.nextLocalObjectId(), Id(-1, 2));
}

TEST_F(CoreContextTest, ReserveObjectIds) {
    document.setNextObjectId(Id(0, 5));
    EXPECT_EQ(document.reserveObjectIds(3), Id(0, 5));
    EXPECT_EQ(document.peekNextObjectId(), Id(0, 8));
}

TEST_F(CoreContextTest, AddingWithoutRecordingKeepsTheIdAndSkipsTheHook) {
    int hooked = 0;
    document.setObjectAddedHook([&](Core&) { hooked++; });
    auto node = document.withoutRecording([&] { return document.add(); });
    EXPECT_TRUE(node->id().isZero());
    EXPECT_EQ(document.pendingChanges(), nullptr);
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(document.isRecording());
    document.add();
    EXPECT_EQ(hooked, 1);
}

TEST_F(CoreContextTest, WithoutRecordingRestoresTheSwitchWhenTheFunctionThrows) {
    EXPECT_THROW(document.withoutRecording([]() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_TRUE(document.isRecording());
}

TEST_F(CoreContextTest, AddThenRemoveBeforeCaptureCancelsOut) {
    auto keep = document.add();
    auto node = document.add();
    node->setName("gone");
    document.removeObject(*node);
    EXPECT_EQ(document.pendingChanges()->changes().find(node->id()), nullptr);
    EXPECT_NE(document.pendingChanges()->changes().find(keep->id()), nullptr);
    EXPECT_FALSE(document.has(node->id()));
}

TEST_F(CoreContextTest, RemovalOfACapturedObjectRecordsKey2WithItsValues) {
    auto node = document.add();
    node->setName("kept");
    document.captureJournalEntry();
    auto listener = makeListener([](const CoreValue&, const CoreValue&) {});
    node->addListener(TestNode::nameKey, listener);
    int64_t revision = document.objectsRevision();
    document.removeObject(*node);

    EXPECT_EQ(document.objectsRevision(), revision + 1);
    const auto& changes = (*document.pendingChanges()->changes().find(node->id()))->changes();
    ASSERT_NE(changes.find(removedPropertyKey), nullptr);
    EXPECT_EQ(changes.find(removedPropertyKey)->from, CoreValue(int64_t{1}));
    EXPECT_EQ(changes.find(removedPropertyKey)->to, CoreValue(int64_t{TestNode::typeKey}));
    EXPECT_EQ(changes.find(TestNode::nameKey)->to, CoreValue(std::string("kept")));
    EXPECT_EQ(document.events.back(), "removed 0-1");
    EXPECT_FALSE(node->hasListeners(TestNode::nameKey));
    // The object keeps its id and context for undo.
    EXPECT_EQ(node->id(), Id(0, 1));
    EXPECT_EQ(node->nullableContext(), &document);
}

TEST_F(CoreContextTest, RemovingTwiceOrAnUnheldObjectDoesNothing) {
    auto node = document.add();
    document.removeObject(*node);
    auto events = document.events.size();
    auto revision = document.objectsRevision();
    document.removeObject(*node);
    TestNode stranger;
    document.removeObject(stranger);
    EXPECT_EQ(document.events.size(), events);
    EXPECT_EQ(document.objectsRevision(), revision);
}

TEST_F(CoreContextTest, RemovalWithRecordingOffWarnsUnlessApplyingAJournalEntry) {
    std::vector<std::string> warnings;
    auto listener = utilities::LogDispatch::addListener([&](const utilities::LogRecord& record) {
        if (record.loggerName == "Core" && record.level == utilities::Level::WARNING)
            warnings.push_back(record.message);
    });
    auto a = document.add();
    auto b = document.add();
    document.withoutRecording([&] { document.removeObject(*a); });
    {
        auto switches = document.switches();
        switches->setApplyingJournalEntry(true);
        document.withoutRecording([&] { document.removeObject(*b); });
    }
    utilities::LogDispatch::removeListener(listener);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0],
                ::testing::StartsWith("Removing object Core(2 0-1) with recording disabled."));
}

TEST_F(CoreContextTest, ResolveAnswersOnlyHeldObjectsOfTheType) {
    auto node = document.add();
    auto shape = document.add<TestShape>();
    EXPECT_EQ(document.resolve<TestNode>(node->id()), node);
    EXPECT_EQ(document.resolve<TestShape>(node->id()), nullptr);
    EXPECT_EQ(document.resolve<TestNode>(shape->id()), shape);  // a shape is a node
    EXPECT_EQ(document.resolve(Id(9, 9)), nullptr);
    int found = 0;
    document.resolve<TestNode>(node->id(), [&](TestNode&) { found++; });
    document.resolve<TestShape>(node->id(), [&](TestShape&) { found++; });
    EXPECT_EQ(found, 1);

    auto fallback = std::make_shared<TestShape>();
    EXPECT_EQ(document.resolveWithDefault<TestShape>(node->id(), fallback), fallback);
    EXPECT_EQ(document.resolveWithDefault<TestShape>(shape->id(), fallback), shape);
    auto all = document.resolveAll<TestShape>(std::vector<Id>{node->id(), shape->id(), Id(8, 8)});
    EXPECT_THAT(all, ElementsAre(shape));
    EXPECT_TRUE(document.resolveAll(std::vector<Id>{}).empty());
    EXPECT_TRUE(document.has(node->id()));
    EXPECT_FALSE(document.has<TestShape>(node->id()));
}

TEST_F(CoreContextTest, ZeroIdNeverResolves) {
    auto wrong = std::make_shared<TestNode>();
    document.withoutRecording([&] { document.addObject(wrong); });
    ASSERT_TRUE(wrong->id().isZero());
    EXPECT_TRUE(document.isHolding(*wrong));
    EXPECT_EQ(document.resolve(Id::zero), nullptr);
}

TEST_F(CoreContextTest, IsHoldingComparesTheObjectItself) {
    auto node = document.add();
    TestNode twin;
    twin.setId(node->id());
    EXPECT_TRUE(document.isHolding(*node));
    EXPECT_FALSE(document.isHolding(twin));
}

TEST_F(CoreContextTest, TypeCacheIsOneSetKeptCurrent) {
    auto node = document.add();
    const ObjectSet& shapes = document.cachedObjectsOfType<TestShape>();
    EXPECT_TRUE(shapes.empty());
    auto shape = document.add<TestShape>();
    const ObjectSet& again = document.cachedObjectsOfType<TestShape>();
    EXPECT_EQ(&shapes, &again);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(*shapes.as<TestShape>().begin(), shape);
    EXPECT_EQ(document.cachedObjectsOfType<TestNode>().size(), 2u);
    document.removeObject(*shape);
    EXPECT_TRUE(shapes.empty());
    EXPECT_EQ(document.cachedObjectsOfType<TestNode>().size(), 1u);
    (void)node;
}

TEST_F(CoreContextTest, LazyObjectsOfTypeIsEvaluatedOnEachIteration) {
    document.add();
    auto shapes = document.objectsOfType<TestShape>();
    EXPECT_EQ(std::ranges::distance(shapes), 0);
    auto shape = document.add<TestShape>();
    ASSERT_EQ(std::ranges::distance(shapes), 1);
    EXPECT_EQ(*shapes.begin(), shape);
}

TEST_F(CoreContextTest, ObjectsMayBeRemovedWhileTheirTypeIsWalked) {
    for (int i = 0; i < 20; i++) document.add();
    for (int i = 0; i < 20; i++) document.add<TestShape>();
    int walked = 0;
    for (const auto& shape : document.objectsOfType<TestShape>()) {
        document.removeObject(*shape);
        document.add();
        walked++;
    }
    EXPECT_EQ(walked, 20);
    const ObjectSet& nodes = document.cachedObjectsOfType<TestNode>();
    for (const auto& node : nodes.as<TestNode>()) document.removeObject(*node);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(document.objects().empty());
}

TEST_F(CoreContextTest, DisposeDisposesEveryObject) {
    auto a = document.add();
    auto b = document.add();
    document.dispose();
    EXPECT_FALSE(a->isHeld());
    EXPECT_FALSE(b->isHeld());
    EXPECT_TRUE(document.objects().empty());
}

// Held, removed or disposed: no object reaches a store that is gone.
TEST_F(CoreContextTest, ObjectsThatOutliveTheStoreLoseTheirContext) {
    const std::pair<const char*, std::function<void(TestDocument&, TestNode&)>> endings[] = {
        {"held", [](TestDocument&, TestNode&) {}},
        {"removed", [](TestDocument& store, TestNode& node) { store.removeObject(node); }},
        {"disposed", [](TestDocument& store, TestNode&) { store.dispose(); }},
    };
    for (const auto& [name, ending] : endings) {
        std::shared_ptr<TestNode> survivor;
        {
            TestDocument temporary;
            survivor = temporary.add();
            ending(temporary, *survivor);
        }
        EXPECT_EQ(survivor->nullableContext(), nullptr) << name;
        survivor->setName("after");
        EXPECT_THROW(survivor->context(), NullContextError) << name;
    }
}

TEST(NoOpContextTest, RunsNoAddedOrRemovedHooks) {
    NoOpContext context(std::make_shared<TestDefinitions>());
    auto node = context.addObject(std::make_shared<TestNode>());
    int removed = 0;
    node->whenRemoved(makeRemovedCallback([&] { removed++; }));
    EXPECT_EQ(node->id(), Id(0, 1));
    context.removeObject(*node);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(context.isNoOpContext());
}

TEST(RevisionTypeTest, FromStringIgnoresCase) {
    EXPECT_EQ(revisionTypeFromString("AUTO"), RevisionType::auto_);
    EXPECT_EQ(revisionTypeFromString("user"), RevisionType::user);
    EXPECT_EQ(revisionTypeFromString("manual"), RevisionType::unknown);
}

}  // namespace
}  // namespace kavo::core
