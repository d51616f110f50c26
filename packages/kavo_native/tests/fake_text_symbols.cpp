// One recording function per native symbol of the raw-text bindings.
#include "fake_symbol_source.hpp"

namespace kavo::native::testing {

void FakeSymbolSource::addTextSymbols() {
    add<"rawTextAppend",
        void(NativeHandle, const char*, NativeHandle, NativeHandle, float, float, float)>();
    add<"rawTextClear", void(NativeHandle)>();
    add<"rawTextBounds", void(NativeHandle, float*)>();
    add<"rawTextRender", void(NativeHandle, NativeHandle, NativeHandle)>();
    add<"rawTextInputSetText", void(NativeHandle, const char*)>();
    add<"rawTextInputSetTextPreserveCursor", void(NativeHandle, const char*)>();
    add<"rawTextInputGetText", const char*(NativeHandle)>();
    add<"rawTextInsertText", void(NativeHandle, const char*)>();
    add<"rawTextBackspace", void(NativeHandle, int32_t)>();
    add<"rawTextInputSetFont", float(NativeHandle, NativeHandle)>();
    add<"rawTextInputSetFontSize", float(NativeHandle, float)>();
    add<"rawTextInputSetMaxWidth", float(NativeHandle, float)>();
    add<"rawTextInputSetSelectionCornerRadius", float(NativeHandle, float)>();
    add<"rawTextInputSetSizing", uint8_t(NativeHandle, uint8_t)>();
    add<"rawTextInputSetAlign", void(NativeHandle, uint8_t)>();
    add<"rawTextInputGetAlign", uint8_t(NativeHandle)>();
    add<"rawTextInputSetVerticalAlign", void(NativeHandle, uint8_t)>();
    add<"rawTextInputGetVerticalAlign", uint8_t(NativeHandle)>();
    add<"rawTextInputSetAlignWidth", void(NativeHandle, float)>();
    add<"rawTextInputGetAlignWidth", float(NativeHandle)>();
    add<"rawTextInputSetAlignHeight", void(NativeHandle, float)>();
    add<"rawTextInputGetAlignHeight", float(NativeHandle)>();
    add<"rawTextInputSetObscured", void(NativeHandle, bool)>();
    add<"rawTextInputSetSeparateSelectionText", void(NativeHandle, bool)>();
    add<"rawTextInputUpdate", uint8_t(NativeHandle, NativeHandle)>();
    add<"rawTextInputMeasure", void(NativeHandle, float, float, float*)>();
    add<"rawTextInputBounds", void(NativeHandle, float*)>();
    add<"rawTextInputCursorPosition", bool(NativeHandle, float*)>();
    add<"rawTextMoveCursorTo", void(NativeHandle, float, float, bool)>();
    add<"rawTextCursorLeft", void(NativeHandle, uint8_t, bool)>();
    add<"rawTextCursorRight", void(NativeHandle, uint8_t, bool)>();
    add<"rawTextCursorUp", void(NativeHandle, bool)>();
    add<"rawTextCursorDown", void(NativeHandle, bool)>();
    add<"rawTextClearSelection", void(NativeHandle)>();
    add<"rawTextHasSelection", bool(NativeHandle)>();
    add<"rawTextCursorPath", NativeHandle(NativeHandle, NativeHandle)>();
    add<"rawTextSelectionPath", NativeHandle(NativeHandle, NativeHandle)>();
    add<"rawTextSelectedTextPath", NativeHandle(NativeHandle, NativeHandle)>();
    add<"rawTextTextPath", NativeHandle(NativeHandle, NativeHandle)>();

    add<"init", void()>();
    add<"makeFont", NativeHandle(const uint8_t*, uint64_t)>();
    add<"makeFontFromFile", NativeHandle(const char*)>();
    add<"makeFontWithOptions", NativeHandle(NativeHandle, const KavoFontAxisCoord*, uint64_t,
                                            const KavoFontFeature*, uint64_t)>();
    add<"deleteFont", void(NativeHandle)>();
    add<"fontAscent", float(NativeHandle)>();
    add<"fontDescent", float(NativeHandle)>();
    add<"fontCapHeight", float(NativeHandle)>();
    add<"fontXHeight", float(NativeHandle)>();
    add<"fontAxisCount", uint16_t(NativeHandle)>();
    add<"fontAxis", KavoFontAxis(NativeHandle, uint16_t)>();
    add<"fontAxisValue", float(NativeHandle, uint32_t)>();
    add<"setFallbackFonts", NativeHandle(NativeHandle*, uint64_t)>();
    add<"enableFallbackFonts", void()>();
    add<"disableFallbackFonts", void()>();
    add<"shapeText",
        NativeHandle(const uint32_t*, uint64_t, const KavoTextRun*, uint64_t, int32_t)>();
    add<"deleteShapeResult", void(NativeHandle)>();
    add<"breakLines", NativeHandle(NativeHandle, float, uint8_t, uint8_t, uint8_t)>();
    add<"deleteLines", void(NativeHandle)>();
    add<"makeGlyphPath", KavoGlyphPath(NativeHandle, uint16_t)>();
    add<"deleteGlyphPath", void(NativeHandle)>();
}

}  // namespace kavo::native::testing
