// Two editors of one code file whose change sets a relay commits in a chosen
// order, as the server does: a set is accepted to its sender and forwarded to
// the other editor in commit order.
#include <gtest/gtest.h>

#include "code_test_support.hpp"
#include "core/change_set/change_set.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::model {
namespace {

using code_test::RunMode;
using core::Id;

// A document that keeps what it would send.
class RelayedFile : public KavoFile {
public:
    explicit RelayedFile(int64_t client) { setNextObjectId(Id(client, 100)); }
    ~RelayedFile() override { dispose(); }

    void persistChanges(const std::shared_ptr<core::ChangeSet>& changeSet) override {
        sent.push_back(changeSet);
    }

    std::vector<std::shared_ptr<core::ChangeSet>> sent;
};

void relayType(KavoFile& file, CodeFile& code, const CursorPosition& at, const std::string& text) {
    file.batchSyncAndCapture([&] {
        AddOperation add(code);
        code.insertCodeUnits(toCodeUnits(text), at, add);
        add.process();
    });
}

void relayErase(KavoFile& file, CodeFile& code, const Cursor& cursor) {
    file.batchSyncAndCapture([&] {
        EraseOperation erase;
        code.eraseCursor(cursor, erase);
        erase.process();
    });
}

bool relaySends(const RelayedFile& file, const Id& id) {
    for (const auto& set : file.sent) {
        for (const auto& object : set->objects()) {
            if (object.objectId == id) return true;
        }
    }
    return false;
}

struct CodeRelay {
    CodeRelay() {
        test_support::ensureCoreApplication();
        codeA = CodeFile::fromText("ab\ncd\nef", a, nullptr);
        commitAll(a);
        codeB = b.resolve<CodeFile>(codeA->id());
    }

    // Commits the oldest set `from` has not had committed.
    void commitNext(RelayedFile& from) {
        ASSERT_FALSE(from.sent.empty());
        const auto set = from.sent.front();
        from.sent.erase(from.sent.begin());
        from.changesAcceptedByNumber(set->id());
        RelayedFile& other = &from == &a ? b : a;
        other.receiveCoopChanges(std::make_shared<core::ChangeSet>(serverNumber++, set->objects()));
    }
    void commitAll(RelayedFile& from) {
        while (!from.sent.empty()) commitNext(from);
    }

    RunMode runs{true};
    RelayedFile a{1};
    RelayedFile b{2};
    std::shared_ptr<CodeFile> codeA;
    std::shared_ptr<CodeFile> codeB;
    int64_t serverNumber = 100;
};

// A erases a line while B types on it and breaks the line, moving its run to
// a new line. The server commits A's erase first: B's run reaches A on a line
// A no longer holds, and must stay there (as on B and the server) so that
// B's move brings it back into the text, without A sending its removal.
TEST(CodeCollaboration, CollaboratorsRunOnALineErasedHereStaysForItsMove) {
    CodeRelay relay;
    ASSERT_NE(relay.codeB, nullptr);
    relayErase(relay.a, *relay.codeA, Cursor({0, 2}, {1, 2}));
    ASSERT_EQ(relay.codeA->text(), "ab\nef");

    relayType(relay.b, *relay.codeB, {1, 2}, "y");
    CodeRun* typed = relay.codeB->lineAtIndex(1)->sortedRuns().back();
    const Id typedId = typed->id();
    ASSERT_EQ(typed->text(), "y");
    relayType(relay.b, *relay.codeB, {1, 0}, "\n");
    ASSERT_EQ(relay.codeB->text(), "ab\n\ncdy\nef");

    relay.commitAll(relay.a);
    relay.commitNext(relay.b);
    EXPECT_NE(relay.a.resolve<CodeRun>(typedId), nullptr);
    EXPECT_EQ(relay.codeA->text(), "ab\nef");
    relay.commitAll(relay.b);

    EXPECT_EQ(relay.codeB->text(), "ab\ny\nef");
    EXPECT_EQ(relay.codeA->text(), relay.codeB->text());
    // A's next edit sends nothing about B's run.
    relayType(relay.a, *relay.codeA, {0, 0}, "!");
    EXPECT_FALSE(relaySends(relay.a, typedId));
}

// B merges the last line into the middle one while A erases the middle line;
// the server commits A's erase first. The moved run keeps the line id B gave
// it on A too, so when A's undo brings the line back, both read one text.
TEST(CodeCollaboration, RunMovedOntoALineErasedHereFollowsItBack) {
    CodeRelay relay;
    const Id movedId = relay.codeA->lineAtIndex(2)->sortedRuns().front()->id();
    const Id middleId = relay.codeA->lineAtIndex(1)->id();
    relayErase(relay.a, *relay.codeA, Cursor({0, 2}, {1, 2}));
    relayErase(relay.b, *relay.codeB, Cursor({1, 2}, {2, 0}));
    ASSERT_EQ(relay.codeB->text(), "ab\ncdef");

    relay.commitAll(relay.a);
    relay.commitAll(relay.b);
    auto moved = relay.a.resolve<CodeRun>(movedId);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->lineId(), middleId);
    EXPECT_EQ(relay.codeA->text(), "ab");
    EXPECT_EQ(relay.codeA->text(), relay.codeB->text());

    ASSERT_TRUE(relay.a.undo(relay.codeA->id()));
    relay.commitAll(relay.a);
    EXPECT_EQ(relay.codeA->text(), "ab\ncdef");
    EXPECT_EQ(relay.codeA->text(), relay.codeB->text());
}

}  // namespace
}  // namespace kavo::model
