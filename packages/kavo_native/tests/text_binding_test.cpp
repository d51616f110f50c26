// Fonts, shaping, shaped-text views and outlines of the binding: against the
// recording fake (what crosses, how often) and hand-made native records
// (walks, lookups, index checks), and end to end against the built library.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "built_library.hpp"
#include "fake_symbol_source.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/font.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "kavo_native/text/text_bindings.hpp"

namespace kavo::native {
namespace {

using testing::Call;
using testing::FakeSymbolSource;

// Hand-made native glyph runs: glyph i has text index indices[i], advance 10.
struct RunMemory {
    std::vector<uint16_t> glyphs;
    std::vector<uint32_t> indices;
    std::vector<float> advances;
    std::vector<float> offsets;
    RunMemory(std::vector<uint32_t> textIndices, float advance = 10)
        : indices(std::move(textIndices)) {
        for (std::size_t i = 0; i < indices.size(); ++i) {
            glyphs.push_back(static_cast<uint16_t>(100 + i));
            advances.push_back(advance);
            offsets.push_back(0);
            offsets.push_back(0);
        }
    }
    KavoGlyphRun record(uintptr_t font, float size, uint8_t level) {
        KavoGlyphRun r{};
        r.font = reinterpret_cast<KavoFont*>(font);
        r.size = size;
        r.glyphs = glyphs.data();
        r.glyphCount = glyphs.size();
        r.textIndices = indices.data();
        r.advances = advances.data();
        r.offsets = offsets.data();
        r.level = level;
        return r;
    }
};

struct ParagraphMemory {
    std::vector<RunMemory> memory;
    std::vector<KavoGlyphRun> records;
    KavoParagraph paragraph{};
    KavoParagraphArray header{};
    void add(std::vector<uint32_t> indices, uint8_t level, uintptr_t font = 0xF0, float size = 10,
             float advance = 10) {
        memory.emplace_back(std::move(indices), advance);
        levels.push_back(level);
        fonts.push_back(font);
        sizes.push_back(size);
    }
    // Call once all runs are added.
    const KavoParagraphArray* finish() {
        for (std::size_t i = 0; i < memory.size(); ++i) {
            records.push_back(memory[i].record(fonts[i], sizes[i], levels[i]));
        }
        paragraph.runs = records.data();
        paragraph.runCount = records.size();
        header.paragraphs = &paragraph;
        header.count = 1;
        return &header;
    }
    std::vector<uint8_t> levels;
    std::vector<uintptr_t> fonts;
    std::vector<float> sizes;
};

class TextFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Font::useBindings(&bindings);
        source.log().answers["shapeText"] = [this](const Call&) {
            return static_cast<int64_t>(reinterpret_cast<intptr_t>(shapeAnswer));
        };
    }
    void TearDown() override { Font::useBindings(nullptr); }

    std::vector<std::string> switches() {
        std::vector<std::string> out;
        for (const auto& name : source.log().names()) {
            if (name == "enableFallbackFonts" || name == "disableFallbackFonts")
                out.push_back(name);
        }
        return out;
    }

    FakeSymbolSource source;
    TextBindings bindings{source};
    KavoParagraphArray empty{};
    const KavoParagraphArray* shapeAnswer = &empty;
    FontFFI font{reinterpret_cast<NativeHandle>(0xF0)};
};

TEST_F(TextFakeTest, FallbackSwitchIsSentOnlyWhenTheWantedStateChanges) {
    TextRun run{&font, 12, -1, 0, 1, 0, nullptr};
    Font::shape(u"a", {&run, 1});
    Font::shape(u"a", {&run, 1});
    EXPECT_TRUE(switches().empty());  // the library starts with fallbacks on
    Font::withoutFallbacks([&] {
        Font::shape(u"a", {&run, 1});
        Font::shape(u"a", {&run, 1});
        Font::withFallbacks([&] {
            EXPECT_TRUE(Font::wantedFallbacks());
            Font::shapeCodeUnits(std::vector<uint32_t>{97}, {&run, 1});
        });
        EXPECT_FALSE(Font::wantedFallbacks());
        Font::shape(u"a", {&run, 1});
    });
    EXPECT_TRUE(Font::wantedFallbacks());
    Font::shape(u"a", {&run, 1});
    EXPECT_EQ(switches(),
              (std::vector<std::string>{"disableFallbackFonts", "enableFallbackFonts",
                                        "disableFallbackFonts", "enableFallbackFonts"}));
    // An action that throws still puts the state back.
    EXPECT_THROW(Font::withoutFallbacks([] { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(Font::wantedFallbacks());
}

TEST_F(TextFakeTest, TextCrossesAsCodePointsAndRunsAsTheirRecords) {
    std::vector<std::vector<uint32_t>> texts;
    std::vector<KavoTextRun> runs;
    source.log().answers["shapeText"] = [&](const Call& c) {
        const auto* t = static_cast<const uint32_t*>(c.pointer(0));
        texts.emplace_back(t, t + static_cast<std::size_t>(c.number(1)));
        const auto* r = static_cast<const KavoTextRun*>(c.pointer(2));
        runs.assign(r, r + static_cast<std::size_t>(c.number(3)));
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(&empty));
    };
    TextRun run{&font, 14.5, -1, 2, 1, 7, nullptr};
    Font::shape(u"\u00E9", {&run, 1});
    Font::shape(u"e\u0301", {&run, 1});
    Font::shape(u"\U0001F600a", {&run, 1});
    Font::shapeCodeUnits(std::vector<uint32_t>{0xD83D, 0xDE00}, {&run, 1});
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::vector<uint32_t>({0xE9}));
    EXPECT_EQ(texts[1], std::vector<uint32_t>({'e', 0x301}));
    EXPECT_EQ(texts[2], std::vector<uint32_t>({0x1F600, 'a'}));
    EXPECT_EQ(texts[3], std::vector<uint32_t>({0xD83D, 0xDE00}));
    const auto shapes = source.log().named("shapeText");
    EXPECT_EQ(shapes[0].number(4), -1);
    EXPECT_EQ(shapes[3].number(4), 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].font, reinterpret_cast<KavoFont*>(0xF0));
    EXPECT_FLOAT_EQ(runs[0].size, 14.5f);
    EXPECT_FLOAT_EQ(runs[0].lineHeight, -1);
    EXPECT_FLOAT_EQ(runs[0].letterSpacing, 2);
    EXPECT_EQ(runs[0].unicharCount, 1u);
    EXPECT_EQ(runs[0].styleId, 7);
    EXPECT_EQ(runs[0].script, 0u);
    EXPECT_EQ(runs[0].level, 0);
}

TEST_F(TextFakeTest, FontsRegisterByAddressAndOwnWhatTheyDecode) {
    EXPECT_EQ(&FontFFI::fromAddress(reinterpret_cast<NativeHandle>(0xF0)), &font);
    source.log().answers["makeFont"] = [](const Call&) { return 0xA000; };
    source.log().answers["fontAscent"] = [](const Call&) { return 1; };
    const std::vector<uint8_t> bytes = {1, 2, 3};
    auto decoded = decodeFont(bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(FontFFI::lookup(reinterpret_cast<NativeHandle>(0xA000)), decoded.get());
    decoded->ascent();
    decoded->ascent();
    EXPECT_EQ(source.log().count("fontAscent"), 1);
    decoded->getPath(5);
    decoded->getPath(5);
    EXPECT_EQ(source.log().count("makeGlyphPath"), 1);
    decoded->dispose();
    decoded->dispose();
    EXPECT_EQ(source.log().count("deleteFont"), 1);
    EXPECT_EQ(FontFFI::lookup(reinterpret_cast<NativeHandle>(0xA000)), nullptr);

    source.log().answers["makeFont"] = [](const Call&) { return 0; };
    EXPECT_EQ(decodeFont(bytes), nullptr);
    source.remove("makeFontFromFile");
    EXPECT_EQ(decodeFontFile("/x.ttf"), nullptr);
}

TEST(FontTagTest, NamesAndTags) {
    EXPECT_EQ(FontTag::nameToTag(u"wght"), 0x77676874u);
    EXPECT_EQ(FontTag::tagToName(0x77676874u), "wght");
    EXPECT_EQ(FontTag::nameToTag(u"wdthXYZ"), FontTag::nameToTag(u"wdth"));
    EXPECT_THROW(FontTag::nameToTag(u"wgh"), std::out_of_range);
}

// ---- Views over hand-made records ------------------------------------------

std::vector<std::pair<int, std::size_t>> walk(const std::vector<LineRunGlyph>& glyphs,
                                              const ParagraphFFI& p) {
    std::vector<std::pair<int, std::size_t>> out;
    for (const auto& g : glyphs) {
        out.emplace_back(static_cast<int>(g.run - p.runs().data()), g.index);
    }
    return out;
}

KavoGlyphLine lineOf(uint32_t startRun, uint32_t startIndex, uint32_t endRun, uint32_t endIndex) {
    return {startRun, startIndex, endRun, endIndex, 0, 0, 8, 10};
}

TEST(ShapedTextTest, RunsGoIntoVisualOrderByLevel) {
    struct Case {
        std::vector<uint8_t> levels;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{0, 0}, {0, 1}},
        {{1}, {0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ParagraphMemory m;
        for (uint8_t l : c.levels) m.add({0}, l);
        ParagraphFFI p(&m.finish()->paragraphs[0]);
        std::vector<int> order;
        for (const auto* r : p.visualRuns()) order.push_back(static_cast<int>(r - p.runs().data()));
        EXPECT_EQ(order, c.order);
    }
}

TEST(ShapedTextTest, LineGlyphsWalkOddLevelsBackwards) {
    struct Case {
        std::vector<uint8_t> levels;
        std::vector<std::size_t> glyphCounts;
        KavoGlyphLine line;
        std::vector<std::pair<int, std::size_t>> glyphs;
    };
    const std::vector<Case> cases = {
        {{0}, {8}, lineOf(0, 2, 0, 5), {{0, 2}, {0, 3}, {0, 4}}},
        {{1}, {4}, lineOf(0, 0, 0, 3), {{0, 2}, {0, 1}, {0, 0}}},
        {{0, 1, 1}, {1, 2, 2}, lineOf(0, 0, 2, 2), {{0, 0}, {2, 1}, {2, 0}, {1, 1}, {1, 0}}},
        {{0, 0}, {3, 3}, lineOf(0, 2, 1, 1), {{0, 2}, {1, 0}}},
    };
    for (const Case& c : cases) {
        ParagraphMemory m;
        for (std::size_t r = 0; r < c.levels.size(); ++r) {
            m.add(std::vector<uint32_t>(c.glyphCounts[r], 0), c.levels[r]);
        }
        ParagraphFFI p(&m.finish()->paragraphs[0]);
        GlyphLineFFI line(&c.line);
        EXPECT_EQ(walk(line.glyphs(p), p), c.glyphs);
    }
}

TEST(ShapedTextTest, EveryIndexIsCheckedAgainstItsCount) {
    ParagraphMemory m;
    m.add({0, 1, 2}, 0);
    ParagraphFFI p(&m.finish()->paragraphs[0]);
    const GlyphRunNative& run = p.run(0);
    EXPECT_EQ(run.textIndexAt(2), 2u);
    EXPECT_THROW(run.textIndexAt(3), std::out_of_range);
    EXPECT_THROW(run.glyphAt(3), std::out_of_range);
    EXPECT_THROW(run.advanceAt(99), std::out_of_range);
    EXPECT_THROW(run.offsetAt(3), std::out_of_range);
    EXPECT_THROW(p.run(1), std::out_of_range);
    // Lines naming runs or glyphs past the paragraph's are refused.
    const KavoGlyphLine pastRun = lineOf(0, 0, 1, 1);
    const KavoGlyphLine pastGlyph = lineOf(0, 0, 0, 4);
    const KavoGlyphLine backwards = lineOf(0, 3, 0, 1);
    for (const KavoGlyphLine* l : {&pastRun, &pastGlyph, &backwards}) {
        GlyphLineFFI line(l);
        EXPECT_THROW(line.glyphs(p), std::out_of_range);
        std::vector<std::unique_ptr<TextShapeResultFFI>> kept;
        EXPECT_THROW(line.glyphsWithEllipsis(kept, true, p, 1000), std::out_of_range);
    }
    // The line arrays.
    std::vector<KavoGlyphLine> lines = {lineOf(0, 0, 0, 3)};
    KavoLineArray array{lines.data(), lines.size()};
    LineList list(&array);
    EXPECT_EQ(list[0].endIndex(), 3u);
    EXPECT_THROW(list[1], std::out_of_range);
}

class EllipsisTest : public TextFakeTest {
protected:
    void SetUp() override {
        TextFakeTest::SetUp();
        dots.add({0, 1, 2}, 0, 0xF0, 10, 2);  // "..." is 6 wide
        shapeAnswer = dots.finish();
    }
    ParagraphMemory dots;
};

TEST_F(EllipsisTest, CutsTheLineAndAddsTheEllipsisByTheTable) {
    struct Case {
        const char* name;
        bool lastLine;
        double width;
        std::size_t glyphs;  // of the line's run
        bool ellipsis;
        int shapes;
        std::size_t kept;
    };
    // One run of 5 glyphs, 10 wide each (line width 50).
    const std::vector<Case> cases = {
        {"last line narrower than the width", true, 60, 5, false, 0, 0},
        {"hidden lines after, everything fits", false, 60, 5, true, 1, 1},
        {"last line too wide", true, 45, 3, true, 1, 1},
        {"hidden lines after, cut", false, 30, 2, true, 1, 1},
        {"nothing fits", false, 5, 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        source.log().calls.clear();
        ParagraphMemory m;
        m.add({0, 1, 2, 3, 4}, 0);
        ParagraphFFI p(&m.finish()->paragraphs[0]);
        const KavoGlyphLine record = lineOf(0, 0, 0, 5);
        GlyphLineFFI line(&record);
        std::vector<std::unique_ptr<TextShapeResultFFI>> kept;
        const auto glyphs = line.glyphsWithEllipsis(kept, c.lastLine, p, c.width);
        std::size_t own = 0, dotsCount = 0;
        for (const auto& g : glyphs) (g.run == &p.runs()[0] ? own : dotsCount) += 1;
        EXPECT_EQ(own, c.glyphs) << c.name;
        EXPECT_EQ(dotsCount, c.ellipsis ? 3u : 0u) << c.name;
        EXPECT_EQ(source.log().count("shapeText"), c.shapes) << c.name;
        EXPECT_EQ(kept.size(), c.kept) << c.name;
        if (!c.ellipsis) {
            EXPECT_EQ(walk(glyphs, p), walk(line.glyphs(p), p)) << c.name;
        }
    }
}

TEST_F(EllipsisTest, ReshapesOnlyWhenBothFontAndSizeDiffer) {
    struct Case {
        uintptr_t secondFont;
        float secondSize;
        int shapes;
    };
    const std::vector<Case> cases = {
        {0xF1, 10, 1},  // another font, same size
        {0xF0, 12, 1},  // same font, another size
        {0xF1, 12, 2},  // both differ
    };
    for (const Case& c : cases) {
        source.log().calls.clear();
        ParagraphMemory m;
        m.add({0, 1}, 0, 0xF0, 10);
        m.add({2, 3}, 0, c.secondFont, c.secondSize);
        ParagraphFFI p(&m.finish()->paragraphs[0]);
        const KavoGlyphLine record = lineOf(0, 0, 1, 2);
        GlyphLineFFI line(&record);
        std::vector<std::unique_ptr<TextShapeResultFFI>> kept;
        line.glyphsWithEllipsis(kept, false, p, 1000);
        EXPECT_EQ(source.log().count("shapeText"), c.shapes);
        // Every ellipsis result but the one kept is disposed at once.
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_EQ(source.log().count("deleteShapeResult"), c.shapes - 1);
    }
}

TEST_F(TextFakeTest, GlyphLookupByTheTable) {
    struct Case {
        const char* name;
        std::vector<uint32_t> textIndices;
        int count;
        std::u16string text;
        std::vector<int> glyphs;
    };
    const std::vector<Case> cases = {
        {"one glyph per letter", {0, 1}, 2, u"", {0, 1, 2}},
        {"ligature then x", {0, 2}, 3, u"", {0, 0, 1, 2}},
        {"astral then a", {0, 1}, 3, u"\U0001F600a", {0, 0, 1, 2}},
        {"nothing", {}, 0, u"", {0}},
        {"first glyph late", {1}, 2, u"", {-1, 0, 1}},
    };
    for (const Case& c : cases) {
        ParagraphMemory m;
        m.add(c.textIndices, 0);
        shapeAnswer = m.finish();
        TextRun run{&font, 10, -1, 0, c.count, 0, nullptr};
        auto shape = Font::shape(u"x", {&run, 1});
        const auto lookup = c.text.empty() ? GlyphLookup::fromShape(*shape, c.count)
                                           : GlyphLookup::fromShape(*shape, c.count, c.text);
        EXPECT_EQ(lookup.glyphIndices(), c.glyphs) << c.name;
    }
    ParagraphMemory liga;
    liga.add({0, 2}, 0);
    shapeAnswer = liga.finish();
    TextRun run{&font, 10, -1, 0, 3, 0, nullptr};
    auto shape = Font::shape(u"ffx", {&run, 1});
    const auto lookup = GlyphLookup::fromShape(*shape, 3);
    EXPECT_FALSE(lookup.isGlyphBoundary(1));
    EXPECT_TRUE(lookup.isGlyphBoundary(2));
    EXPECT_EQ(lookup.count(0), 2);
    EXPECT_EQ(lookup.glyphStart(1), 0);
    EXPECT_DOUBLE_EQ(lookup.advanceFactor(1, false), 0.5);
    EXPECT_DOUBLE_EQ(lookup.advanceFactor(1, true), 0.5);
    EXPECT_DOUBLE_EQ(lookup.advanceFactor(9, false), 0);

    ParagraphMemory astral;
    astral.add({0, 1}, 0);
    shapeAnswer = astral.finish();
    const auto withText = GlyphLookup::fromShape(*Font::shape(u"x", {&run, 1}), 3, u"\U0001F600a");
    EXPECT_EQ(withText.toUtf16(1), 2);
    EXPECT_EQ(withText.toUtf16(7), 3);
}

TEST(RawPathTest, CommandsStartAtTheirFirstPoint) {
    BufferRawPath path({0, 0, 1, 1, 2, 2, 3, 3}, {0, 1, 2, 5});
    RawPathIterator it = path.iterator();
    std::vector<std::pair<RawPathVerb, double>> commands;
    while (it.moveNext()) commands.emplace_back(it.current().verb(), it.current().point(0).x);
    EXPECT_EQ(commands, (std::vector<std::pair<RawPathVerb, double>>{{RawPathVerb::move, 0},
                                                                     {RawPathVerb::line, 0},
                                                                     {RawPathVerb::quad, 1},
                                                                     {RawPathVerb::close, 3}}));
    BufferRawPath none({}, {});
    EXPECT_FALSE(none.iterator().moveNext());
}

TEST(RawPathTest, ABadVerbThrowsAfterTheCommandsBeforeIt) {
    for (uint8_t bad : {3, 6, 255}) {
        BufferRawPath path({0, 0, 1, 1}, {0, 1, bad, 1});
        RawPathIterator it = path.iterator();
        EXPECT_TRUE(it.moveNext());
        EXPECT_TRUE(it.moveNext());
        try {
            it.moveNext();
            ADD_FAILURE() << "no exception for " << int(bad);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unexpected nativeVerb: " + std::to_string(bad));
        }
    }
    // Verbs asking for more points than there are: reading past is a range error.
    BufferRawPath shortPath({0, 0}, {0, 4});
    RawPathIterator it = shortPath.iterator();
    ASSERT_TRUE(it.moveNext());
    ASSERT_TRUE(it.moveNext());
    EXPECT_NO_THROW(it.current().point(0));
    EXPECT_THROW(it.current().point(1), std::out_of_range);
}

// ---- End to end against the built library ---------------------------------

class TextLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        bindings = std::make_unique<TextBindings>(*library);
        Font::useBindings(bindings.get());
    }
    void TearDown() override { Font::useBindings(nullptr); }
    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<TextBindings> bindings;
};

TEST_F(TextLibraryTest, ShapesBreaksWalksAndOutlinesRealText) {
    auto font = decodeFontFile("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(&FontFFI::fromAddress(font->nativeFont()), font.get());
    EXPECT_GT(font->ascent(), 0.5);
    EXPECT_TRUE(font->axes().empty());
    const std::u16string text = u"Hello brave new world";
    TextRun run{font.get(), 20, -1, 0, static_cast<int>(text.size()), 0, nullptr};
    auto shape = Font::shape(text, {&run, 1});
    ASSERT_EQ(shape->paragraphs().size(), 1u);
    auto lines = shape->breakLines(80, TextAlign::left, TextWrap::wrap, TextWordBreak::normal);
    ASSERT_EQ(lines->size(), 1u);
    const LineList list = (*lines)[0];
    ASSERT_GE(list.size(), 3u);
    EXPECT_THROW((*lines)[1], std::out_of_range);
    EXPECT_THROW(list[list.size()], std::out_of_range);
    std::size_t glyphs = 0;
    for (std::size_t l = 0; l < list.size(); ++l)
        glyphs += list[l].glyphs(shape->paragraph(0)).size();
    EXPECT_EQ(glyphs, text.size());
    const auto lookup = GlyphLookup::fromShape(*shape, static_cast<int>(text.size()));
    EXPECT_EQ(lookup.glyphIndices().back(), static_cast<int>(text.size()));

    // Outlines are cached per glyph and read in place.
    const uint16_t glyph = shape->paragraph(0).run(0).glyphAt(0);
    const RawPath& outline = font->getPath(glyph);
    EXPECT_EQ(&font->getPath(glyph), &outline);
    RawPathIterator it = outline.iterator();
    int commands = 0;
    while (it.moveNext()) {
        const RawPathCommand c = it.current();
        if (c.verb() != RawPathVerb::close) {
            EXPECT_LE(c.point(0).y, 0.01);
        }
        ++commands;
    }
    EXPECT_GT(commands, 4);
    shape->dispose();
    EXPECT_TRUE(shape->paragraphs().empty());
    EXPECT_THROW(shape->breakLines(80, TextAlign::left, TextWrap::wrap, TextWordBreak::normal),
                 std::logic_error);

    const TextHelperFFI helper;
    EXPECT_EQ(helper.convertIntToNumber(42), 42);
    EXPECT_FLOAT_EQ(helper.convertStringToNumber("2.5"), 2.5);
    EXPECT_EQ(helper.convertStringToNumber("none"), 0);

    const std::vector<uint8_t> garbage(512, 0x42);
    EXPECT_EQ(decodeFont(garbage), nullptr);
    const FontFeature tnum{FontTag::nameToTag(u"tnum"), 1};
    auto variant = font->withOptions({}, {&tnum, 1});
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(variant->nativeFont(), font->nativeFont());
}

}  // namespace
}  // namespace kavo::native
