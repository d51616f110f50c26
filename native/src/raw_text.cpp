// Raw text and text input as a plain store of text, cursor, selection and
// layout fields. There is no text engine yet: bounds are empty, paths are
// empty paths and nothing is drawn.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kavo_native/kavo_native_abi.h"
#include "objects.hpp"

struct KavoRawText {
    std::string text;
    float size = 0;
    float lineHeight = 0;
    float letterSpacing = 0;
};

struct KavoRawTextInput {
    std::string text;
    // Byte offsets, always on code-point boundaries; equal when nothing is selected.
    std::size_t cursor = 0;
    std::size_t anchor = 0;
    void* font = nullptr;
    float fontSize = 0;
    float maxWidth = 0;
    float cornerRadius = 0;
    uint8_t sizing = 0;
    uint8_t align = 0;
    uint8_t verticalAlign = 0;
    float alignWidth = 0;
    float alignHeight = 0;
    bool obscured = false;
    bool separateSelectionText = false;
};

namespace {

bool rawTextIsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t rawTextPrevious(const std::string& s, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && rawTextIsContinuation(s[at])) --at;
    return at;
}

std::size_t rawTextNext(const std::string& s, std::size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && rawTextIsContinuation(s[at])) ++at;
    return at;
}

std::string rawTextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// Removes the selection; true when there was one.
bool rawTextEraseSelection(KavoRawTextInput& in) {
    if (in.cursor == in.anchor) return false;
    const std::size_t from = std::min(in.cursor, in.anchor);
    const std::size_t to = std::max(in.cursor, in.anchor);
    in.text.erase(from, to - from);
    in.cursor = in.anchor = from;
    return true;
}

void rawTextMove(KavoRawTextInput& in, std::size_t to, bool select) {
    in.cursor = to;
    if (!select) in.anchor = to;
}

void rawTextWriteEmptyBounds(float* out) {
    if (out != nullptr) std::memset(out, 0, sizeof(KavoBoundsOut));
}

KavoRenderPath* rawTextEmptyPath(KavoRawTextInput* in) {
    return in == nullptr ? nullptr : new KavoRenderPath;
}

}  // namespace

extern "C" {

KavoRawText* makeRawText(KavoFactory*) {
    return new KavoRawText;
}

void deleteRawText(KavoRawText* text) {
    delete text;
}

void rawTextAppend(KavoRawText* text, const char* run, void*, void*, float size, float lineHeight,
                   float letterSpacing) {
    if (text == nullptr) return;
    text->text += rawTextOf(run);
    text->size = size;
    text->lineHeight = lineHeight;
    text->letterSpacing = letterSpacing;
}

void rawTextClear(KavoRawText* text) {
    if (text != nullptr) text->text.clear();
}

void rawTextBounds(KavoRawText*, float* out) {
    rawTextWriteEmptyBounds(out);
}

void rawTextRender(KavoRawText*, KavoRenderer*, KavoRenderPaint*) {}

KavoRawTextInput* makeRawTextInput(void) {
    return new KavoRawTextInput;
}

void deleteRawTextInput(KavoRawTextInput* input) {
    delete input;
}

void rawTextInputSetText(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    input->text = rawTextOf(text);
    input->cursor = input->anchor = input->text.size();
}

void rawTextInputSetTextPreserveCursor(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    input->text = rawTextOf(text);
    // A shorter text pulls the cursor back to a code-point boundary inside it.
    auto clampToText = [input](std::size_t at) {
        if (at >= input->text.size()) return input->text.size();
        while (at > 0 && rawTextIsContinuation(input->text[at])) --at;
        return at;
    };
    input->cursor = clampToText(input->cursor);
    input->anchor = clampToText(input->anchor);
}

const char* rawTextInputGetText(KavoRawTextInput* input) {
    if (input == nullptr) return nullptr;
    char* copy = static_cast<char*>(std::malloc(input->text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, input->text.c_str(), input->text.size() + 1);
    return copy;
}

void rawTextInsertText(KavoRawTextInput* input, const char* text) {
    if (input == nullptr) return;
    rawTextEraseSelection(*input);
    const std::string add = rawTextOf(text);
    input->text.insert(input->cursor, add);
    input->cursor = input->anchor = input->cursor + add.size();
}

void rawTextBackspace(KavoRawTextInput* input, int32_t direction) {
    if (input == nullptr || rawTextEraseSelection(*input)) return;
    std::size_t from = input->cursor, to = input->cursor;
    if (direction < 0) {
        from = rawTextPrevious(input->text, input->cursor);
    } else {
        to = rawTextNext(input->text, input->cursor);
    }
    input->text.erase(from, to - from);
    input->cursor = input->anchor = from;
}

float rawTextInputSetFont(KavoRawTextInput* input, void* font) {
    if (input != nullptr) input->font = font;
    return 0;
}

float rawTextInputSetFontSize(KavoRawTextInput* input, float size) {
    if (input != nullptr) input->fontSize = size;
    return size;
}

float rawTextInputSetMaxWidth(KavoRawTextInput* input, float width) {
    if (input != nullptr) input->maxWidth = width;
    return width;
}

float rawTextInputSetSelectionCornerRadius(KavoRawTextInput* input, float radius) {
    if (input != nullptr) input->cornerRadius = radius;
    return radius;
}

uint8_t rawTextInputSetSizing(KavoRawTextInput* input, uint8_t sizing) {
    if (input != nullptr) input->sizing = sizing;
    return sizing;
}

void rawTextInputSetAlign(KavoRawTextInput* input, uint8_t align) {
    if (input != nullptr) input->align = align;
}

uint8_t rawTextInputGetAlign(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->align;
}

void rawTextInputSetVerticalAlign(KavoRawTextInput* input, uint8_t align) {
    if (input != nullptr) input->verticalAlign = align;
}

uint8_t rawTextInputGetVerticalAlign(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->verticalAlign;
}

void rawTextInputSetAlignWidth(KavoRawTextInput* input, float width) {
    if (input != nullptr) input->alignWidth = width;
}

float rawTextInputGetAlignWidth(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->alignWidth;
}

void rawTextInputSetAlignHeight(KavoRawTextInput* input, float height) {
    if (input != nullptr) input->alignHeight = height;
}

float rawTextInputGetAlignHeight(KavoRawTextInput* input) {
    return input == nullptr ? 0 : input->alignHeight;
}

void rawTextInputSetObscured(KavoRawTextInput* input, bool obscured) {
    if (input != nullptr) input->obscured = obscured;
}

void rawTextInputSetSeparateSelectionText(KavoRawTextInput* input, bool separate) {
    if (input != nullptr) input->separateSelectionText = separate;
}

uint8_t rawTextInputUpdate(KavoRawTextInput*, KavoFactory*) {
    return 0;
}

void rawTextInputMeasure(KavoRawTextInput*, float, float, float* out) {
    rawTextWriteEmptyBounds(out);
}

void rawTextInputBounds(KavoRawTextInput*, float* out) {
    rawTextWriteEmptyBounds(out);
}

bool rawTextInputCursorPosition(KavoRawTextInput*, float* out) {
    if (out != nullptr) std::memset(out, 0, 3 * sizeof(float));
    return false;
}

// Without layout no point maps to a character: the cursor stays.
void rawTextMoveCursorTo(KavoRawTextInput*, float, float, bool) {}

void rawTextCursorLeft(KavoRawTextInput* input, uint8_t, bool select) {
    if (input != nullptr) rawTextMove(*input, rawTextPrevious(input->text, input->cursor), select);
}

void rawTextCursorRight(KavoRawTextInput* input, uint8_t, bool select) {
    if (input != nullptr) rawTextMove(*input, rawTextNext(input->text, input->cursor), select);
}

// One line: up and down go to its start and end.
void rawTextCursorUp(KavoRawTextInput* input, bool select) {
    if (input != nullptr) rawTextMove(*input, 0, select);
}

void rawTextCursorDown(KavoRawTextInput* input, bool select) {
    if (input != nullptr) rawTextMove(*input, input->text.size(), select);
}

void rawTextClearSelection(KavoRawTextInput* input) {
    if (input != nullptr) input->anchor = input->cursor;
}

bool rawTextHasSelection(KavoRawTextInput* input) {
    return input != nullptr && input->cursor != input->anchor;
}

KavoRenderPath* rawTextCursorPath(KavoRawTextInput* input, KavoFactory*) {
    return rawTextEmptyPath(input);
}

KavoRenderPath* rawTextSelectionPath(KavoRawTextInput* input, KavoFactory*) {
    return rawTextEmptyPath(input);
}

KavoRenderPath* rawTextSelectedTextPath(KavoRawTextInput* input, KavoFactory*) {
    return rawTextEmptyPath(input);
}

KavoRenderPath* rawTextTextPath(KavoRawTextInput* input, KavoFactory*) {
    return rawTextEmptyPath(input);
}

}  // extern "C"
