#include <gtest/gtest.h>

#include "code_test_support.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;
using core::Id;
using fractional::FractionalIndex;

TEST(CodeCursorPositions, FractionalAndCharacterPositionsResolve) {
    CodeFixture f("abc\ndef");
    // No line has 3/2: it falls where it would be inserted.
    EXPECT_EQ(f.code->cursorPositionFromFractional({3, 2}, {1, 1}).lineIndex, 1);
    EXPECT_EQ(f.code->cursorPositionFromFractional({9, 1}, {1, 1}), (CursorPosition{0, 0}));
    const Id second = f.line(1).charIdAtIndex(1);
    EXPECT_EQ(f.code->cursorPositionFromCharId({2, 1}, second), (CursorPosition{1, 1}));
    EXPECT_EQ(f.code->cursorPositionFromCharId({2, 1}, Id()), (CursorPosition{1, 0}));
    EXPECT_EQ(f.code->cursorPositionFromCharId({2, 1}, Id(77, 1)), (CursorPosition{1, 3}));

    const CharIdPosition end = f.code->charIdAtCursorPosition({0, 3});
    EXPECT_EQ(end.lineOrder, FractionalIndex(1, 1));
    EXPECT_EQ(end.charId, f.line(0).sentinelCharIdFor(5));
    EXPECT_EQ(f.code->cursorPositionFromCharId(end.lineOrder, end.charId), (CursorPosition{0, 3}));
    EXPECT_EQ(f.code->charIdAtCursorPosition({-1, 0}).charId, Id());
}

TEST(CodeCursorPositions, LocalCursorsSortAndFollowOffsets) {
    CodeFixture f("abcdef\nxyz");
    auto late = LocalCursor::withViewId(1);
    auto early = LocalCursor::withViewId(1);
    auto other = LocalCursor::withViewId(2);
    f.file.batchSyncAndCapture([&] {
        for (auto& c : {late, early, other}) f.code->addObject(c);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 4}), *late);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 2}), *early);
        f.code->cursorToLocalCursor(Cursor({1, 1}, {0, 5}), *other);
    });
    const auto& sorted = f.code->localCursors();
    ASSERT_EQ(sorted.size(), 3U);
    EXPECT_EQ(sorted[0], early.get());
    EXPECT_EQ(sorted[1], late.get());
    EXPECT_EQ(sorted[2], other.get());
    EXPECT_EQ(late->cursor(), Cursor(CursorPosition{0, 4}));
    EXPECT_EQ(other->cursor(), Cursor({1, 1}, {0, 5}));
    // Another collaborator types before the cursor: it stays on its character.
    f.type({0, 0}, "Q");
    EXPECT_EQ(late->cursor(), Cursor(CursorPosition{0, 5}));
    LocalCursor detached;
    EXPECT_EQ(detached.cursor(), Cursor(CursorPosition{0, 0}));
    EXPECT_NE(late->toString().find("LocalCursor-> ("), std::string::npos);
}

TEST(CodeUndo, UndoStaysInTheFileAndHandsCursorsBack) {
    CodeFixture f("hello");
    auto cursor = LocalCursor::withViewId(1);
    f.file.batchSyncAndCapture([&] {
        f.code->addObject(cursor);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 5}), *cursor);
    });
    f.type({0, 5}, " world", cursor.get());
    EXPECT_EQ(cursor->cursor(), Cursor(CursorPosition{0, 11}));
    // A change outside the file goes to the document's own journal.
    auto other = CodeFile::fromText("other", f.file, nullptr);
    f.file.batchSyncAndCapture([&] { other->setSourceString("x"); });
    other->insert(Cursor(CursorPosition{0, 0}), "!");

    // The caret moves without an edit; undo skips the move.
    f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 1}), *cursor);
    f.code->prepTimeTravel(1);
    ASSERT_TRUE(f.file.undo(f.code->id()));
    f.code->endTimeTravel(1);
    EXPECT_EQ(f.code->text(), "hello");
    EXPECT_EQ(other->text(), "!other");
    EXPECT_EQ(cursor->cursor(), Cursor(CursorPosition{0, 5}));

    f.code->prepTimeTravel(1);
    ASSERT_TRUE(f.file.redo(f.code->id()));
    f.code->endTimeTravel(1);
    EXPECT_EQ(f.code->text(), "hello world");
    EXPECT_EQ(cursor->cursor(), Cursor(CursorPosition{0, 11}));
}

// The lines, runs and points go with their file in one undo step of the
// document; the file's own history still applies afterwards.
TEST(CodeUndo, UndoingAFileRemovalBringsItsTextBack) {
    for (const bool runs : {true, false}) {
        code_test::RunMode mode(runs);
        CodeFixture f("ab\ncd");
        f.type({1, 2}, "e");
        const core::Id fileId = f.code->id();
        f.file.batchSyncAndCapture([&] { f.file.removeObject(*f.code); });
        f.code.reset();
        EXPECT_EQ(f.file.resolve<CodeFile>(fileId), nullptr);
        EXPECT_EQ(code_test::countOf<CodeLine>(f.file), 0U);

        ASSERT_TRUE(f.file.undo());
        auto restored = f.file.resolve<CodeFile>(fileId);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->text(), "ab\ncde");
        ASSERT_TRUE(f.file.redo());
        EXPECT_EQ(f.file.resolve<CodeFile>(fileId), nullptr);
        ASSERT_TRUE(f.file.undo());
        restored = f.file.resolve<CodeFile>(fileId);
        ASSERT_NE(restored, nullptr);
        ASSERT_TRUE(f.file.undo(fileId));
        EXPECT_EQ(restored->text(), "ab\ncd");
    }
}

TEST(CodeUndo, UndoInOneViewTakesTheRestoredCursors) {
    CodeFixture f("abc");
    auto mine = LocalCursor::withViewId(1);
    auto idle = LocalCursor::withViewId(2);
    f.file.batchSyncAndCapture([&] {
        f.code->addObject(mine);
        f.code->addObject(idle);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 0}), *idle);
    });
    f.type({0, 3}, "d", mine.get());
    f.code->prepTimeTravel(2);
    ASSERT_TRUE(f.file.undo(f.code->id()));
    f.code->endTimeTravel(2);
    EXPECT_EQ(mine->viewId(), 2);
    EXPECT_EQ(idle->viewId(), 0);
}

TEST(CodeUndo, CursorOnlyEntriesAreKeptOutOnlyWhileSkipping) {
    CodeFixture f("abc");
    core::CorePropertyChanges cursorOnly;
    LocalCursor cursor;
    cursor.setId(Id(5, 900));
    cursorOnly.change(cursor, LocalCursor::startLineIndexPropertyKey, core::CoreValue(),
                      core::CoreValue(), true, false);
    EXPECT_TRUE(f.code->doChangesRecord(cursorOnly));
}

}  // namespace
}  // namespace kavo::model
