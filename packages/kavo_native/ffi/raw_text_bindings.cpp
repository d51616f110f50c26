#include "kavo_native/ffi/raw_text_bindings.hpp"

#include <cstring>

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/ffi/native_memory.hpp"

namespace kavo::native {

namespace {

// A byte that names no member reads as the first one.
template <typename Enum>
Enum rawTextEnumOf(uint8_t index, uint8_t count) {
    return static_cast<Enum>(index < count ? index : 0);
}

AABB rawTextReadBounds(const float* q) {
    KavoBoundsOut b;
    std::memcpy(&b, q, sizeof b);
    return AABB(b.minX, b.minY, b.maxX, b.maxY);
}

float rawTextFloat(double v) {
    return static_cast<float>(v);
}

}  // namespace

RawTextBindings::RawTextBindings(SymbolSource& s)
    : rawTextAppend_(s, "rawTextAppend"),
      rawTextClear_(s, "rawTextClear"),
      rawTextBounds_(s, "rawTextBounds"),
      rawTextRender_(s, "rawTextRender"),
      setText_(s, "rawTextInputSetText"),
      setTextPreserveCursor_(s, "rawTextInputSetTextPreserveCursor"),
      getText_(s, "rawTextInputGetText"),
      insertText_(s, "rawTextInsertText"),
      backspace_(s, "rawTextBackspace"),
      setFont_(s, "rawTextInputSetFont"),
      setFontSize_(s, "rawTextInputSetFontSize"),
      setMaxWidth_(s, "rawTextInputSetMaxWidth"),
      setSelectionCornerRadius_(s, "rawTextInputSetSelectionCornerRadius"),
      setSizing_(s, "rawTextInputSetSizing"),
      setAlign_(s, "rawTextInputSetAlign"),
      getAlign_(s, "rawTextInputGetAlign"),
      setVerticalAlign_(s, "rawTextInputSetVerticalAlign"),
      getVerticalAlign_(s, "rawTextInputGetVerticalAlign"),
      setAlignWidth_(s, "rawTextInputSetAlignWidth"),
      getAlignWidth_(s, "rawTextInputGetAlignWidth"),
      setAlignHeight_(s, "rawTextInputSetAlignHeight"),
      getAlignHeight_(s, "rawTextInputGetAlignHeight"),
      setObscured_(s, "rawTextInputSetObscured"),
      setSeparateSelectionText_(s, "rawTextInputSetSeparateSelectionText"),
      update_(s, "rawTextInputUpdate"),
      measure_(s, "rawTextInputMeasure"),
      inputBounds_(s, "rawTextInputBounds"),
      cursorPosition_(s, "rawTextInputCursorPosition"),
      moveCursorTo_(s, "rawTextMoveCursorTo"),
      cursorLeft_(s, "rawTextCursorLeft"),
      cursorRight_(s, "rawTextCursorRight"),
      cursorUp_(s, "rawTextCursorUp"),
      cursorDown_(s, "rawTextCursorDown"),
      clearSelection_(s, "rawTextClearSelection"),
      hasSelection_(s, "rawTextHasSelection"),
      cursorPath_(s, "rawTextCursorPath"),
      selectionPath_(s, "rawTextSelectionPath"),
      selectedTextPath_(s, "rawTextSelectedTextPath"),
      textPath_(s, "rawTextTextPath"),
      freeString_(s, "freeString") {}

RawTextBindings& RawTextBindings::instance() {
    static RawTextBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

void RawTextBindings::append(NativeHandle text, std::string_view run, NativeHandle font,
                             double size, double lineHeight, double letterSpacing) const {
    rawTextAppend_(text, toNativeString(run), nullptr, font, rawTextFloat(size),
                   rawTextFloat(lineHeight), rawTextFloat(letterSpacing));
}

void RawTextBindings::clear(NativeHandle text) const {
    rawTextClear_(text);
}

AABB RawTextBindings::bounds(NativeHandle text) const {
    float* q = floatQueryBuffer();
    rawTextBounds_(text, q);
    return rawTextReadBounds(q);
}

void RawTextBindings::render(NativeHandle text, NativeHandle renderer, NativeHandle paint) const {
    rawTextRender_(text, renderer, paint);
}

void RawTextBindings::setText(NativeHandle input, std::string_view text) const {
    setText_(input, toNativeString(text));
}

void RawTextBindings::setTextPreserveCursor(NativeHandle input, std::string_view text) const {
    setTextPreserveCursor_(input, toNativeString(text));
}

std::string RawTextBindings::text(NativeHandle input) const {
    const char* p = getText_(input);
    if (p == nullptr) return {};
    return safeString(p, freeString_.resolve());
}

void RawTextBindings::insertText(NativeHandle input, std::string_view text) const {
    insertText_(input, toNativeString(text));
}

void RawTextBindings::backspace(NativeHandle input, int32_t direction) const {
    backspace_(input, direction);
}

void RawTextBindings::setFont(NativeHandle input, NativeHandle font) const {
    setFont_(input, font);
}

double RawTextBindings::setFontSize(NativeHandle input, double size) const {
    return setFontSize_(input, rawTextFloat(size));
}

double RawTextBindings::setMaxWidth(NativeHandle input, double width) const {
    return setMaxWidth_(input, rawTextFloat(width));
}

double RawTextBindings::setSelectionCornerRadius(NativeHandle input, double radius) const {
    return setSelectionCornerRadius_(input, rawTextFloat(radius));
}

int RawTextBindings::setSizing(NativeHandle input, TextSizing sizing) const {
    return setSizing_(input, static_cast<uint8_t>(sizing));
}

void RawTextBindings::setAlign(NativeHandle input, TextAlign align) const {
    setAlign_(input, static_cast<uint8_t>(align));
}

TextAlign RawTextBindings::align(NativeHandle input) const {
    return rawTextEnumOf<TextAlign>(getAlign_(input), 3);
}

void RawTextBindings::setVerticalAlign(NativeHandle input, VerticalTextAlign align) const {
    setVerticalAlign_(input, static_cast<uint8_t>(align));
}

VerticalTextAlign RawTextBindings::verticalAlign(NativeHandle input) const {
    return rawTextEnumOf<VerticalTextAlign>(getVerticalAlign_(input), 3);
}

void RawTextBindings::setAlignWidth(NativeHandle input, double width) const {
    setAlignWidth_(input, rawTextFloat(width));
}

double RawTextBindings::alignWidth(NativeHandle input) const {
    return getAlignWidth_(input);
}

void RawTextBindings::setAlignHeight(NativeHandle input, double height) const {
    setAlignHeight_(input, rawTextFloat(height));
}

double RawTextBindings::alignHeight(NativeHandle input) const {
    return getAlignHeight_(input);
}

void RawTextBindings::setObscured(NativeHandle input, bool obscured) const {
    setObscured_(input, obscured);
}

void RawTextBindings::setSeparateSelectionText(NativeHandle input, bool separate) const {
    setSeparateSelectionText_(input, separate);
}

int RawTextBindings::update(NativeHandle input, NativeHandle factory) const {
    return update_(input, factory);
}

AABB RawTextBindings::measure(NativeHandle input, double width, double height) const {
    float* q = floatQueryBuffer();
    measure_(input, rawTextFloat(width), rawTextFloat(height), q);
    return rawTextReadBounds(q);
}

AABB RawTextBindings::inputBounds(NativeHandle input) const {
    float* q = floatQueryBuffer();
    inputBounds_(input, q);
    return rawTextReadBounds(q);
}

RawTextCursorPosition RawTextBindings::cursorPosition(NativeHandle input) const {
    float* q = floatQueryBuffer();
    cursorPosition_(input, q);
    return {q[0], q[1], q[2]};
}

void RawTextBindings::moveCursorTo(NativeHandle input, double x, double y, bool dragging) const {
    moveCursorTo_(input, rawTextFloat(x), rawTextFloat(y), dragging);
}

void RawTextBindings::cursorLeft(NativeHandle input, uint8_t boundary, bool select) const {
    cursorLeft_(input, boundary, select);
}

void RawTextBindings::cursorRight(NativeHandle input, uint8_t boundary, bool select) const {
    cursorRight_(input, boundary, select);
}

void RawTextBindings::cursorUp(NativeHandle input, bool select) const {
    cursorUp_(input, select);
}

void RawTextBindings::cursorDown(NativeHandle input, bool select) const {
    cursorDown_(input, select);
}

void RawTextBindings::clearSelection(NativeHandle input) const {
    clearSelection_(input);
}

bool RawTextBindings::hasSelection(NativeHandle input) const {
    return hasSelection_(input);
}

NativeHandle RawTextBindings::cursorPath(NativeHandle input, NativeHandle factory) const {
    return cursorPath_(input, factory);
}

NativeHandle RawTextBindings::selectionPath(NativeHandle input, NativeHandle factory) const {
    return selectionPath_(input, factory);
}

NativeHandle RawTextBindings::selectedTextPath(NativeHandle input, NativeHandle factory) const {
    return selectedTextPath_(input, factory);
}

NativeHandle RawTextBindings::textPath(NativeHandle input, NativeHandle factory) const {
    return textPath_(input, factory);
}

}  // namespace kavo::native
