#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/ffi/render_bindings.hpp"
#include "kavo_native/math/aabb.hpp"

namespace kavo::native {

enum class TextAlign : uint8_t { left, right, center };
enum class VerticalTextAlign : uint8_t { top, bottom, middle };
enum class TextSizing : uint8_t { autoWidth, autoHeight, fixed };

// Where the cursor position from the native side is read: x, y and line height.
struct RawTextCursorPosition {
    double x = 0;
    double y = 0;
    double height = 0;
};

// The raw-text and text-input entry points, with the argument and result
// conversions of the binding: texts cross as NUL-terminated UTF-8, reals as
// floats, enumerations as their index (a byte read back out of range is the
// first member), query results through the shared float buffer.
class RawTextBindings {
public:
    explicit RawTextBindings(SymbolSource& source);
    static RawTextBindings& instance();

    // Raw text.
    void append(NativeHandle text, std::string_view run, NativeHandle font, double size,
                double lineHeight, double letterSpacing) const;
    void clear(NativeHandle text) const;
    AABB bounds(NativeHandle text) const;
    void render(NativeHandle text, NativeHandle renderer, NativeHandle paint) const;

    // Text input.
    void setText(NativeHandle input, std::string_view text) const;
    void setTextPreserveCursor(NativeHandle input, std::string_view text) const;
    std::string text(NativeHandle input) const;
    void insertText(NativeHandle input, std::string_view text) const;
    void backspace(NativeHandle input, int32_t direction) const;
    void setFont(NativeHandle input, NativeHandle font) const;
    double setFontSize(NativeHandle input, double size) const;
    double setMaxWidth(NativeHandle input, double width) const;
    double setSelectionCornerRadius(NativeHandle input, double radius) const;
    int setSizing(NativeHandle input, TextSizing sizing) const;
    void setAlign(NativeHandle input, TextAlign align) const;
    TextAlign align(NativeHandle input) const;
    void setVerticalAlign(NativeHandle input, VerticalTextAlign align) const;
    VerticalTextAlign verticalAlign(NativeHandle input) const;
    void setAlignWidth(NativeHandle input, double width) const;
    double alignWidth(NativeHandle input) const;
    void setAlignHeight(NativeHandle input, double height) const;
    double alignHeight(NativeHandle input) const;
    void setObscured(NativeHandle input, bool obscured) const;
    void setSeparateSelectionText(NativeHandle input, bool separate) const;
    int update(NativeHandle input, NativeHandle factory) const;
    AABB measure(NativeHandle input, double width, double height) const;
    AABB inputBounds(NativeHandle input) const;
    RawTextCursorPosition cursorPosition(NativeHandle input) const;
    void moveCursorTo(NativeHandle input, double x, double y, bool dragging) const;
    void cursorLeft(NativeHandle input, uint8_t boundary, bool select) const;
    void cursorRight(NativeHandle input, uint8_t boundary, bool select) const;
    void cursorUp(NativeHandle input, bool select) const;
    void cursorDown(NativeHandle input, bool select) const;
    void clearSelection(NativeHandle input) const;
    bool hasSelection(NativeHandle input) const;
    // Native paths, owned by the caller (wrapped as render paths of the factory).
    NativeHandle cursorPath(NativeHandle input, NativeHandle factory) const;
    NativeHandle selectionPath(NativeHandle input, NativeHandle factory) const;
    NativeHandle selectedTextPath(NativeHandle input, NativeHandle factory) const;
    NativeHandle textPath(NativeHandle input, NativeHandle factory) const;

private:
    NativeFunction<void(NativeHandle, const char*, NativeHandle, NativeHandle, float, float, float)>
        rawTextAppend_;
    NativeFunction<void(NativeHandle)> rawTextClear_;
    NativeFunction<void(NativeHandle, float*)> rawTextBounds_;
    NativeFunction<void(NativeHandle, NativeHandle, NativeHandle)> rawTextRender_;
    NativeFunction<void(NativeHandle, const char*)> setText_;
    NativeFunction<void(NativeHandle, const char*)> setTextPreserveCursor_;
    NativeFunction<const char*(NativeHandle)> getText_;
    NativeFunction<void(NativeHandle, const char*)> insertText_;
    NativeFunction<void(NativeHandle, int32_t)> backspace_;
    NativeFunction<float(NativeHandle, NativeHandle)> setFont_;
    NativeFunction<float(NativeHandle, float)> setFontSize_;
    NativeFunction<float(NativeHandle, float)> setMaxWidth_;
    NativeFunction<float(NativeHandle, float)> setSelectionCornerRadius_;
    NativeFunction<uint8_t(NativeHandle, uint8_t)> setSizing_;
    NativeFunction<void(NativeHandle, uint8_t)> setAlign_;
    NativeFunction<uint8_t(NativeHandle)> getAlign_;
    NativeFunction<void(NativeHandle, uint8_t)> setVerticalAlign_;
    NativeFunction<uint8_t(NativeHandle)> getVerticalAlign_;
    NativeFunction<void(NativeHandle, float)> setAlignWidth_;
    NativeFunction<float(NativeHandle)> getAlignWidth_;
    NativeFunction<void(NativeHandle, float)> setAlignHeight_;
    NativeFunction<float(NativeHandle)> getAlignHeight_;
    NativeFunction<void(NativeHandle, bool)> setObscured_;
    NativeFunction<void(NativeHandle, bool)> setSeparateSelectionText_;
    NativeFunction<uint8_t(NativeHandle, NativeHandle)> update_;
    NativeFunction<void(NativeHandle, float, float, float*)> measure_;
    NativeFunction<void(NativeHandle, float*)> inputBounds_;
    NativeFunction<bool(NativeHandle, float*)> cursorPosition_;
    NativeFunction<void(NativeHandle, float, float, bool)> moveCursorTo_;
    NativeFunction<void(NativeHandle, uint8_t, bool)> cursorLeft_;
    NativeFunction<void(NativeHandle, uint8_t, bool)> cursorRight_;
    NativeFunction<void(NativeHandle, bool)> cursorUp_;
    NativeFunction<void(NativeHandle, bool)> cursorDown_;
    NativeFunction<void(NativeHandle)> clearSelection_;
    NativeFunction<bool(NativeHandle)> hasSelection_;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle)> cursorPath_;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle)> selectionPath_;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle)> selectedTextPath_;
    NativeFunction<NativeHandle(NativeHandle, NativeHandle)> textPath_;
    NativeFunction<void(const char*)> freeString_;
};

}  // namespace kavo::native
