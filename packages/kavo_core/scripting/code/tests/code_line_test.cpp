#include <gtest/gtest.h>

#include "code_test_support.hpp"

namespace kavo::model {
namespace {

using code_test::CodeFixture;
using core::Id;
using fractional::FractionalIndex;

TEST(CodeLineQueries, EmptyLineAnswersNeutralValues) {
    CodeFixture f;
    CodeLine& line = f.line(0);
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.codeUnits(), (CodeUnits{0x200B}));
    EXPECT_EQ(line.totalCodeUnitCount(), 0);
    EXPECT_EQ(line.computeSpaceCount(), -1);
    EXPECT_EQ(line.indentCount(), -1);
    EXPECT_EQ(line.codePointFractionalIndex(0), FractionalIndex(-1, 1));
    EXPECT_EQ(line.charIdAtIndex(0), Id());
    EXPECT_EQ(line.textUpTo(0), "");
}

TEST(CodeLineQueries, IndentCountsTwoSpacesALevelRoundingUp) {
    struct Case {
        const char* text;
        int64_t spaces;
        int64_t indent;
    };
    const Case cases[] = {{"    a", 4, 2}, {"     a", 5, 3}, {"    ", -1, -1}, {"a", 0, 0}};
    for (const auto& c : cases) {
        CodeFixture f(c.text);
        EXPECT_EQ(f.line(0).computeSpaceCount(), c.spaces) << c.text;
        EXPECT_EQ(f.line(0).indentCount(), c.indent) << c.text;
        EXPECT_EQ(f.line(0).textUpTo(f.line(0).totalCodeUnitCount()), c.text);
    }
}

TEST(CodeLineOrder, PointPrecedesRunOfEqualOrder) {
    CodeFixture f;
    f.addRun(f.line(0), Id(5, 1000), "run", {1, 1});
    f.addPoint(f.line(0), 'p', {1, 1});
    EXPECT_EQ(f.line(0).text(), "prun");
}

// Equal orders come from collaborators typing at one place at once; every
// client must read one text whatever order the objects arrived in.
TEST(CodeLineOrder, EqualOrdersFallBackToClientThenObject) {
    const auto build = [](bool reversed) {
        CodeFixture f;
        CodeLine& line = f.line(0);
        std::vector<std::function<void()>> adds = {
            [&] { f.addPoint(line, 'x', {2, 1}, Id(7, 50)); },
            [&] { f.addPoint(line, 'y', {2, 1}, Id(3, 50)); },
            [&] { f.addPoint(line, 'z', {2, 1}, Id(3, 40)); },
            [&] { f.addRun(line, Id(9, 10), "B", {5, 1}); },
            [&] { f.addRun(line, Id(6, 10), "A", {5, 1}); },
            [&] { f.addRun(line, Id(6, 5), "C", {5, 1}); },
        };
        if (reversed) std::reverse(adds.begin(), adds.end());
        for (auto& add : adds) add();
        return line.text();
    };
    EXPECT_EQ(build(false), "zyxCAB");
    EXPECT_EQ(build(true), "zyxCAB");
}

TEST(CodeLineOrder, EqualLineOrdersFallBackToIds) {
    const auto build = [](bool reversed) {
        CodeFixture f("first");
        auto a = std::make_shared<CodeLine>();
        a->setId(Id(9, 10));
        a->setOrder({2, 1});
        auto b = std::make_shared<CodeLine>();
        b->setId(Id(4, 10));
        b->setOrder({2, 1});
        if (reversed) std::swap(a, b);
        f.file.batchSyncAndCapture([&] {
            f.code->addObject(a);
            f.code->addObject(b);
        });
        auto mark = [&](CodeLine& line, char c) { f.addPoint(line, static_cast<uint32_t>(c), {1, 1}); };
        mark(*f.file.resolve<CodeLine>(Id(9, 10)), 'n');
        mark(*f.file.resolve<CodeLine>(Id(4, 10)), 'f');
        return f.code->text();
    };
    EXPECT_EQ(build(false), "first\nf\nn");
    EXPECT_EQ(build(true), "first\nf\nn");
}

// A unit that is no Unicode scalar value reads as U+FFFD, so the text stays UTF-8.
TEST(CodeLineText, UnitsThatAreNoCharacterReadAsReplacement) {
    for (uint32_t unit : {0xD800U, 0xDFFFU, 0x110000U, 0xFFFFFFFFU}) {
        CodeFixture g;
        g.addPoint(g.line(0), unit, {1, 1});
        EXPECT_EQ(g.line(0).text(), "\xEF\xBF\xBD") << unit;
        EXPECT_EQ(g.line(0).codeUnits().front(), 0xFFFDU);
    }
    EXPECT_EQ(toUtf8({0x1F600}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toCodeUnits("a\xFF" "b"), (CodeUnits{'a', 0xFFFD, 'b'}));
    EXPECT_EQ(toCodeUnits("\xED\xA0\x80"), (CodeUnits{0xFFFD}));
}

TEST(CodeRunIdentity, EffectiveLengthEndsWhereALaterRunOfTheClientStarts) {
    CodeFixture f;
    CodeLine& line = f.line(0);
    auto first = f.addRun(line, Id(5, 1000), "abcdef", {1, 1});
    auto cutter = f.addRun(line, Id(5, 1003), "XY", {2, 1});
    auto stranger = f.addRun(line, Id(6, 1001), "s", {3, 1});
    EXPECT_EQ(first->effectiveLength(), 3);
    EXPECT_EQ(first->effectiveText(), "abc");
    EXPECT_EQ(stranger->effectiveLength(), 1);
    EXPECT_EQ(line.text(), "abcXYs");
    EXPECT_EQ(line.charIdAtIndex(2), Id(5, 1002));
    EXPECT_EQ(line.indexOfCharId(Id(5, 1002)), 2);
    EXPECT_EQ(line.indexOfCharId(Id(5, 1004)), 4);
    EXPECT_EQ(line.indexOfCharId(Id(5, 1005)), -1);
    EXPECT_EQ(line.sentinelCharIdFor(5), Id(5, 1006));
    f.file.batchSyncAndCapture([&] { f.file.removeObject(*cutter); });
    EXPECT_EQ(first->effectiveText(), "abcdef");
    EXPECT_EQ(line.text(), "abcdefs");
}

TEST(CodeRunIdentity, CharacterOrdersInsideARunAreSuccessiveMediants) {
    CodeFixture f;
    f.addRun(f.line(0), Id(5, 1000), "abc", {1, 1});
    EXPECT_EQ(f.line(0).codePointFractionalIndexWithOffset(2).first, FractionalIndex(5, 3));
    EXPECT_EQ(f.line(0).codePointFractionalIndexWithOffset(0).first, FractionalIndex(1, 1));
    EXPECT_EQ(f.line(0).codePointFractionalIndex(3), FractionalIndex(2, 1));
    EXPECT_EQ(f.code->cursorPositionFromFractional({1, 1}, {3, 2}), (CursorPosition{0, 1}));
    EXPECT_EQ(f.code->cursorPositionFromFractional({1, 1}, {8, 5}), (CursorPosition{0, 2}));
}

TEST(CodeRunIdentity, SplitTakesTheOffsetIdOrFreshIdsWhenTaken) {
    for (bool taken : {false, true}) {
        CodeFixture f;
        auto run = f.addRun(f.line(0), Id(5, 1000), "abcdef", {1, 1});
        if (taken) f.addPoint(f.line(0), 'z', {9, 1}, Id(5, 1002));
        auto right = run->splitRightHalf(2, {3, 2});
        EXPECT_EQ(right->text(), "cdef");
        if (taken) {
            EXPECT_NE(right->id(), Id(5, 1002));
            EXPECT_GE(right->id().object(), 1006);
            EXPECT_EQ(run->text(), "ab");
        } else {
            EXPECT_EQ(right->id(), Id(5, 1002));
            EXPECT_EQ(run->text(), "abcdef");
        }
        f.file.batchSyncAndCapture([&] { f.file.addObject(right); });
        EXPECT_EQ(f.line(0).text(), taken ? "abcdefz" : "abcdef");
        EXPECT_EQ(run->effectiveText(), "ab");
    }
}

// Two clients splitting one run at one offset at once would both take the
// same character id; a run of another client is split on our own ids.
TEST(CodeRunIdentity, RunsOfOtherClientsSplitOnOwnIds) {
    CodeFixture f;
    auto run = f.addRun(f.line(0), Id(6, 1000), "abcdef", {1, 1});
    auto right = run->splitRightHalf(2, {3, 2});
    EXPECT_EQ(right->id().client(), 5);
    EXPECT_EQ(run->text(), "ab");
    f.file.batchSyncAndCapture([&] { f.file.addObject(right); });
    EXPECT_EQ(f.line(0).text(), "abcdef");
    f.erase(Cursor({0, 3}, {0, 4}));
    EXPECT_EQ(f.line(0).text(), "abcef");
    for (CodeRun* piece : f.line(0).sortedRuns()) {
        if (piece != run.get()) {
            EXPECT_EQ(piece->id().client(), 5) << piece->toString();
        }
    }
}

// One change set cannot remove an id and add it back: peers would only see the
// removal. A piece takes back a character id removed in the same edit only
// once that edit is captured.
TEST(CodeRunIdentity, SplitDoesNotTakeBackAnIdRemovedInTheSameEdit) {
    CodeFixture f;
    auto run = f.addRun(f.line(0), Id(5, 1000), "abcdef", {1, 1});
    auto tail = f.addRun(f.line(0), Id(5, 1002), "cdef", {2, 1});
    std::shared_ptr<CodeRun> right;
    f.file.batchSyncAndCapture([&] {
        f.file.removeObject(*tail);
        right = run->splitRightHalf(2, {3, 2});
    });
    EXPECT_NE(right->id(), Id(5, 1002));
    EXPECT_EQ(run->text(), "ab");

    auto again = f.addRun(f.line(0), Id(5, 2000), "xyz", {4, 1});
    auto removed = f.addRun(f.line(0), Id(5, 2001), "yz", {5, 1});
    f.file.batchSyncAndCapture([&] { f.file.removeObject(*removed); });
    f.file.batchSyncAndCapture([&] { right = again->splitRightHalf(1, {9, 2}); });
    EXPECT_EQ(right->id(), Id(5, 2001));
}

TEST(CodeRunIdentity, MergeNeedsOneClientConsecutiveIdsAndNoPointBetween) {
    struct Case {
        const char* name;
        Id second;
        bool pointBetween;
        bool pointAtSecond;
        bool merges;
    };
    const Case cases[] = {
        {"consecutive", Id(5, 1002), false, false, true},
        {"point between", Id(5, 1002), true, false, false},
        {"point at the second order", Id(5, 1002), false, true, true},
        {"gap in ids", Id(5, 1003), false, false, false},
        {"other client", Id(6, 1002), false, false, false},
    };
    for (const auto& c : cases) {
        CodeFixture f;
        auto a = f.addRun(f.line(0), Id(5, 1000), "ab", {1, 1});
        auto b = f.addRun(f.line(0), c.second, "cd", {2, 1});
        if (c.pointBetween) f.addPoint(f.line(0), 'x', {3, 2});
        if (c.pointAtSecond) f.addPoint(f.line(0), 'x', {2, 1});
        EXPECT_EQ(a->canMergeWith(*b), c.merges) << c.name;
    }
}

TEST(CodeRunIdentity, CompactionMergesRunsAndMaterialisesCuts) {
    CodeFixture f;
    f.addRun(f.line(0), Id(5, 1000), "ab", {1, 1});
    f.addRun(f.line(0), Id(5, 1002), "cd", {2, 1});
    f.addRun(f.line(0), Id(5, 1004), "ef", {3, 1});
    EXPECT_TRUE(f.code->needsCompaction());
    int merged = 0;
    f.file.batchSyncAndCapture([&] { merged = f.code->compactRuns(); });
    EXPECT_EQ(merged, 2);
    ASSERT_EQ(f.line(0).sortedRuns().size(), 1U);
    EXPECT_EQ(f.line(0).sortedRuns().front()->text(), "abcdef");
    EXPECT_FALSE(f.code->needsCompaction());
}

TEST(CodeRunIdentity, ConversionGroupsPointsBetweenRuns) {
    CodeFixture f;
    f.addPoint(f.line(0), 'a', {1, 1});
    f.addPoint(f.line(0), 'b', {2, 1});
    f.addRun(f.line(0), Id(5, 1000), "x", {3, 1});
    f.addPoint(f.line(0), 'c', {4, 1});
    int converted = 0;
    f.file.batchSyncAndCapture([&] { converted = f.code->convertPointsToRuns(); });
    EXPECT_EQ(converted, 3);
    EXPECT_TRUE(f.line(0).points().empty());
    ASSERT_EQ(f.line(0).sortedRuns().size(), 3U);
    EXPECT_EQ(f.line(0).sortedRuns()[0]->text(), "ab");
    EXPECT_EQ(f.line(0).sortedRuns()[2]->text(), "c");
    EXPECT_EQ(f.line(0).text(), "abxc");
}

TEST(CodeFileText, TextRangeNumbersLines) {
    CodeFixture f("one\ntwo\nthree\nfour\nfive");
    EXPECT_EQ(f.code->textRange(2, 3), "2: two\n3: three");
    EXPECT_EQ(f.code->textRange(0, 1), "");
    EXPECT_EQ(f.code->textRange(3, 2), "");
    EXPECT_EQ(f.code->textRange(5, 6), "");
}

TEST(CodeFileText, TypeValuePastTheEndReadsAsLuau) {
    CodeFixture f;
    f.code->setCodeFileTypeValue(7);
    EXPECT_EQ(f.code->codeFileType(), CodeFileType::luau);
    f.code->setCodeFileTypeValue(1);
    EXPECT_TRUE(f.code->isWGSL());
}

TEST(CodeFileText, RemovingTheFileTakesItsLinesAlong) {
    CodeFixture f("a\nb");
    f.file.batchSyncAndCapture([&] { f.file.removeObject(*f.code); });
    EXPECT_EQ(code_test::countOf<CodeLine>(f.file), 0U);
    EXPECT_EQ(code_test::countOf<CodeRun>(f.file), 0U);
}

}  // namespace
}  // namespace kavo::model
