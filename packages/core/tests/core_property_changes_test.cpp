#include "core/store/core_property_changes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "test_objects.hpp"

namespace kavo::core {
namespace {

constexpr TypeKey nodeType = 2;
constexpr PropertyKey x = 13;
constexpr PropertyKey y = 14;
const Id objectA(1, 1);
const Id objectB(1, 2);
const Id mainJournal = Id::zero;
const Id scriptJournal(1, 99);

const ChangeEntry& entryOf(const CorePropertyChanges& changes, const Id& id, PropertyKey key) {
    return *(*changes.changes().find(id))->changes().find(key);
}

TEST(CorePropertyChangesTest, RepeatedChangesKeepFirstFromAndLastTo) {
    CorePropertyChanges changes;
    changes.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, true);
    changes.recordChange(objectA, nodeType, mainJournal, x, 2.0, 3.0, false, false);
    const auto& entry = entryOf(changes, objectA, x);
    EXPECT_EQ(entry.from, CoreValue(1.0));
    EXPECT_EQ(entry.to, CoreValue(3.0));
    EXPECT_TRUE(entry.sendToCoop);       // a later non-coop change keeps the mark
    EXPECT_TRUE(entry.recordToJournal);  // the first value stays
    EXPECT_FALSE(changes.hasPartialEntries());
    EXPECT_EQ(entry.toString(), "ChangeEntry(from: 1, to: 3)");
}

TEST(CorePropertyChangesTest, CollaborationMarkIsGainedByALaterChange) {
    CorePropertyChanges changes;
    changes.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, false);
    EXPECT_TRUE(changes.hasPartialEntries());
    changes.recordChange(objectA, nodeType, mainJournal, x, 2.0, 3.0, true, true);
    EXPECT_TRUE(entryOf(changes, objectA, x).sendToCoop);
}

TEST(CorePropertyChangesTest, PartialEntriesFlag) {
    struct Case {
        bool journal;
        bool coop;
        bool partial;
    };
    for (auto c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true},
                   Case{false, false, true}}) {
        CorePropertyChanges changes;
        changes.recordChange(objectA, nodeType, mainJournal, x, 0.0, 1.0, c.journal, c.coop);
        EXPECT_EQ(changes.hasPartialEntries(), c.partial) << c.journal << c.coop;
    }
}

TEST(CorePropertyChangesTest, SplitByJournalIdSharesTheObjectRecords) {
    CorePropertyChanges changes;
    changes.recordChange(objectA, nodeType, mainJournal, x, 0.0, 1.0, true, true);
    EXPECT_FALSE(changes.hasMultipleJournals());
    changes.recordChange(objectB, nodeType, scriptJournal, y, 0.0, 1.0, true, true);
    EXPECT_TRUE(changes.hasMultipleJournals());
    EXPECT_EQ(changes.lastJournalId(), scriptJournal);

    auto parts = changes.splitByJournalId([] { return std::make_shared<CorePropertyChanges>(); });
    ASSERT_EQ(parts.size(), 2u);
    const auto& main = *parts.find(mainJournal);
    const auto& script = *parts.find(scriptJournal);
    EXPECT_EQ(*main->changes().find(objectA), *changes.changes().find(objectA));
    EXPECT_EQ(*script->changes().find(objectB), *changes.changes().find(objectB));
    EXPECT_EQ(main->changes().find(objectB), nullptr);
    EXPECT_FALSE(main->hasMultipleJournals());
}

TEST(CorePropertyChangesTest, ObjectKeepsTheJournalIdOfItsFirstChange) {
    CorePropertyChanges changes;
    changes.recordChange(objectA, nodeType, mainJournal, x, 0.0, 1.0, true, true);
    changes.recordChange(objectA, nodeType, scriptJournal, y, 0.0, 1.0, true, true);
    EXPECT_EQ((*changes.changes().find(objectA))->journalId(), mainJournal);
}

TEST(CorePropertyChangesTest, FilterKeepsMarkedEntriesWithBothMarks) {
    CorePropertyChanges source;
    source.recordChange(objectA, nodeType, mainJournal, x, 0.0, 1.0, true, false);
    source.recordChange(objectA, nodeType, mainJournal, y, 0.0, 1.0, false, true);

    CorePropertyChanges journal;
    journal.filter(source, true, false);
    EXPECT_NE((*journal.changes().find(objectA))->changes().find(x), nullptr);
    EXPECT_EQ((*journal.changes().find(objectA))->changes().find(y), nullptr);
    EXPECT_FALSE(entryOf(journal, objectA, x).sendToCoop);

    CorePropertyChanges coop;
    coop.filter(source, false, true);
    EXPECT_EQ((*coop.changes().find(objectA))->changes().find(x), nullptr);
    EXPECT_NE((*coop.changes().find(objectA))->changes().find(y), nullptr);
}

TEST(CorePropertyChangesTest, MergeReRecordsEveryEntry) {
    CorePropertyChanges target;
    target.recordChange(objectA, nodeType, mainJournal, x, 0.0, 1.0, true, true);
    CorePropertyChanges other;
    other.recordChange(objectA, nodeType, mainJournal, x, 1.0, 5.0, true, true);
    other.recordChange(objectB, nodeType, mainJournal, y, 0.0, 2.0, true, true);
    target.merge(other);
    EXPECT_EQ(entryOf(target, objectA, x).from, CoreValue(0.0));
    EXPECT_EQ(entryOf(target, objectA, x).to, CoreValue(5.0));
    EXPECT_EQ(entryOf(target, objectB, y).to, CoreValue(2.0));
}

TEST(CorePropertyChangesTest, SyncByJournalIdSendsAndKeepsTheEntry) {
    CorePropertyChanges aux;
    aux.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, true);
    aux.recordChange(objectB, nodeType, scriptJournal, x, 1.0, 2.0, true, true);
    CorePropertyChanges target;
    aux.syncByJournalId(mainJournal, target);

    EXPECT_EQ(entryOf(target, objectA, x).from, CoreValue(1.0));
    EXPECT_EQ(entryOf(target, objectA, x).to, CoreValue(2.0));
    EXPECT_EQ(target.changes().find(objectB), nullptr);
    const auto& kept = entryOf(aux, objectA, x);
    EXPECT_EQ(kept.from, CoreValue(2.0));
    EXPECT_EQ(kept.to, CoreValue(2.0));
    EXPECT_FALSE(kept.sendToCoop);
    EXPECT_TRUE(entryOf(aux, objectB, x).sendToCoop);

    CorePropertyChanges again;
    aux.syncByJournalId(mainJournal, again);
    EXPECT_TRUE(again.isEmpty());  // nothing left to send
}

TEST(CorePropertyChangesTest, ExtractByJournalIdMovesEverythingOfThatJournal) {
    CorePropertyChanges aux;
    aux.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, true);
    aux.recordChange(objectB, nodeType, scriptJournal, x, 1.0, 2.0, true, true);
    // An object of the journal without entries is dropped too.
    aux.changes().insertOrAssign(Id(1, 3),
                                 std::make_shared<PropertyChanges>(mainJournal, nodeType));
    auto first = std::make_shared<CorePropertyChanges>();
    auto second = std::make_shared<CorePropertyChanges>();
    aux.extractByJournalId(mainJournal, {first, second});

    EXPECT_EQ(aux.changes().size(), 1u);
    EXPECT_NE(aux.changes().find(objectB), nullptr);
    EXPECT_EQ(entryOf(*first, objectA, x).to, CoreValue(2.0));
    EXPECT_EQ(entryOf(*second, objectA, x).to, CoreValue(2.0));
}

TEST(CorePropertyChangesTest, InspectByJournalIdAndTextForm) {
    CorePropertyChanges changes;
    EXPECT_TRUE(changes.isEmpty());
    changes.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, true);
    changes.recordChange(objectB, nodeType, scriptJournal, x, 1.0, 2.0, true, true);
    int seen = 0;
    changes.inspectByJournalId(scriptJournal, [&](PropertyChanges& object) {
        seen++;
        EXPECT_EQ(object.journalId(), scriptJournal);
    });
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(changes.isNotEmpty());
    EXPECT_EQ(changes.toString().rfind("CorePropertyChanges(", 0), 0u);
}

// A callable has no recorded form: refused whether it is the old or the new
// value, before the record or its journal bookkeeping change.
TEST(CorePropertyChangesTest, CallableValuesAreRefusedAndLeaveTheRecordAsItWas) {
    auto node = std::make_shared<test::TestNode>();
    const CoreValue callable = CoreCallable(*node, 869, [](Core&, const CallbackData&) {});
    CorePropertyChanges changes;
    changes.recordChange(objectA, nodeType, mainJournal, x, 1.0, 2.0, true, true);
    const CoreValue sides[][2] = {{callable, CoreValue{}}, {CoreValue{}, callable}};
    for (const auto& side : sides) {
        for (PropertyKey key : {x, PropertyKey{869}}) {
            EXPECT_THROW(changes.recordChange(objectA, nodeType, scriptJournal, key, side[0],
                                              side[1], true, true),
                         std::invalid_argument);
            EXPECT_THROW(changes.recordChange(objectB, nodeType, scriptJournal, key, side[0],
                                              side[1], false, true),
                         std::invalid_argument);
        }
    }
    EXPECT_EQ(changes.changes().size(), 1u);
    EXPECT_EQ((*changes.changes().find(objectA))->changes().size(), 1u);
    EXPECT_EQ(entryOf(changes, objectA, x).to, CoreValue(2.0));
    EXPECT_FALSE(changes.hasMultipleJournals());
    EXPECT_FALSE(changes.hasPartialEntries());
    EXPECT_EQ(changes.lastJournalId(), mainJournal);
}

}  // namespace
}  // namespace kavo::core
