#include <gtest/gtest.h>

#include <random>

#include "code_test_support.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;
using code_test::RunMode;
using core::Id;
using fractional::FractionalIndex;

TEST(CodeInsertion, TypingInsideAndBetweenRuns) {
    CodeFixture f("abcdef");
    CodeRun* original = f.line(0).sortedRuns().front();
    const Id originalId = original->id();
    f.type({0, 0}, "1");
    f.type({0, 1}, "2");
    EXPECT_EQ(f.line(0).text(), "12abcdef");
    EXPECT_EQ(f.line(0).sortedRuns().size(), 2U);

    f.type({0, 4}, "X");
    EXPECT_EQ(f.line(0).text(), "12abXcdef");
    EXPECT_EQ(original->text(), "abcdef");
    EXPECT_EQ(original->effectiveText(), "ab");
    auto right = f.file.resolve<CodeRun>(Id(originalId.client(), originalId.object() + 2));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->text(), "cdef");
}

TEST(CodeInsertion, LineBreaksSplitTheLineAndMoveItsTail) {
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        CodeFixture f("abcd");
        f.type({0, 2}, "x\ny\nz");
        EXPECT_EQ(f.code->text(), "abx\ny\nzcd") << runs;
        f.type({1, 1}, "\n");
        EXPECT_EQ(f.code->text(), "abx\ny\n\nzcd") << runs;
        f.type({0, 1}, "\r\n");
        EXPECT_EQ(f.code->text(), "a\n\nbx\ny\n\nzcd") << runs;
        if (runs) {
            for (CodeLine* line : f.code->lines()) {
                for (CodeRun* run : line->sortedRuns()) {
                    EXPECT_EQ(run->effectiveLength(), run->codePointCount()) << run->toString();
                }
            }
        }
    }
}

TEST(CodeInsertion, SingleLineBreakIndentsAfterBlockOpeners) {
    struct Case {
        const char* line;
        const char* next;
    };
    const Case cases[] = {
        {"    if a then", "      "},
        {"   if a then", "      "},
        {"  end", "  "},
        {"  -- do", "  "},
        {"f = function()", "  "},
        {"t = {", "  "},
        {"", ""},
        {"    ", ""},
    };
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        for (const auto& c : cases) {
            CodeFixture f(c.line);
            const auto column = static_cast<int64_t>(toCodeUnits(c.line).size());
            f.type({0, column}, "\n");
            ASSERT_EQ(f.code->lines().size(), 2U);
            EXPECT_EQ(f.line(1).text(), c.next) << "after '" << c.line << "', runs " << runs;
        }
    }
    CodeFixture pasted("  if a then");
    pasted.type({0, 11}, "\nb\n");
    EXPECT_EQ(pasted.code->text(), "  if a then\nb\n");
}

TEST(CodeInsertion, TwoCursorsBreakingOneGapGetDistinctLineOrders) {
    CodeFixture f("ab\ncd");
    f.file.batchSyncAndCapture([&] {
        AddOperation add(*f.code);
        f.code->insertCodeUnits({'\n'}, {0, 2}, add);
        f.code->insertCodeUnits({'\n'}, {0, 2}, add);
        ASSERT_EQ(add.lines.size(), 2U);
        EXPECT_FALSE(add.lines[0]->order() == add.lines[1]->order());
        add.process();
    });
    EXPECT_EQ(f.code->lines().size(), 4U);
}

TEST(CodeInsertion, PastTheEndOrReadOnlyChangesNothing) {
    CodeFixture f("ab");
    f.type({3, 0}, "x");
    EXPECT_EQ(f.code->text(), "ab");
    f.code->setModuleDetails(std::make_shared<LocalModuleDetails>("id", "m", true));
    f.code->insert(Cursor(CursorPosition{0, 1}), "x");
    f.code->append("y");
    EXPECT_EQ(f.code->text(), "ab");
}

TEST(CodeInsertion, InsertReplacesTheSelectionAsOneUndoStep) {
    CodeFixture f("hello\nworld");
    f.code->insert(Cursor({0, 2}, {1, 3}), "Y\nZ");
    EXPECT_EQ(f.code->text(), "heY\nZld");
    f.code->append("!");
    EXPECT_EQ(f.code->text(), "heY\nZld!");
    ASSERT_TRUE(f.file.undo(f.code->id()));
    ASSERT_TRUE(f.file.undo(f.code->id()));
    EXPECT_EQ(f.code->text(), "hello\nworld");
    ASSERT_TRUE(f.file.redo(f.code->id()));
    EXPECT_EQ(f.code->text(), "heY\nZld");
}

TEST(CodeErase, RunPiecesKeepIdsOrTakeFreshOnes) {
    struct Case {
        int64_t from;
        int64_t to;
        bool blockNext;
        const char* text;
    };
    const Case cases[] = {
        {2, 4, false, "abef!"},
        {0, 2, false, "cdef!"},
        {0, 2, true, "cdef!"},
        {0, 6, false, "!"},
    };
    for (const auto& c : cases) {
        CodeFixture f;
        auto run = f.addRun(f.line(0), Id(5, 1000), "abcdef", {1, 1});
        f.addPoint(f.line(0), '!', {2, 1});
        if (c.blockNext) f.addPoint(f.line(1 - 1), '?', {0, 1}, Id(5, 1002));
        f.erase(Cursor({0, c.from + (c.blockNext ? 1 : 0)}, {0, c.to + (c.blockNext ? 1 : 0)}));
        EXPECT_EQ(f.line(0).text(), std::string(c.blockNext ? "?" : "") + c.text);
        if (c.from == 2) {
            EXPECT_EQ(run->text(), "ab");
            auto tail = f.file.resolve<CodeRun>(Id(5, 1004));
            ASSERT_TRUE(tail);
            EXPECT_EQ(tail->text(), "ef");
        } else if (c.from == 0 && c.to == 2) {
            EXPECT_FALSE(run->isHeld());
            auto replacement = f.file.resolve<CodeRun>(Id(5, 1002));
            EXPECT_EQ(replacement != nullptr, !c.blockNext);
        }
    }
}

TEST(CodeErase, OverlappingAndTouchingRangesMerge) {
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> ranges;
        const char* text;
    };
    const Case cases[] = {{{{1, 3}, {2, 5}}, "af"}, {{{1, 2}, {2, 4}}, "aef"}};
    for (const auto& c : cases) {
        CodeFixture f;
        auto run = f.addRun(f.line(0), Id(5, 1000), "abcdef", {1, 1});
        f.file.batchSyncAndCapture([&] {
            EraseOperation erase;
            erase.setCodeFile(f.code.get());
            for (auto [s, e] : c.ranges) erase.addRunDeletionRange(*run, s, e);
            EXPECT_TRUE(erase.process());
        });
        EXPECT_EQ(f.line(0).text(), c.text);
    }
}

TEST(CodeErase, RemovingACuttingRunDoesNotBringTheHiddenTailBack) {
    CodeFixture f;
    auto first = f.addRun(f.line(0), Id(5, 1000), "abcdef", {1, 1});
    f.addRun(f.line(0), Id(5, 1003), "X", {2, 1});
    EXPECT_EQ(f.line(0).text(), "abcX");
    f.erase(Cursor({0, 3}, {0, 4}));
    EXPECT_EQ(first->text(), "abc");
    EXPECT_EQ(f.line(0).text(), "abc");
}

TEST(CodeErase, AcrossLinesMergesAndCarriesCursors) {
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        CodeFixture f("line one\nline two\nline three\nline four");
        f.erase(Cursor({0, 3}, {3, 2}));
        EXPECT_EQ(f.code->text(), "linne four") << runs;

        CodeFixture g("ab\ncd\nef");
        auto cursorA = LocalCursor::withViewId(1);
        auto cursorB = LocalCursor::withViewId(1);
        g.file.batchSyncAndCapture([&] {
            g.code->addObject(cursorA);
            g.code->addObject(cursorB);
            g.code->cursorToLocalCursor(Cursor(CursorPosition{0, 2}), *cursorA);
            g.code->cursorToLocalCursor(Cursor(CursorPosition{1, 2}), *cursorB);
        });
        g.file.batchSyncAndCapture([&] {
            EraseOperation erase;
            g.code->eraseCursor(Cursor({0, 2}, {1, 0}), erase, false, cursorA.get());
            g.code->eraseCursor(Cursor({1, 2}, {2, 0}), erase, false, cursorB.get());
            EXPECT_TRUE(erase.process());
        });
        EXPECT_EQ(g.code->text(), "abcdef") << runs;
        EXPECT_EQ(cursorA->cursor(), Cursor(CursorPosition{0, 2})) << runs;
        EXPECT_EQ(cursorB->cursor(), Cursor(CursorPosition{0, 4})) << runs;
    }
}

TEST(CodeErase, CollapsedCursorErasesItsLineOnlyWhenAsked) {
    CodeFixture f("a\nb\nc");
    f.erase(Cursor(CursorPosition{1, 0}));
    EXPECT_EQ(f.code->text(), "a\nb\nc");
    f.erase(Cursor(CursorPosition{1, 0}), true);
    EXPECT_EQ(f.code->text(), "a\nc");
    EraseOperation nothing;
    EXPECT_FALSE(nothing.process());
}

// Two sides of one gap in turn grow orders like Fibonacci numbers; the
// insertion renumbers before a mediant could leave the encoded form.
TEST(CodeOrderGrowth, NestedInsertionsRenumberInsteadOfOverflowing) {
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        CodeFixture f("ab\ncd");
        std::u32string model = U"ab";
        int64_t column = 1;
        for (int i = 0; i < 150; i++) {
            const char32_t c = static_cast<char32_t>('e' + i % 20);
            f.type({0, column}, std::string(1, static_cast<char>(c)));
            model.insert(static_cast<size_t>(column), 1, c);
            if (i % 2 == 1) column++;
        }
        EXPECT_EQ(toCodeUnits(f.line(0).text()), CodeUnits(model.begin(), model.end()));
        f.line(0).forEachElement([&](CodePoint* point, CodeRun* run, int64_t) {
            const auto order = point != nullptr ? point->order() : run->order();
            EXPECT_LT(order.numerator(), FractionalIndex::termLimit);
            EXPECT_LT(order.denominator(), FractionalIndex::termLimit);
            return true;
        });
        for (int i = 0; i < 150; i++) {
            f.type({i % 2, 0}, "\n");
        }
        EXPECT_EQ(f.code->lines().size(), 152U);
        EXPECT_EQ(f.code->lines().back()->text(), "cd");
        for (CodeLine* line : f.code->lines()) {
            EXPECT_LT(line->order().denominator(), FractionalIndex::termLimit);
        }
    }
}

TEST(CodeOrderGrowth, OrdersAtTheLimitAreRenumberedFirst) {
    CodeFixture f;
    const int64_t big = FractionalIndex::termLimit - 5;
    f.addPoint(f.line(0), 'a', {big - 1, big});
    f.addPoint(f.line(0), 'c', {big, big + 1 - 2});
    f.type({0, 1}, "b");
    EXPECT_EQ(f.line(0).text(), "abc");
}

// A renumbering changes the orders a local cursor is stored by: it stays on
// its character, for characters and for lines.
TEST(CodeOrderGrowth, RenumberingKeepsLocalCursorsOnTheirCharacters) {
    const int64_t big = FractionalIndex::termLimit - 5;
    CodeFixture f;
    f.addPoint(f.line(0), 'a', {big - 1, big});
    f.addPoint(f.line(0), 'c', {big, big + 1 - 2});
    auto second = f.addLine({big, 1});
    f.addPoint(*second, 'x', {1, 1});
    f.addPoint(*second, 'y', {2, 1});
    auto onC = LocalCursor::withViewId(1);
    auto onY = LocalCursor::withViewId(2);
    f.file.batchSyncAndCapture([&] {
        for (auto& cursor : {onC, onY}) f.code->addObject(cursor);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{0, 1}), *onC);
        f.code->cursorToLocalCursor(Cursor(CursorPosition{1, 1}), *onY);
    });
    f.type({0, 1}, "b");
    ASSERT_EQ(f.code->text(), "abc\nxy");
    EXPECT_EQ(onC->cursor(), Cursor(CursorPosition{0, 2}));
    f.type({0, 3}, "\n");
    ASSERT_EQ(f.code->text(), "abc\n\nxy");
    EXPECT_LT(second->order().numerator(), big);
    EXPECT_EQ(onY->cursor(), Cursor(CursorPosition{2, 1}));
}

TEST(CodeOrderGrowth, RandomEditsMatchAPlainString) {
    for (bool runs : {true, false}) {
        RunMode mode(runs);
        CodeFixture f("seed");
        std::vector<std::u32string> model = {U"seed"};
        std::mt19937 random(42);
        for (int step = 0; step < 300; step++) {
            const auto lineIndex = static_cast<int64_t>(random() % model.size());
            const auto length = static_cast<int64_t>(model[static_cast<size_t>(lineIndex)].size());
            const int64_t column = static_cast<int64_t>(random() % static_cast<uint32_t>(length + 1));
            const int kind = static_cast<int>(random() % 6);
            if (kind < 4) {
                const char32_t c = kind == 3 ? U'\n' : static_cast<char32_t>('a' + random() % 26);
                std::string typed;
                appendUtf8(typed, c);
                f.type({lineIndex, column}, typed);
                auto& line = model[static_cast<size_t>(lineIndex)];
                if (c == U'\n') {
                    std::u32string tail = line.substr(static_cast<size_t>(column));
                    line.resize(static_cast<size_t>(column));
                    model.insert(model.begin() + lineIndex + 1, tail);
                } else {
                    line.insert(static_cast<size_t>(column), 1, c);
                }
            } else {
                const auto lastLine = std::min<int64_t>(
                    static_cast<int64_t>(model.size()) - 1, lineIndex + static_cast<int64_t>(random() % 3));
                const auto lastLength = static_cast<int64_t>(model[static_cast<size_t>(lastLine)].size());
                int64_t lastColumn = static_cast<int64_t>(random() % static_cast<uint32_t>(lastLength + 1));
                if (lastLine == lineIndex && lastColumn < column) lastColumn = column;
                f.erase(Cursor({lineIndex, column}, {lastLine, lastColumn}));
                auto& first = model[static_cast<size_t>(lineIndex)];
                std::u32string merged = first.substr(0, static_cast<size_t>(column)) +
                                        model[static_cast<size_t>(lastLine)].substr(static_cast<size_t>(lastColumn));
                model.erase(model.begin() + lineIndex + 1, model.begin() + lastLine + 1);
                model[static_cast<size_t>(lineIndex)] = merged;
            }
            std::u32string joined;
            for (size_t i = 0; i < model.size(); i++) {
                if (i > 0) joined += U'\n';
                joined += model[i];
            }
            ASSERT_EQ(toCodeUnits(f.code->text()), CodeUnits(joined.begin(), joined.end()))
                << "step " << step << " runs " << runs;
        }
    }
}

// A line that a collaborator or an undo removes and that comes back (the
// other side's undo, a redo) takes its runs again, also a run that arrived
// while it was gone: every client reads what an opener of the file reads.
TEST(CodeLineLife, LineComingBackTakesItsRunsAgain) {
    for (const bool runArrivesMeanwhile : {false, true}) {
        code_test::RunMode runs(true);
        CodeFixture f("ab\ncd\nef");
        CodeLine& middle = f.line(1);
        const Id lineId = middle.id();
        auto removal = f.file.makeJournalEntry();
        removal->recordChange(lineId, CodeLine::typeKey, f.code->id(), core::removedPropertyKey,
                              int64_t{1}, int64_t{CodeLine::typeKey}, true);
        for (const core::PropertyKey key : {CodeLine::orderPropertyKey, CodeLine::codeFileIdPropertyKey}) {
            const core::CoreValue value = middle.getProperty(key);
            removal->recordChange(lineId, CodeLine::typeKey, f.code->id(), key, value, value, true);
        }
        f.file.applyJournalEntry(*removal, false, false);
        ASSERT_EQ(f.code->text(), "ab\nef");

        if (runArrivesMeanwhile) {
            auto arrival = f.file.makeJournalEntry();
            const Id runId(9, 1);
            const std::pair<core::PropertyKey, core::CoreValue> values[] = {
                {CodeRun::textPropertyKey, std::string("X")},
                {CodeRun::orderPropertyKey, FractionalIndex(1000, 1)},
                {CodeRun::lineIdPropertyKey, lineId}};
            arrival->recordChange(runId, CodeRun::typeKey, f.code->id(), core::addedPropertyKey, int64_t{2},
                                  int64_t{CodeRun::typeKey}, true);
            for (const auto& [key, value] : values) {
                arrival->recordChange(runId, CodeRun::typeKey, f.code->id(), key, value, value, true);
            }
            f.file.applyJournalEntry(*arrival, false, false);
            ASSERT_NE(f.file.resolve<CodeRun>(runId), nullptr);
            EXPECT_EQ(f.code->text(), "ab\nef");
        }

        f.file.applyJournalEntry(*removal, true, false);
        EXPECT_EQ(f.code->text(), runArrivesMeanwhile ? "ab\ncdX\nef" : "ab\ncd\nef");
        // Editing the line afterwards works on the runs it took back.
        f.type({1, 2}, "!");
        EXPECT_EQ(f.code->text(), runArrivesMeanwhile ? "ab\ncd!X\nef" : "ab\ncd!\nef");
    }
}

}  // namespace
}  // namespace kavo::model
