#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavo_core/document/backboard.hpp"
#include "kavo_core/text/font_asset.hpp"
#include "kavo_core/text/styled_text.hpp"
#include "kavo_native/ffi/raw_text_bindings.hpp"
#include "kavo_native/text/shaped_text.hpp"
#include "utilities/async/fake_timers.hpp"
#include "text_test_support.hpp"

namespace kavo::model {
namespace {

using text_test::TextFixture;

class TextTest : public ::testing::Test, public TextFixture {
protected:
    void SetUp() override {
        utilities::setTimerSource(&timers);
        ASSERT_TRUE(text_fonts::loadDefaultFont());
    }
    void TearDown() override { utilities::setTimerSource(nullptr); }

    // Width of the single line that `content` shapes to at `size`.
    double lineWidthAt(const std::string& content, double size) {
        auto* font = text_fonts::defaultFont();
        native::TextRun run;
        run.font = font;
        run.fontSize = size;
        const std::u16string s = toUtf16(content);
        run.unicharCount = codePointCount(s);
        std::vector<native::TextRun> runs{run};
        auto shape = native::Font::shape(s, runs);
        auto lines = shape->breakLines(-1, native::TextAlign::left, native::TextWrap::noWrap,
                                       native::TextWordBreak::normal);
        const auto line = (*lines)[0][0];
        const auto& r = shape->paragraph(0).run(line.endRun());
        const double width = r.record()->xpos[line.endIndex()] -
                             shape->paragraph(0).run(line.startRun()).record()->xpos[line.startIndex()];
        lines->dispose();
        shape->dispose();
        return width;
    }

    // Every line bottom, paragraph tops added.
    std::vector<double> lineBottoms() {
        std::vector<double> out;
        double y = 0;
        auto* lines = text->lines();
        for (std::size_t p = 0; p < lines->size(); ++p) {
            const auto list = (*lines)[p];
            if (list.size() == 0) continue;
            const double top = list[0].top();
            for (std::size_t l = 0; l < list.size(); ++l) out.push_back(y + list[l].bottom() - top);
            y += list[list.size() - 1].bottom() - top;
        }
        return out;
    }

    utilities::FakeTimers timers;
};

// ---- Dirt and update ----

TEST_F(TextTest, PropertyChangesRaiseTheirDirt) {
    struct Case {
        std::string name;
        TextSizingValue sizing;
        std::function<void(Text&)> change;
        bool shape;
        bool paint;
    };
    const std::vector<Case> cases = {
        {"align", TextSizingValue::autoWidth, [](Text& t) { t.setAlignValue(2); }, true, false},
        {"sizing", TextSizingValue::autoWidth, [](Text& t) { t.setSizingValue(2); }, true, false},
        {"width of autoWidth", TextSizingValue::autoWidth, [](Text& t) { t.setWidth(50); }, false,
         false},
        {"width of autoHeight", TextSizingValue::autoHeight, [](Text& t) { t.setWidth(50); }, true,
         false},
        {"height of autoHeight", TextSizingValue::autoHeight, [](Text& t) { t.setHeight(50); },
         false, false},
        {"height of fixed", TextSizingValue::fixed, [](Text& t) { t.setHeight(50); }, true, false},
        {"overflow of autoWidth", TextSizingValue::autoWidth,
         [](Text& t) { t.setOverflowValue(3); }, false, true},
        {"overflow of fixed", TextSizingValue::fixed, [](Text& t) { t.setOverflowValue(3); }, true,
         false},
        {"originX", TextSizingValue::autoWidth, [](Text& t) { t.setOriginX(0.5); }, false, true},
        {"origin value", TextSizingValue::autoWidth, [](Text& t) { t.setOriginValue(1); }, false,
         true},
        {"paragraph spacing", TextSizingValue::autoWidth,
         [](Text& t) { t.setParagraphSpacing(4); }, false, true},
        {"paragraph spacing when fitting the font size", TextSizingValue::fixed,
         [](Text& t) {
             t.setOverflowValue(5);
             t.artboard()->updateComponents();
             t.setParagraphSpacing(8);
         },
         true, false},
        {"word break", TextSizingValue::autoWidth, [](Text& t) { t.setWordBreakValue(1); }, true,
         false},
        {"wrap", TextSizingValue::autoWidth, [](Text& t) { t.setWrapValue(1); }, true, false},
        {"vertical align", TextSizingValue::autoWidth,
         [](Text& t) { t.setVerticalAlignValue(1); }, true, false},
        {"fit from baseline", TextSizingValue::autoWidth,
         [](Text& t) { t.setFitFromBaseline(false); }, true, false},
        {"vertical trim", TextSizingValue::autoWidth,
         [](Text& t) { t.setVerticalTrimValue(0x101); }, true, false},
        {"fit resizes box outside fitFontSize", TextSizingValue::autoWidth,
         [](Text& t) { t.setFitFontSizeResizesBox(false); }, false, false},
    };
    auto style = addStyle();
    addRun("Hello", style.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text->setOverflowValue(0);
        text->setSizingValue(static_cast<int64_t>(c.sizing));
        text->setWidth(200);
        text->setHeight(100);
        settle();
        ASSERT_EQ(text->dirt() & (ComponentDirt::path | ComponentDirt::paint), 0);
        c.change(*text);
        EXPECT_EQ((text->dirt() & ComponentDirt::path) != 0, c.shape);
        EXPECT_EQ((text->dirt() & ComponentDirt::paint) != 0, c.paint);
    }
}

TEST_F(TextTest, HooksWriteTheBackboardDefaults) {
    int highlights = 0;
    auto sub = text->highlightNotifier().listen([&] { ++highlights; });
    text->setAlignValue(2);
    text->setOverflowValue(3);
    text->setHighlightTextRuns(false);
    EXPECT_EQ(file.backboard().defaultTextAlign(), 2);
    EXPECT_EQ(file.backboard().defaultTextOverflow(), 3);
    EXPECT_FALSE(file.backboard().defaultTextHighlightTextRuns());
    EXPECT_EQ(highlights, 1);
}

TEST_F(TextTest, UpdateReshapesOnlyForShapeDirt) {
    auto style = addStyle();
    addRun("Hello world", style.get());
    settle();
    ASSERT_TRUE(text->hasShape());
    const int builds = text->renderBuilds();
    auto* lines = text->lines();

    // Paint dirt rebuilds from the existing shape.
    text->markPaintDirty();
    settle();
    EXPECT_EQ(text->renderBuilds(), builds + 1);
    EXPECT_EQ(text->lines(), lines);

    // A world transform change alone builds nothing.
    text->markWorldTransformDirty();
    settle();
    EXPECT_EQ(text->renderBuilds(), builds + 1);

    // Shape dirt reshapes and builds once.
    style->setFontSize(30);
    EXPECT_TRUE(text->spacingDirty());
    settle();
    EXPECT_EQ(text->renderBuilds(), builds + 2);
    EXPECT_NE(text->lines(), nullptr);
    EXPECT_FALSE(text->spacingDirty());
    EXPECT_EQ(text->pendingShapeResults(), 1u);
}

TEST_F(TextTest, BuildsNotifyOnceTheyGoQuiet) {
    int notified = 0;
    auto sub = text->renderChangeNotifier().listen([&] { ++notified; });
    auto style = addStyle();
    addRun("Hello", style.get());
    for (int frame = 0; frame < 3; ++frame) {
        style->setFontSize(20 + frame);
        settle();
        timers.advance(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(text->renderBuilds(), 3);
    EXPECT_EQ(notified, 0);
    timers.advance(std::chrono::milliseconds(15));
    EXPECT_EQ(notified, 1);

    // A removed text drops its pending notification.
    style->setFontSize(40);
    settle();
    file.removeObject(*text);
    timers.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(notified, 1);
}

TEST_F(TextTest, ATextWithoutRunsHasAZeroBoxAndNoBuild) {
    text->markShapeDirty();
    settle();
    EXPECT_FALSE(text->hasShape());
    EXPECT_EQ(text->box().width(), 0);
    EXPECT_EQ(text->box().height(), 0);
    EXPECT_EQ(text->renderBuilds(), 0);
}

TEST_F(TextTest, AMissingDefaultFontIsLoggedAndRetried) {
    auto style = addStyle();
    addRun("Hello", style.get());
    text_fonts::forgetDefaultFont();
    text_fonts::setAssetReader([](const std::string&) -> std::vector<uint8_t> {
        throw std::runtime_error("no bundle");
    });
    text->markShapeDirty();
    settle();
    EXPECT_FALSE(text->hasShape());
    EXPECT_EQ(text->renderBuilds(), 0);

    text_fonts::setAssetReader(nullptr);
    text->markShapeDirty();
    settle();
    EXPECT_NE(text_fonts::defaultFont(), nullptr);
    EXPECT_TRUE(text->hasShape());
    EXPECT_EQ(text->renderBuilds(), 1);
}

TEST_F(TextTest, RemovedTextFreesItsShapes) {
    auto style = addStyle();
    addRun("Hello", style.get());
    settle();
    ASSERT_EQ(text->pendingShapeResults(), 1u);
    file.removeObject(*text);
    EXPECT_EQ(text->pendingShapeResults(), 0u);
    EXPECT_EQ(text->lines(), nullptr);
}

// ---- Runs and styles ----

TEST_F(TextTest, StylesShapeWithTheirFontAsset) {
    auto style = addStyle(20);
    addRun("Hello", style.get());
    auto asset = file.addObject(std::make_shared<FontAsset>());
    style->setFontAssetId(asset->id());
    EXPECT_EQ(style->asset(), asset.get());
    EXPECT_EQ(style->font(), nullptr);
    EXPECT_EQ(style->autoLineHeight(), 0);
    settle();

    // Bytes that are no font leave the asset without one and the text as it was.
    const std::vector<uint8_t> junk = {1, 2, 3, 4};
    EXPECT_FALSE(asset->decode(junk));
    EXPECT_EQ(text->dirt() & ComponentDirt::path, 0);

    const auto bytes = text_fonts::readBundledAsset(text_fonts::defaultFontAsset);
    ASSERT_TRUE(asset->decode(bytes));
    ASSERT_NE(style->font(), nullptr);
    EXPECT_NE(style->font(), text_fonts::defaultFont());
    EXPECT_GT(style->autoLineHeight(), 0);
    // The decoded font reshapes the texts of its styles.
    EXPECT_NE(text->dirt() & ComponentDirt::path, 0);
    EXPECT_EQ(text->makeStyled(text_fonts::defaultFont(), false).runs()[0].font, style->font());

    // Clearing the id drops the asset and its callback.
    style->setFontAssetId(core::Id());
    EXPECT_EQ(style->asset(), nullptr);
    EXPECT_TRUE(asset->registeredReferencers().empty());
}

TEST_F(TextTest, RemovingAStyleMovesItsRunsOrRemovesThem) {
    auto first = addStyle();
    auto second = addStyle();
    auto a = addRun("a", first.get());
    auto b = addRun("b", second.get());
    ASSERT_EQ(text->styles().size(), 2u);

    file.removeObject(*second);
    EXPECT_EQ(b->style(), first.get());
    EXPECT_EQ(b->styleId(), first->id());
    EXPECT_TRUE(file.isHolding(*b));

    file.removeObject(*first);
    EXPECT_FALSE(file.isHolding(*a));
    EXPECT_FALSE(file.isHolding(*b));
    EXPECT_TRUE(text->runs().empty());
}

TEST_F(TextTest, RunNamesFollowTheirPlace) {
    auto style = addStyle();
    auto a = addRun("a", style.get());
    auto b = addRun("b", style.get());
    EXPECT_EQ(a->defaultName(), "Run 1");
    EXPECT_EQ(b->defaultName(), "Run 2");
    EXPECT_EQ(b->offset(), 1);
    EXPECT_EQ(TextValueRun().defaultName(), "Run");
    EXPECT_EQ(style->defaultName(), "Style 1");
    EXPECT_EQ(text->styleFromShaperId(1), style.get());
    EXPECT_EQ(text->styleFromShaperId(2), nullptr);
}

TEST_F(TextTest, PastingARunWithoutAStyleOntoATextWithoutStylesIsRefused) {
    auto run = std::make_shared<TextValueRun>();
    run->setText("pasted");
    const auto childrenBefore = text->children().length();
    EXPECT_FALSE(run->pasteAt(*text, core::Id(), nullptr));
    EXPECT_EQ(text->children().length(), childrenBefore);
    EXPECT_EQ(run->parent(), nullptr);
    EXPECT_EQ(run->style(), nullptr);
    EXPECT_TRUE(text->runs().empty());
}

TEST_F(TextTest, PastingARunTakesTheTextsFirstStyleOrTheGivenOne) {
    auto style = addStyle();
    auto run = file.addObject(std::make_shared<TextValueRun>());
    EXPECT_TRUE(run->pasteAt(*text, core::Id(), nullptr));
    EXPECT_EQ(run->style(), style.get());
    EXPECT_EQ(run->parent(), text.get());

    auto other = addNode<Text>(*artboard, "other");
    auto otherStyle = addStyle(20, other.get());
    auto second = file.addObject(std::make_shared<TextValueRun>());
    EXPECT_TRUE(second->pasteAt(*text, otherStyle->id(), nullptr));
    EXPECT_EQ(second->style(), style.get());
}

// ---- Bound lists ----

TEST_F(TextTest, BoundListRunsAreReusedInItemOrder) {
    auto plain = addStyle();
    auto bold = addStyle();
    bold->setName("Bold");
    auto italic = addStyle();
    addRun("child ", plain.get());
    auto item = [](const std::string& style, const std::string& content) {
        auto instance = std::make_shared<TextRunInstance>();
        instance->textStyle = std::make_shared<TextRunSymbolValue>(style);
        instance->textContent = std::make_shared<TextRunSymbolValue>(content);
        return std::make_shared<TextRunListItem>(TextRunListItem{instance});
    };
    std::vector<std::shared_ptr<TextRunListItem>> items = {item("Bold", "one "), item("nope", "two "),
                                                           item("Style 3", "three")};
    text->updateList(items);
    ASSERT_EQ(text->runsInUse().size(), 4u);
    EXPECT_EQ(text->text(), "child one two three");
    const auto firstRuns = text->runsInUse();
    EXPECT_EQ(firstRuns[1]->style(), bold.get());
    // A name that matches no style falls back to the first style.
    EXPECT_EQ(firstRuns[2]->style(), plain.get());
    // A style without a name answers to its default name.
    EXPECT_EQ(firstRuns[3]->style(), italic.get());

    // The same number of items keeps the same generated runs.
    items[0] = item("Bold", "uno ");
    text->updateList(items);
    EXPECT_EQ(text->runsInUse(), firstRuns);
    EXPECT_EQ(text->text(), "child uno two three");

    // A value change writes through and reshapes.
    settle();
    items[1]->instance->textContent->setValue("dos ");
    EXPECT_EQ(text->text(), "child uno dos three");
    EXPECT_NE(text->dirt() & ComponentDirt::path, 0);

    text->updateList({items[0]});
    EXPECT_EQ(text->runsInUse().size(), 2u);
    EXPECT_EQ(text->runsInUse()[1], firstRuns[1]);
    text->updateList({});
    EXPECT_EQ(text->runsInUse().size(), 1u);
    EXPECT_EQ(text->listListenerCount(), 0u);
    // A dropped item's value no longer reaches the text.
    settle();
    items[1]->instance->textContent->setValue("gone");
    EXPECT_EQ(text->dirt() & ComponentDirt::path, 0);
}

// ---- Styled text ----

TEST_F(TextTest, MakeStyledScalesStyleMetrics) {
    auto style = addStyle(20);
    style->setLineHeight(30);
    style->setLetterSpacing(2);
    auto autoStyle = addStyle(10);
    addRun("ab", style.get());
    addRun("", style.get());
    addRun("c", autoStyle.get());
    auto* font = text_fonts::defaultFont();
    const StyledText styled = text->makeStyled(font, false, 0.5);
    EXPECT_EQ(styled.text(), u"abc");
    ASSERT_EQ(styled.runs().size(), 2u);
    const auto& r = styled.runs()[0];
    EXPECT_EQ(r.fontSize, 10);
    EXPECT_EQ(r.lineHeight, 15);
    EXPECT_EQ(r.letterSpacing, 1);
    EXPECT_EQ(r.unicharCount, 2);
    EXPECT_EQ(r.styleId, 0);
    EXPECT_EQ(r.font, font);
    EXPECT_EQ(styled.runs()[1].lineHeight, -1);
    EXPECT_EQ(styled.runs()[1].fontSize, 5);
    // The empty run is skipped but still counts as a place.
    EXPECT_EQ(styled.runs()[1].styleId, 2);

    const StyledText editing = text->makeStyled(font, false, 1, true);
    EXPECT_EQ(editing.text(), u"abc\u200B");
    EXPECT_EQ(editing.runs().back().unicharCount, 2);
    EXPECT_EQ(editing.withoutLastCharacter().text(), u"abc");
}

TEST_F(TextTest, EmptyRunsShapeOneZeroWidthSpace) {
    auto style = addStyle(24);
    addRun("", style.get());
    addRun("", nullptr);
    const StyledText styled = text->makeStyled(text_fonts::defaultFont(), false);
    EXPECT_EQ(styled.text(), u"\u200B");
    ASSERT_EQ(styled.runs().size(), 1u);
    EXPECT_EQ(styled.runs()[0].fontSize, 24);
    EXPECT_EQ(styled.runs()[0].unicharCount, 1);
    settle();
    ASSERT_NE(text->lines(), nullptr);
    EXPECT_GT(text->box().height(), 0);
}

TEST_F(TextTest, ARunWithoutAStyleUsesTheDefaultFontAt16) {
    // Only generated runs can lack a style: a document run needs one to be valid.
    auto instance = std::make_shared<TextRunInstance>();
    instance->textContent = std::make_shared<TextRunSymbolValue>("x");
    text->updateList({std::make_shared<TextRunListItem>(TextRunListItem{instance})});
    const StyledText styled = text->makeStyled(text_fonts::defaultFont(), false);
    ASSERT_EQ(styled.runs().size(), 1u);
    EXPECT_EQ(styled.runs()[0].fontSize, 16);
    EXPECT_EQ(styled.runs()[0].lineHeight, -1);
    EXPECT_EQ(styled.runs()[0].font, text_fonts::defaultFont());
}

// ---- Sizing and fitting ----

TEST_F(TextTest, FitSearchFindsTheLargestWholeSizeThatFits) {
    const std::string content = "Fitting text";
    auto style = addStyle(40);
    addRun(content, style.get());
    const double w13 = lineWidthAt(content, 13);
    const double w14 = lineWidthAt(content, 14);
    ASSERT_LT(w13, w14);
    text->setSizingValue(2);
    text->setWrapValue(1);
    text->setWidth((w13 + w14) / 2);
    text->setHeight(1000);
    text->setOverflowValue(5);
    settle();
    EXPECT_DOUBLE_EQ(text->fontScale(), 13.0 / 40.0);

    // An autoWidth text outside layouts never shrinks.
    text->setSizingValue(0);
    settle();
    EXPECT_DOUBLE_EQ(text->fontScale(), 1);
    // Runs of size 1 or below are left alone.
    text->setSizingValue(2);
    style->setFontSize(1);
    settle();
    EXPECT_DOUBLE_EQ(text->fontScale(), 1);
}

TEST_F(TextTest, EllipsisLineAndTotalHeight) {
    auto style = addStyle(12);
    style->setLineHeight(20);
    addRun("a\nb\nc", style.get());
    text->setSizingValue(2);
    text->setWidth(100);
    text->setOverflowValue(3);
    struct Case {
        double height;
        int index;
        bool last;
        double total;
    };
    for (const Case& c : {Case{50, 1, false, 40}, Case{10, 0, false, 60}, Case{80, 2, true, 60}}) {
        SCOPED_TRACE(c.height);
        text->setHeight(c.height);
        settle();
        ASSERT_EQ(lineBottoms(), (std::vector<double>{20, 40, 60}));
        const auto info = text->computeBoundsInfo();
        EXPECT_EQ(info.ellipsisLineIndex, c.index);
        EXPECT_EQ(info.isEllipsisLineLast, c.last);
        EXPECT_DOUBLE_EQ(info.totalHeight, c.total);
    }
}

TEST_F(TextTest, TrimsNeverGoNegativeAndFollowTheirMode) {
    auto style = addStyle(20);
    addRun("Hx", style.get());
    settle();
    const auto line = (*text->lines())[0][0];
    auto* font = text_fonts::defaultFont();
    struct Case {
        int64_t trim;
        double top;
        double bottom;
    };
    const double cap =
        std::max(0.0, line.baseline() - std::abs(font->capHeight()) * 20 - line.top());
    const double ex = std::max(0.0, line.baseline() - std::abs(font->xHeight()) * 20 - line.top());
    const double below = line.bottom() - line.baseline();
    const double text_ = std::max(0.0, below - std::abs(font->descent()) * 20);
    ASSERT_GT(cap, 0);
    ASSERT_GT(ex, cap);
    for (const Case& c : {Case{0x000, 0, 0}, Case{0x001, cap, 0}, Case{0x002, ex, 0},
                          Case{0x100, 0, below}, Case{0x200, 0, text_}, Case{0x003, 0, 0}}) {
        SCOPED_TRACE(c.trim);
        text->setVerticalTrimValue(c.trim);
        settle();
        const auto info = text->computeBoundsInfo();
        EXPECT_NEAR(info.topTrim, c.top, 1e-4);
        EXPECT_NEAR(info.bottomTrim, c.bottom, 1e-4);
        EXPECT_GE(info.topTrim, 0);
        EXPECT_GE(info.bottomTrim, 0);
        // The box of an autoWidth text leaves the trims out.
        EXPECT_NEAR(text->box().height(), line.bottom() - c.top - c.bottom, 1e-4);
    }
    // A fixed text is never trimmed.
    text->setVerticalTrimValue(0x101);
    text->setSizingValue(2);
    settle();
    EXPECT_EQ(text->computeBoundsInfo().topTrim, 0);
}

TEST_F(TextTest, BoxAndLocalTransform) {
    auto style = addStyle(12);
    style->setLineHeight(40);
    addRun("abc", style.get());
    struct Case {
        std::string name;
        int64_t sizing;
        int64_t verticalAlign;
        double originX;
        double offset;
        double e;
        double d;
        double width;
    };
    const std::vector<Case> cases = {
        {"top", 2, 0, 0, 0, 0, 0, 200},
        {"bottom", 2, 1, 0, -60, 0, 60, 200},
        {"middle", 2, 2, 0, -30, 0, 30, 200},
        {"centre origin", 2, 0, 0.5, 0, -100, 0, 200},
        {"autoHeight ignores the box height", 1, 0, 0, 0, 0, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text->setSizingValue(c.sizing);
        text->setWidth(200);
        text->setHeight(100);
        text->setVerticalAlignValue(c.verticalAlign);
        text->setOriginX(c.originX);
        settle();
        EXPECT_DOUBLE_EQ(text->verticalAlignOffset(), c.offset);
        const auto& m = text->localTransform();
        EXPECT_FLOAT_EQ(m[0], 1);
        EXPECT_FLOAT_EQ(m[4], c.e);
        EXPECT_FLOAT_EQ(m[5], c.d);
        EXPECT_DOUBLE_EQ(text->box().width(), c.width);
        EXPECT_DOUBLE_EQ(text->localBounds().minX(), -c.width * c.originX);
    }
    text->setSizingValue(1);
    settle();
    EXPECT_DOUBLE_EQ(text->box().height(), 40);
}

TEST_F(TextTest, OverflowFitScalesWideTextIntoItsBox) {
    auto style = addStyle(20);
    addRun("A rather long line of text", style.get());
    text->setSizingValue(2);
    text->setWrapValue(1);
    text->setWidth(100);
    text->setHeight(1000);
    text->setOverflowValue(4);
    text->setFitFromBaseline(false);
    settle();
    const auto info = text->computeBoundsInfo();
    ASSERT_GT(info.maxWidth, 100);
    EXPECT_NEAR(text->localTransform()[0], 100 / info.maxWidth, 1e-5);

    // Text that already fits keeps scale 1 and no shift.
    text->setWidth(info.maxWidth + 10);
    settle();
    EXPECT_FLOAT_EQ(text->localTransform()[0], 1);
    EXPECT_FLOAT_EQ(text->localTransform()[4], 0);
}

TEST_F(TextTest, OriginValuesAboveBaselineReadAsTop) {
    for (int64_t v : {0, 2, 7}) {
        text->setOriginValue(v);
        EXPECT_EQ(text->textOrigin(), TextOriginValue::top);
    }
    text->setOriginValue(1);
    EXPECT_EQ(text->textOrigin(), TextOriginValue::baseline);
}

// ---- Layout ----

TEST_F(TextTest, MeasureAnswersFromItsCacheUntilReshaped) {
    auto style = addStyle(20);
    addRun("Hello world", style.get());
    const auto undefined = LayoutMeasureMode::undefined;
    const auto first = text->measure(undefined, undefined, 0, 0);
    EXPECT_EQ(first.width, std::ceil(lineWidthAt("Hello world", 20)));
    EXPECT_EQ(text->measureShapings(), 1);
    EXPECT_EQ(text->measure(undefined, undefined, 0, 0), first);
    EXPECT_EQ(text->measureShapings(), 1);
    // The measured shape waits for the next dispose; its lines are gone already.
    EXPECT_EQ(text->pendingShapeResults(), 1u);

    const auto exactly = LayoutMeasureMode::exactly;
    const auto narrow = text->measure(exactly, undefined, 60, 0);
    EXPECT_LE(narrow.width, 60);
    EXPECT_GT(narrow.height, first.height);
    EXPECT_EQ(text->measureShapings(), 2);

    text->setSizingValue(2);
    text->setWidth(80);
    text->setHeight(30);
    EXPECT_EQ(text->measure(exactly, exactly, 500, 20), (TextSize{80, 20}));
    EXPECT_EQ(text->measureShapings(), 3);
}

TEST_F(TextTest, MeasuringWithoutRunsAnswersZeroAndCachesNothing) {
    const auto undefined = LayoutMeasureMode::undefined;
    EXPECT_EQ(text->measure(undefined, undefined, 0, 0), (TextSize{0, 0}));
    EXPECT_EQ(text->measureShapings(), 0);
}

TEST_F(TextTest, LayoutRoundTrip) {
    auto style = addStyle(20);
    addRun("Hello layout world", style.get());
    settle();
    const auto undefined = LayoutMeasureMode::undefined;
    const auto measured = text->measure(undefined, undefined, 0, 0);
    const int builds = text->renderBuilds();

    // The layout pushes a narrower size: the text reshapes without asking again.
    text->controlSize({measured.width / 2, measured.height}, LayoutScaleType::fixed,
                      LayoutScaleType::hug, LayoutDirectionValue::rtl);
    EXPECT_NE(text->dirt() & ComponentDirt::path, 0);
    EXPECT_EQ(text->effectiveSizing(), TextSizingValue::autoWidth);
    EXPECT_EQ(text->align(), TextAlignValue::right);
    settle();
    EXPECT_EQ(text->renderBuilds(), builds + 1);
    EXPECT_DOUBLE_EQ(text->box().width(), measured.width / 2);

    // The build cleared the cache, so the layout measures afresh.
    text->measure(undefined, undefined, 0, 0);
    EXPECT_EQ(text->measureShapings(), 2);

    // The same size again ends the exchange.
    text->controlSize({measured.width / 2, measured.height}, LayoutScaleType::fixed,
                      LayoutScaleType::hug, LayoutDirectionValue::rtl);
    EXPECT_EQ(text->dirt() & ComponentDirt::path, 0);

    text->resetLayoutSizeOverride();
    EXPECT_TRUE(std::isnan(text->layoutWidth()));
    EXPECT_NE(text->dirt() & ComponentDirt::path, 0);
    settle();
    EXPECT_DOUBLE_EQ(text->box().width(), text->computeBoundsInfo().maxWidth);
}

}  // namespace
}  // namespace kavo::model
