#include "kavo_native/ffi/raw_text_bindings.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_symbol_source.hpp"
#include "built_library.hpp"


namespace kavo::native {
namespace {

using testing::Call;
using testing::FakeSymbolSource;

// "é", "漢" and an emoji: two, three and four bytes of UTF-8.
constexpr const char* kMixedText = "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80!";

class RawTextFakeTest : public ::testing::Test {
protected:
    FakeSymbolSource source;
    RawTextBindings text{source};
    NativeHandle input = reinterpret_cast<NativeHandle>(0x5000);
};

TEST_F(RawTextFakeTest, TextsCrossAsUtf8AndArgumentsAsTheirNativeTypes) {
    NativeHandle font = reinterpret_cast<NativeHandle>(0x7000);
    text.append(input, kMixedText, font, 10.0, -1.0, 0.0);
    text.setText(input, kMixedText);
    text.insertText(input, "\xE2\x82\xAC");
    text.setTextPreserveCursor(input, "");
    text.backspace(input, -1);
    text.backspace(input, 1);
    text.moveCursorTo(input, 1.5, 2.5, true);
    text.cursorLeft(input, 2, true);
    text.cursorUp(input, false);

    auto& log = source.log();
    const Call append = log.named("rawTextAppend").at(0);
    EXPECT_EQ(append.args.at(1).text, kMixedText);
    EXPECT_EQ(append.pointer(2), nullptr);
    EXPECT_EQ(append.pointer(3), font);
    EXPECT_EQ(append.number(4), 10.0);
    EXPECT_EQ(append.number(5), -1.0);
    EXPECT_EQ(log.named("rawTextInputSetText").at(0).args.at(1).text, kMixedText);
    EXPECT_EQ(log.named("rawTextInsertText").at(0).args.at(1).text, "\xE2\x82\xAC");
    // An empty text still crosses as a valid empty string.
    const Call preserve = log.named("rawTextInputSetTextPreserveCursor").at(0);
    ASSERT_NE(preserve.pointer(1), nullptr);
    EXPECT_EQ(preserve.args.at(1).text, "");
    EXPECT_EQ(log.named("rawTextBackspace").at(0).number(1), -1);
    EXPECT_EQ(log.named("rawTextBackspace").at(1).number(1), 1);
    const Call move = log.named("rawTextMoveCursorTo").at(0);
    EXPECT_EQ(move.number(1), 1.5);
    EXPECT_EQ(move.number(3), 1);
    EXPECT_EQ(log.named("rawTextCursorLeft").at(0).number(1), 2);
    EXPECT_EQ(log.named("rawTextCursorUp").at(0).number(1), 0);
}

TEST_F(RawTextFakeTest, GetTextReadsFreesOnceAndNullIsEmpty) {
    static char native[] = "abc";
    source.log().answers["rawTextInputGetText"] = [](const Call&) {
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(native));
    };
    EXPECT_EQ(text.text(input), "abc");
    ASSERT_EQ(source.log().count("freeString"), 1u);
    EXPECT_EQ(source.log().named("freeString")[0].pointer(0), native);

    source.log().answers["rawTextInputGetText"] = [](const Call&) { return int64_t{0}; };
    EXPECT_EQ(text.text(input), "");
    EXPECT_EQ(source.log().count("freeString"), 1u);
}

TEST_F(RawTextFakeTest, EnumerationBytesOutOfRangeReadAsTheFirstMember) {
    struct Case {
        int64_t byte;
        VerticalTextAlign vertical;
        TextAlign horizontal;
    };
    for (const Case& c : {Case{7, VerticalTextAlign::top, TextAlign::left},
                          Case{2, VerticalTextAlign::middle, TextAlign::center},
                          Case{1, VerticalTextAlign::bottom, TextAlign::right},
                          Case{255, VerticalTextAlign::top, TextAlign::left}}) {
        source.log().answers["rawTextInputGetVerticalAlign"] = [&](const Call&) { return c.byte; };
        source.log().answers["rawTextInputGetAlign"] = [&](const Call&) { return c.byte; };
        EXPECT_EQ(text.verticalAlign(input), c.vertical) << c.byte;
        EXPECT_EQ(text.align(input), c.horizontal) << c.byte;
    }
    text.setVerticalAlign(input, VerticalTextAlign::middle);
    text.setAlign(input, TextAlign::right);
    EXPECT_EQ(source.log().named("rawTextInputSetVerticalAlign").at(0).number(1), 2);
    EXPECT_EQ(source.log().named("rawTextInputSetAlign").at(0).number(1), 1);
}

TEST_F(RawTextFakeTest, QueriesReadTheSharedFloatBuffer) {
    source.log().answers["rawTextInputMeasure"] = [](const Call& c) {
        auto* out = static_cast<float*>(const_cast<void*>(c.pointer(3)));
        const float b[4] = {1, 2, 3, 4};
        std::memcpy(out, b, sizeof b);
        return int64_t{0};
    };
    source.log().answers["rawTextInputCursorPosition"] = [](const Call& c) {
        auto* out = static_cast<float*>(const_cast<void*>(c.pointer(1)));
        out[0] = 5;
        out[1] = 6;
        out[2] = 7;
        return int64_t{1};
    };
    const AABB m = text.measure(input, 100, 50);
    EXPECT_EQ(m.minX(), 1);
    EXPECT_EQ(m.maxY(), 4);
    const Call measure = source.log().named("rawTextInputMeasure").at(0);
    EXPECT_EQ(measure.number(1), 100);
    EXPECT_EQ(measure.number(2), 50);
    const RawTextCursorPosition p = text.cursorPosition(input);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_EQ(p.height, 7);
}

TEST_F(RawTextFakeTest, ReturnedNumbersArePassedOn) {
    source.log().answers["rawTextInputSetSizing"] = [](const Call& c) {
        return static_cast<int64_t>(c.number(1)) + 10;
    };
    source.log().answers["rawTextInputSetFontSize"] = [](const Call& c) {
        return static_cast<int64_t>(c.number(1) * 2);
    };
    source.log().answers["rawTextInputUpdate"] = [](const Call&) { return int64_t{3}; };
    EXPECT_EQ(text.setSizing(input, TextSizing::fixed), 12);
    EXPECT_EQ(text.setFontSize(input, 8), 16.0);
    EXPECT_EQ(text.update(input, nullptr), 3);
}

// Our library's plain text store, through the same binding.
class RawTextLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        text = std::make_unique<RawTextBindings>(*library);
        render = std::make_unique<RenderBindings>(*library);
        input = render->makeRawTextInput();
        ASSERT_NE(input, nullptr);
    }
    void TearDown() override {
        if (render && input) render->deleteRawTextInput(input);
    }

    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<RawTextBindings> text;
    std::unique_ptr<RenderBindings> render;
    NativeHandle input = nullptr;
};

TEST_F(RawTextLibraryTest, NonAsciiTextRoundTripsAndEditsWholeCharacters) {
    text->setText(input, kMixedText);
    EXPECT_EQ(text->text(input), kMixedText);
    // The cursor ends after the text: a backspace removes "!", the next the
    // whole four-byte emoji.
    text->backspace(input, -1);
    text->backspace(input, -1);
    EXPECT_EQ(text->text(input), "caf\xC3\xA9 \xE6\xBC\xA2 ");
    text->cursorLeft(input, 0, false);
    text->cursorLeft(input, 0, true);
    EXPECT_TRUE(text->hasSelection(input));
    text->insertText(input, "\xE2\x82\xAC");
    EXPECT_EQ(text->text(input), "caf\xC3\xA9 \xE2\x82\xAC ");
    EXPECT_FALSE(text->hasSelection(input));
    text->cursorUp(input, false);
    text->backspace(input, 1);
    EXPECT_EQ(text->text(input), "af\xC3\xA9 \xE2\x82\xAC ");
    // Keeping the cursor in a shorter text never splits a character.
    text->cursorDown(input, false);
    text->setTextPreserveCursor(input, "\xC3\xA9");
    text->insertText(input, "x");
    EXPECT_EQ(text->text(input), "\xC3\xA9x");
}

TEST_F(RawTextLibraryTest, LayoutFieldsAreStoredAndTextWithoutFontHasNoSize) {
    text->setAlign(input, TextAlign::center);
    text->setVerticalAlign(input, VerticalTextAlign::bottom);
    text->setAlignWidth(input, 120.5);
    text->setAlignHeight(input, 40);
    EXPECT_EQ(text->align(input), TextAlign::center);
    EXPECT_EQ(text->verticalAlign(input), VerticalTextAlign::bottom);
    EXPECT_EQ(text->alignWidth(input), 120.5);
    EXPECT_EQ(text->alignHeight(input), 40);
    EXPECT_EQ(text->setSizing(input, TextSizing::autoHeight), 1);
    EXPECT_EQ(text->setFontSize(input, 14), 14);

    // Nothing to lay out: an empty box at the alignment point (the centre).
    const AABB b = text->inputBounds(input);
    EXPECT_EQ(b.minX(), 60.25);
    EXPECT_EQ(b.maxX(), b.minX());
    EXPECT_EQ(b.maxY(), b.minY());
    NativeHandle factory = render->kavoFactory();
    NativeHandle path = text->textPath(input, factory);
    ASSERT_NE(path, nullptr);
    render->deleteRenderPath(path);

    NativeHandle raw = render->makeRawText(factory);
    text->append(raw, kMixedText, nullptr, 10, -1, 0);
    text->clear(raw);
    EXPECT_EQ(text->bounds(raw).maxY(), 0);
    render->deleteRawText(raw);
}

}  // namespace
}  // namespace kavo::native
