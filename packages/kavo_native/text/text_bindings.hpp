#pragma once

#include <cstdint>

#include "kavo_native/ffi/native_function.hpp"
#include "kavo_native/kavo_native_abi.h"

namespace kavo::native {

using NativeHandle = void*;

// The font, shaping, line and outline symbols of the native library, each
// looked up on first use and kept.
struct TextBindings {
    explicit TextBindings(SymbolSource& source);
    // Over the process-wide library.
    static TextBindings& instance();

    NativeFunction<void()> init;
    NativeFunction<NativeHandle(const uint8_t*, uint64_t)> makeFont;
    OptionalNativeFunction<NativeHandle(const char*)> makeFontFromFile;
    NativeFunction<NativeHandle(NativeHandle, const KavoFontAxisCoord*, uint64_t,
                                const KavoFontFeature*, uint64_t)>
        makeFontWithOptions;
    NativeFunction<void(NativeHandle)> deleteFont;
    NativeFunction<float(NativeHandle)> fontAscent;
    NativeFunction<float(NativeHandle)> fontDescent;
    NativeFunction<float(NativeHandle)> fontCapHeight;
    NativeFunction<float(NativeHandle)> fontXHeight;
    NativeFunction<uint16_t(NativeHandle)> fontAxisCount;
    NativeFunction<KavoFontAxis(NativeHandle, uint16_t)> fontAxis;
    NativeFunction<float(NativeHandle, uint32_t)> fontAxisValue;
    NativeFunction<NativeHandle(NativeHandle*, uint64_t)> setFallbackFonts;
    NativeFunction<void()> enableFallbackFonts;
    NativeFunction<void()> disableFallbackFonts;
    NativeFunction<NativeHandle(const uint32_t*, uint64_t, const KavoTextRun*, uint64_t, int32_t)>
        shapeText;
    NativeFunction<void(NativeHandle)> deleteShapeResult;
    NativeFunction<NativeHandle(NativeHandle, float, uint8_t, uint8_t, uint8_t)> breakLines;
    NativeFunction<void(NativeHandle)> deleteLines;
    NativeFunction<KavoGlyphPath(NativeHandle, uint16_t)> makeGlyphPath;
    NativeFunction<void(NativeHandle)> deleteGlyphPath;
    OptionalNativeFunction<NativeHandle()> initTextHelper;
    NativeFunction<double(uint64_t)> convertIntToNumber;
    NativeFunction<double(const char*)> convertStringToNumber;
};

}  // namespace kavo::native
