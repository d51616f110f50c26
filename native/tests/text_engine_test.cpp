// The text engine through the C interface: fonts from the system's test
// fonts, shaping, bidi, line breaking, outlines, fallbacks and the raw text input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavo_native/kavo_native_abi.h"

namespace {

constexpr const char* kInter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
constexpr const char* kRoboto =
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
constexpr const char* kArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::vector<uint8_t> fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint32_t> utf32(const std::u32string& s) {
    return {s.begin(), s.end()};
}

struct Fonts {
    KavoFont* inter = makeFontFromFile(kInter);
    KavoFont* roboto = makeFontFromFile(kRoboto);
    KavoFont* arabic = makeFontFromFile(kArabic);
    ~Fonts() {
        deleteFont(inter);
        deleteFont(roboto);
        deleteFont(arabic);
    }
};

class TextEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fonts.inter, nullptr);
        ASSERT_NE(fonts.arabic, nullptr);
        setFallbackFonts(nullptr, 0);
        enableFallbackFonts();
    }
    void TearDown() override {
        setFallbackFonts(nullptr, 0);
        enableFallbackFonts();
    }

    KavoTextRun run(KavoFont* font, uint32_t count, float size = 20) {
        KavoTextRun r{};
        r.font = font;
        r.size = size;
        r.lineHeight = -1;
        r.unicharCount = count;
        return r;
    }

    KavoParagraphArray* shape(const std::u32string& text, std::vector<KavoTextRun> runs,
                              int32_t direction = -1) {
        const auto t = utf32(text);
        return shapeText(t.data(), t.size(), runs.data(), runs.size(), direction);
    }

    Fonts fonts;
};

TEST_F(TextEngine, FontsLoadWithMetricsAndRefuseBadBytes) {
    EXPECT_GT(fontAscent(fonts.inter), 0.5f);
    EXPECT_GT(fontDescent(fonts.inter), 0.1f);
    EXPECT_GT(fontCapHeight(fonts.inter), 0.5f);
    EXPECT_GT(fontXHeight(fonts.inter), 0.3f);
    EXPECT_EQ(fontAxisCount(fonts.inter), 0);
    const KavoFontAxis none = fontAxis(fonts.inter, 3);
    EXPECT_EQ(none.tag, 0u);
    EXPECT_EQ(fontAxisValue(fonts.inter, 0x77676874), 0.0f);

    const auto bytes = fileBytes(kRoboto);
    KavoFont* fromBytes = makeFont(bytes.data(), bytes.size());
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_FLOAT_EQ(fontAscent(fromBytes), fontAscent(fonts.roboto));
    deleteFont(fromBytes);

    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0, 1, 0, 0},
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200),
        std::vector<uint8_t>(4096, 0xFF)};
    for (const auto& b : bad) EXPECT_EQ(makeFont(b.data(), b.size()), nullptr) << b.size();
    EXPECT_EQ(makeFont(nullptr, 10), nullptr);
    EXPECT_EQ(makeFontFromFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(makeFontFromFile(nullptr), nullptr);
    EXPECT_EQ(makeFontWithOptions(nullptr, nullptr, 0, nullptr, 0), nullptr);
}

TEST_F(TextEngine, VariantsKeepTheFaceAndApplyFeatures) {
    // Tabular figures make every digit as wide as the others.
    const KavoFontFeature tnum{0x746E756D, 1};
    const KavoFontAxisCoord unknownAxis{0x77676874, 700};
    KavoFont* tabular = makeFontWithOptions(fonts.inter, &unknownAxis, 1, &tnum, 1);
    ASSERT_NE(tabular, nullptr);
    auto widths = [&](KavoFont* f) {
        KavoParagraphArray* s = shape(U"1", {run(f, 1)});
        const float one = s->paragraphs[0].runs[0].advances[0];
        deleteShapeResult(s);
        s = shape(U"0", {run(f, 1)});
        const float zero = s->paragraphs[0].runs[0].advances[0];
        deleteShapeResult(s);
        return std::make_pair(one, zero);
    };
    const auto [plainOne, plainZero] = widths(fonts.inter);
    const auto [tabOne, tabZero] = widths(tabular);
    EXPECT_NE(plainOne, plainZero);
    EXPECT_FLOAT_EQ(tabOne, tabZero);
    // The source may go first: the variant owns what it needs.
    deleteFont(fonts.inter);
    fonts.inter = nullptr;
    EXPECT_GT(fontAscent(tabular), 0.5f);
    deleteFont(tabular);
}

TEST_F(TextEngine, ParagraphsSplitAtLineBreaksAndIndexTheWholeText) {
    KavoParagraphArray* s = shape(U"ab\ncd\r\n\nef", {run(fonts.inter, 10)});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count, 4u);
    const uint64_t glyphs[] = {2, 2, 0, 2};
    const uint32_t firstIndex[] = {0, 3, 0, 8};
    for (uint64_t p = 0; p < 4; ++p) {
        const KavoParagraph& para = s->paragraphs[p];
        ASSERT_EQ(para.runCount, 1u) << p;
        EXPECT_EQ(para.runs[0].glyphCount, glyphs[p]) << p;
        if (glyphs[p] > 0) {
            EXPECT_EQ(para.runs[0].textIndices[0], firstIndex[p]) << p;
        }
        EXPECT_EQ(para.direction & 1, 0);
    }
    deleteShapeResult(s);
    // Runs covering less than the text shape what they cover; none shapes nothing.
    s = shape(U"abcdef", {run(fonts.inter, 2)});
    EXPECT_EQ(s->paragraphs[0].runs[0].glyphCount, 2u);
    deleteShapeResult(s);
    EXPECT_EQ(shape(U"abc", {}), nullptr);
}

TEST_F(TextEngine, RightToLeftRunsStoreGlyphsInLogicalOrder) {
    struct Case {
        std::u32string text;
        int32_t direction;
        uint8_t paragraphRtl;
        std::vector<uint8_t> levels;
    };
    const std::vector<Case> cases = {
        {U"abc \u0627\u0628\u062A def", -1, 0, {0, 1, 0}},
        {U"\u0627\u0628\u062A abc", -1, 1, {1, 2}},
        {U"abc", 1, 1, {2}},
        {U"\u0627\u0628", 0, 0, {1}},
    };
    for (const Case& c : cases) {
        std::vector<KavoTextRun> runs = {run(fonts.arabic, static_cast<uint32_t>(c.text.size()))};
        KavoParagraphArray* s = shape(c.text, runs, c.direction);
        ASSERT_NE(s, nullptr);
        const KavoParagraph& p = s->paragraphs[0];
        EXPECT_EQ(p.direction & 1, c.paragraphRtl);
        std::vector<uint8_t> levels;
        for (uint64_t r = 0; r < p.runCount; ++r) {
            // A run may split by script; adjacent equal levels count once.
            if (levels.empty() || levels.back() != p.runs[r].level)
                levels.push_back(p.runs[r].level);
            for (uint64_t g = 1; g < p.runs[r].glyphCount; ++g) {
                EXPECT_LE(p.runs[r].textIndices[g - 1], p.runs[r].textIndices[g]);
            }
        }
        EXPECT_EQ(levels, c.levels);
        deleteShapeResult(s);
    }
}

TEST_F(TextEngine, FallbackFontsServeMissingClustersWhileSwitchedOn) {
    // Inter has neither Arabic nor CJK: each cluster goes to the first
    // fallback that has all of it, in a run of its own.
    KavoFont* cjk = makeFontFromFile(kCjk);
    ASSERT_NE(cjk, nullptr);
    KavoFont* list[] = {fonts.roboto, fonts.arabic, cjk};
    setFallbackFonts(list, 3);
    deleteFont(cjk);  // the list keeps its own reference
    const std::u32string text = U"ab\u0627\u0628\u6F22\u5B57";
    KavoParagraphArray* on = shape(text, {run(fonts.inter, 6)});
    ASSERT_EQ(on->paragraphs[0].runCount, 3u);
    const KavoGlyphRun* runs = on->paragraphs[0].runs;
    EXPECT_EQ(runs[0].font, fonts.inter);
    EXPECT_NE(runs[1].font, fonts.inter);
    EXPECT_NE(runs[2].font, runs[1].font);
    EXPECT_EQ(runs[1].level, 1);
    EXPECT_EQ(runs[2].textIndices[0], 4u);
    for (uint64_t r = 1; r < 3; ++r) {
        for (uint64_t g = 0; g < runs[r].glyphCount; ++g) EXPECT_NE(runs[r].glyphs[g], 0);
    }
    const KavoGlyphRun& fallbackRun = runs[1];
    // Deleting a listed font leaves the result and later shaping intact.
    deleteFont(fonts.arabic);
    fonts.arabic = nullptr;
    EXPECT_GT(fontAscent(fallbackRun.font), 0);
    deleteShapeResult(on);

    disableFallbackFonts();
    KavoParagraphArray* off = shape(text, {run(fonts.inter, 6)});
    ASSERT_GE(off->paragraphs[0].runCount, 1u);
    bool missing = false;
    for (uint64_t r = 0; r < off->paragraphs[0].runCount; ++r) {
        EXPECT_EQ(off->paragraphs[0].runs[r].font, fonts.inter);
        for (uint64_t g = 0; g < off->paragraphs[0].runs[r].glyphCount; ++g) {
            missing = missing || off->paragraphs[0].runs[r].glyphs[g] == 0;
        }
    }
    EXPECT_TRUE(missing);
    deleteShapeResult(off);
}

std::vector<std::vector<uint32_t>> lineStarts(KavoLineArrays* lines) {
    std::vector<std::vector<uint32_t>> out;
    for (uint64_t p = 0; p < lines->count; ++p) {
        out.emplace_back();
        for (uint64_t l = 0; l < lines->paragraphs[p].count; ++l) {
            out.back().push_back(lines->paragraphs[p].lines[l].startIndex);
        }
    }
    return out;
}

TEST_F(TextEngine, LinesBreakAtWordsOrClustersByMode) {
    // Inter at size 20: "aaaa" is about 45 wide.
    const std::u32string text = U"aaaa bb aaaaaaaaaaaa";
    KavoParagraphArray* s = shape(text, {run(fonts.inter, static_cast<uint32_t>(text.size()))});
    struct Case {
        float width;
        uint8_t wrap;
        uint8_t wordBreak;
        std::vector<uint32_t> starts;
    };
    const std::vector<Case> cases = {
        {NAN, 0, 1, {0}},          {1000, 0, 1, {0}}, {60, 1, 1, {0}},  // noWrap
        {60, 0, 1, {0, 5, 8}},      // normal: the long word overflows
        {60, 0, 0, {0, 5, 8, 13}},  // breakWord: the long word breaks
    };
    for (const Case& c : cases) {
        KavoLineArrays* lines = breakLines(s, c.width, 0, c.wrap, c.wordBreak);
        ASSERT_NE(lines, nullptr);
        const auto starts = lineStarts(lines);
        ASSERT_EQ(starts.size(), 1u);
        if (c.wordBreak == 0) {
            ASSERT_GE(starts[0].size(), 3u) << c.width;
            EXPECT_EQ(std::vector<uint32_t>(starts[0].begin(), starts[0].begin() + 3),
                      std::vector<uint32_t>({0, 5, 8}));
        } else {
            EXPECT_EQ(starts[0], c.starts) << c.width << " " << int(c.wrap);
        }
        // Lines stack without gaps, the baseline inside.
        float top = 0;
        for (uint64_t l = 0; l < lines->paragraphs[0].count; ++l) {
            const KavoGlyphLine& line = lines->paragraphs[0].lines[l];
            EXPECT_FLOAT_EQ(line.top, top);
            EXPECT_GT(line.baseline, line.top);
            EXPECT_LT(line.baseline, line.bottom);
            top = line.bottom;
        }
        deleteLines(lines);
    }
    // breakAll may break inside the first word too.
    KavoLineArrays* all = breakLines(s, 30, 0, 0, 2);
    EXPECT_GT(all->paragraphs[0].count, 5u);
    deleteLines(all);
    // Right and center alignment move the line's start by its free space.
    KavoLineArrays* left = breakLines(s, 1000, 0, 0, 1);
    KavoLineArrays* right = breakLines(s, 1000, 1, 0, 1);
    KavoLineArrays* center = breakLines(s, 1000, 2, 0, 1);
    EXPECT_FLOAT_EQ(left->paragraphs[0].lines[0].startX, 0);
    EXPECT_NEAR(center->paragraphs[0].lines[0].startX * 2, right->paragraphs[0].lines[0].startX,
                0.01);
    deleteLines(left);
    deleteLines(right);
    deleteLines(center);
    // Unknown results are refused, not read.
    KavoParagraphArray unknown{};
    EXPECT_EQ(breakLines(&unknown, 10, 0, 0, 0), nullptr);
    deleteShapeResult(s);
    EXPECT_EQ(breakLines(s, 10, 0, 0, 0), nullptr);
}

TEST_F(TextEngine, LineHeightMinusOneIsTheFontsOwn) {
    std::vector<KavoTextRun> runs = {run(fonts.inter, 2)};
    runs[0].lineHeight = 50;
    KavoParagraphArray* fixed = shape(U"ab", runs);
    KavoParagraphArray* own = shape(U"ab", {run(fonts.inter, 2)});
    KavoLineArrays* a = breakLines(fixed, NAN, 0, 0, 0);
    KavoLineArrays* b = breakLines(own, NAN, 0, 0, 0);
    EXPECT_FLOAT_EQ(a->paragraphs[0].lines[0].bottom, 50);
    EXPECT_NEAR(b->paragraphs[0].lines[0].bottom, own->paragraphs[0].runs[0].height, 1e-4);
    EXPECT_GT(own->paragraphs[0].runs[0].height, 20);
    deleteLines(a);
    deleteLines(b);
    deleteShapeResult(fixed);
    deleteShapeResult(own);
}

TEST_F(TextEngine, LetterSpacingWidensEveryAdvance) {
    std::vector<KavoTextRun> spaced = {run(fonts.inter, 2)};
    spaced[0].letterSpacing = 3;
    KavoParagraphArray* a = shape(U"ab", {run(fonts.inter, 2)});
    KavoParagraphArray* b = shape(U"ab", spaced);
    for (int g = 0; g < 2; ++g) {
        EXPECT_FLOAT_EQ(b->paragraphs[0].runs[0].advances[g],
                        a->paragraphs[0].runs[0].advances[g] + 3);
    }
    deleteShapeResult(a);
    deleteShapeResult(b);
}

TEST_F(TextEngine, GlyphOutlinesUseTheFiveVerbs) {
    KavoParagraphArray* s = shape(U"o", {run(fonts.roboto, 1)});
    const uint16_t glyph = s->paragraphs[0].runs[0].glyphs[0];
    deleteShapeResult(s);
    KavoGlyphPath path = makeGlyphPath(fonts.roboto, glyph);
    ASSERT_NE(path.path, nullptr);
    ASSERT_GT(path.verbCount, 2);
    int points = 0;
    int closes = 0;
    for (uint16_t v = 0; v < path.verbCount; ++v) {
        const uint8_t verb = path.verbs[v];
        ASSERT_TRUE(verb == 0 || verb == 1 || verb == 2 || verb == 4 || verb == 5) << int(verb);
        points += verb == 0 || verb == 1 ? 1 : verb == 2 ? 2 : verb == 4 ? 3 : 0;
        closes += verb == 5;
    }
    EXPECT_EQ(path.verbs[0], 0);
    EXPECT_EQ(closes, 2);  // an "o" has two contours
    // Em units, y down: the letter sits above the baseline.
    for (int p = 0; p < points; ++p) {
        EXPECT_LE(path.points[2 * p + 1], 0.01f);
        EXPECT_GT(path.points[2 * p + 1], -1.0f);
    }
    deleteGlyphPath(path.path);
    // Glyphs the font lacks give an empty outline; no font gives nothing.
    KavoGlyphPath empty = makeGlyphPath(fonts.roboto, 65000);
    EXPECT_EQ(empty.verbCount, 0);
    deleteGlyphPath(empty.path);
    EXPECT_EQ(makeGlyphPath(nullptr, 1).path, nullptr);
}

TEST_F(TextEngine, RawTextMeasuresAppendedRuns) {
    KavoRawText* text = makeRawText(kavoFactory());
    float bounds[4] = {1, 1, 1, 1};
    rawTextBounds(text, bounds);
    EXPECT_EQ(bounds[2], 0);
    rawTextAppend(text, "Artboard", nullptr, fonts.inter, 10, -1, 0);
    rawTextBounds(text, bounds);
    EXPECT_GT(bounds[2], 30);
    EXPECT_GT(bounds[3], 10);
    const float width = bounds[2];
    rawTextAppend(text, " one", nullptr, fonts.inter, 10, -1, 0);
    rawTextBounds(text, bounds);
    EXPECT_GT(bounds[2], width);
    rawTextClear(text);
    rawTextBounds(text, bounds);
    EXPECT_EQ(bounds[2], 0);
    deleteRawText(text);
}

TEST_F(TextEngine, RawTextDrawsItsGlyphsWithThePaint) {
    KavoHeadlessContext* context = createHeadlessContext(true);
    KavoRenderTarget* target = createHeadlessRenderer(context, 64, 32);
    ASSERT_TRUE(headlessClear(target, true, 0xFFFFFFFF));
    KavoRenderer* renderer = headlessMakeRenderer(target);
    KavoRenderPaint* paint = makeRenderPaint(kavoFactory());  // opaque black fill
    KavoRawText* text = makeRawText(kavoFactory());
    rawTextAppend(text, "MMM", nullptr, fonts.roboto, 20, -1, 0);
    auto darkPixels = [&] {
        std::vector<uint8_t> rgba(64 * 32 * 4);
        EXPECT_TRUE(headlessFlush(target, 1));
        EXPECT_TRUE(headlessReadPixels(target, rgba.data()));
        int dark = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) dark += rgba[i] < 128;
        return dark;
    };
    rawTextRender(text, renderer, paint);
    const int drawn = darkPixels();
    EXPECT_GT(drawn, 50);
    // Nothing to draw, or nothing to draw with, leaves the target alone.
    ASSERT_TRUE(headlessClear(target, true, 0xFFFFFFFF));
    rawTextClear(text);
    rawTextRender(text, renderer, paint);
    rawTextRender(text, renderer, nullptr);
    rawTextRender(nullptr, renderer, paint);
    EXPECT_EQ(darkPixels(), 0);
    deleteRawText(text);
    deleteRenderPaint(paint);
    destroyHeadlessRenderer(target);
}

// ---- Raw text input -------------------------------------------------------

class RawTextInputTest : public TextEngine {
protected:
    void SetUp() override {
        TextEngine::SetUp();
        input = makeRawTextInput();
        rawTextInputSetFont(input, fonts.inter);
        rawTextInputSetFontSize(input, 20);
    }
    void TearDown() override {
        deleteRawTextInput(input);
        TextEngine::TearDown();
    }
    std::string text() {
        const char* t = rawTextInputGetText(input);
        std::string s = t;
        freeString(t);
        return s;
    }
    std::array<float, 4> bounds() {
        std::array<float, 4> b{};
        rawTextInputBounds(input, b.data());
        return b;
    }
    std::array<float, 3> caret() {
        std::array<float, 3> c{};
        rawTextInputCursorPosition(input, c.data());
        return c;
    }

    KavoRawTextInput* input = nullptr;
};

TEST_F(RawTextInputTest, EditingSequences) {
    enum Op {
        insert,
        back,
        del,
        left,
        right,
        leftSel,
        rightSel,
        wordLeft,
        wordRight,
        subRight,
        lineStart,
        lineEnd
    };
    struct Step {
        Op op;
        const char* text;
        const char* expect;
    };
    const std::vector<std::pair<const char*, std::vector<Step>>> sequences = {
        // Graphemes: an accent with its letter and a flag are one caret step.
        {"",
         {{insert, "e\u0301x", "e\u0301x"},
          {left, nullptr, nullptr},
          {left, nullptr, nullptr},
          {back, nullptr, "e\u0301x"},
          {del, nullptr, "x"},
          {insert, "\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7x"},
          {back, nullptr, "x"}}},
        // A selection is replaced by typing and removed by one backspace.
        {"hello world",
         {{leftSel, nullptr, nullptr},
          {leftSel, nullptr, nullptr},
          {insert, "LD", "hello worLD"},
          {lineStart, nullptr, nullptr},
          {rightSel, nullptr, nullptr},
          {back, nullptr, "ello worLD"}}},
        // Word moves skip spaces and punctuation; sub-words stop inside camel case.
        {"alpha beta, gamma",
         {{lineStart, nullptr, nullptr},
          {wordRight, nullptr, nullptr},
          {insert, "!", "alpha! beta, gamma"},
          {wordRight, nullptr, nullptr},
          {insert, "?", "alpha! beta?, gamma"},
          {lineEnd, nullptr, nullptr},
          {wordLeft, nullptr, nullptr},
          {insert, "_", "alpha! beta?, _gamma"}}},
        {"fooBarBaz",
         {{lineStart, nullptr, nullptr},
          {subRight, nullptr, nullptr},
          {insert, "|", "foo|BarBaz"},
          {wordRight, nullptr, nullptr},
          {insert, "#", "foo|BarBaz#"}}},
    };
    for (const auto& [start, steps] : sequences) {
        rawTextInputSetText(input, start);
        for (const Step& s : steps) {
            switch (s.op) {
                case insert:
                    rawTextInsertText(input, s.text);
                    break;
                case back:
                    rawTextBackspace(input, -1);
                    break;
                case del:
                    rawTextBackspace(input, 1);
                    break;
                case left:
                    rawTextCursorLeft(input, 0, false);
                    break;
                case right:
                    rawTextCursorRight(input, 0, false);
                    break;
                case leftSel:
                    rawTextCursorLeft(input, 0, true);
                    break;
                case rightSel:
                    rawTextCursorRight(input, 0, true);
                    break;
                case wordLeft:
                    rawTextCursorLeft(input, 1, false);
                    break;
                case wordRight:
                    rawTextCursorRight(input, 1, false);
                    break;
                case subRight:
                    rawTextCursorRight(input, 2, false);
                    break;
                case lineStart:
                    rawTextCursorLeft(input, 3, false);
                    break;
                case lineEnd:
                    rawTextCursorRight(input, 3, false);
                    break;
            }
            if (s.expect != nullptr) {
                EXPECT_EQ(text(), s.expect) << start;
            }
        }
    }
}

TEST_F(RawTextInputTest, SelectionCollapsesToItsSideAndClears) {
    rawTextInputSetText(input, "abcd");
    rawTextCursorLeft(input, 0, true);
    rawTextCursorLeft(input, 0, true);
    EXPECT_TRUE(rawTextHasSelection(input));
    rawTextCursorRight(input, 0, false);  // to the selection's end
    EXPECT_FALSE(rawTextHasSelection(input));
    rawTextInsertText(input, "|");
    EXPECT_EQ(text(), "abcd|");
    rawTextCursorLeft(input, 0, true);
    rawTextClearSelection(input);
    EXPECT_FALSE(rawTextHasSelection(input));
    // Preserving the caret over a shorter text keeps it inside.
    rawTextInputSetTextPreserveCursor(input, "ab");
    rawTextInsertText(input, "c");
    EXPECT_EQ(text(), "abc");
}

TEST_F(RawTextInputTest, UpdateReportsLayoutAndPathChanges) {
    rawTextInputSetText(input, "hello");
    EXPECT_EQ(rawTextInputUpdate(input, kavoFactory()), 3);
    EXPECT_EQ(rawTextInputUpdate(input, kavoFactory()), 0);
    rawTextCursorLeft(input, 0, false);
    EXPECT_EQ(rawTextInputUpdate(input, kavoFactory()), 2);
    rawTextInputSetFontSize(input, 30);
    EXPECT_EQ(rawTextInputUpdate(input, kavoFactory()), 3);
    rawTextInputSetSelectionCornerRadius(input, 4);
    EXPECT_EQ(rawTextInputUpdate(input, kavoFactory()), 2);
}

TEST_F(RawTextInputTest, SizingsWrapAndAlignInTheBox) {
    rawTextInputSetText(input, "one two three four five six");
    rawTextInputSetSizing(input, 0);  // autoWidth: one line
    rawTextInputSetMaxWidth(input, 80);
    const auto single = bounds();
    EXPECT_GT(single[2] - single[0], 80);
    rawTextInputSetSizing(input, 1);  // autoHeight: wraps at the width
    const auto wrapped = bounds();
    EXPECT_FLOAT_EQ(wrapped[2] - wrapped[0], 80);
    EXPECT_GT(wrapped[3] - wrapped[1], 2 * (single[3] - single[1]));
    rawTextInputSetMaxWidth(input, NAN);  // NaN: no wrapping
    EXPECT_FLOAT_EQ(bounds()[3] - bounds()[1], single[3] - single[1]);
    rawTextInputSetSizing(input, 2);  // fixed: the box
    rawTextInputSetAlignWidth(input, 500);
    rawTextInputSetAlignHeight(input, 100);
    const auto box = bounds();
    EXPECT_FLOAT_EQ(box[2], 500);
    EXPECT_FLOAT_EQ(box[3], 100);
    // Right and bottom alignment move the caret to the box's far side.
    rawTextInputSetSizing(input, 0);
    rawTextInputSetAlign(input, 1);
    rawTextInputSetVerticalAlign(input, 1);
    const auto c = caret();
    EXPECT_NEAR(c[0], 500, 1);
    EXPECT_NEAR(c[2], 100, 0.01);
    float measured[4];
    rawTextInputMeasure(input, NAN, NAN, measured);
    EXPECT_FLOAT_EQ(measured[2], single[2] - single[0]);
}

TEST_F(RawTextInputTest, UpDownAndPointerFollowLineGeometry) {
    rawTextInputSetSizing(input, 1);
    rawTextInputSetMaxWidth(input, 60);
    rawTextInputSetText(input, "aaa bbb ccc");
    const auto end = caret();
    rawTextCursorUp(input, false);
    const auto up = caret();
    EXPECT_LT(up[1], end[1]);
    EXPECT_NEAR(up[0], end[0], 12);
    rawTextCursorUp(input, true);
    rawTextCursorUp(input, true);  // past the first line: the start
    EXPECT_FLOAT_EQ(caret()[0], 0);
    EXPECT_TRUE(rawTextHasSelection(input));
    rawTextCursorDown(input, false);
    rawTextCursorDown(input, false);
    rawTextCursorDown(input, false);
    EXPECT_FLOAT_EQ(caret()[0], end[0]);
    // A click at the left of the second line puts the caret at its start.
    rawTextMoveCursorTo(input, -5, (up[1] + up[2]) / 2, false);
    rawTextInsertText(input, "|");
    EXPECT_EQ(text(), "aaa |bbb ccc");
    rawTextMoveCursorTo(input, 1000, -100, true);
    EXPECT_TRUE(rawTextHasSelection(input));
}

TEST_F(RawTextInputTest, ObscuredTextShowsOneBulletPerCluster) {
    rawTextInputSetText(input, "pa\u0301ss");
    const float plain = bounds()[2];
    rawTextInputSetObscured(input, true);
    const float hidden = bounds()[2];
    EXPECT_NE(plain, hidden);
    rawTextCursorLeft(input, 0, false);
    rawTextCursorLeft(input, 0, false);
    rawTextCursorLeft(input, 0, false);
    rawTextBackspace(input, -1);
    EXPECT_EQ(text(), "a\u0301ss");
    EXPECT_EQ(text().size(), std::string("a\u0301ss").size());
}

TEST_F(RawTextInputTest, PathsOfTextSelectionAndCaret) {
    rawTextInputSetText(input, "Hello");
    rawTextInputUpdate(input, kavoFactory());
    auto verbCount = [](KavoRenderPath* p) {
        uint8_t verbs[4096];
        float points[8192];
        const int32_t n = renderPathCopyBuffers(kavoFactory(), p, verbs, 4096, points, 8192);
        deleteRenderPath(p);
        return n;
    };
    EXPECT_GT(verbCount(rawTextTextPath(input, nullptr)), 10);
    EXPECT_EQ(verbCount(rawTextCursorPath(input, nullptr)), 5);
    EXPECT_EQ(verbCount(rawTextSelectionPath(input, nullptr)), 0);
    EXPECT_EQ(verbCount(rawTextSelectedTextPath(input, nullptr)), 0);
    rawTextCursorLeft(input, 0, true);
    rawTextCursorLeft(input, 0, true);
    rawTextInputSetSelectionCornerRadius(input, 3);
    EXPECT_EQ(verbCount(rawTextSelectionPath(input, nullptr)), 10);  // a rounded box
    const int32_t all = verbCount(rawTextTextPath(input, nullptr));
    rawTextInputSetSeparateSelectionText(input, true);
    const int32_t rest = verbCount(rawTextTextPath(input, nullptr));
    const int32_t selectedPart = verbCount(rawTextSelectedTextPath(input, nullptr));
    EXPECT_GT(selectedPart, 0);
    EXPECT_EQ(rest + selectedPart, all);
    // Without a font nothing is laid out, and nothing breaks.
    rawTextInputSetFont(input, nullptr);
    EXPECT_EQ(verbCount(rawTextTextPath(input, nullptr)), 0);
    EXPECT_FALSE(rawTextInputCursorPosition(input, nullptr));
}

}  // namespace
