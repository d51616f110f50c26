// Font bytes from documents: decoding, metrics, variants, shaping, line
// breaking and outlines must never crash, whatever the bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kavo_native/kavo_native_abi.h"

namespace {

void exerciseTextFont(KavoFont* font) {
    (void)fontAscent(font);
    (void)fontDescent(font);
    (void)fontCapHeight(font);
    (void)fontXHeight(font);
    const uint16_t axes = fontAxisCount(font);
    for (uint16_t i = 0; i <= axes && i < 8; ++i) (void)fontAxisValue(font, fontAxis(font, i).tag);

    // Latin with a ligature and a combining mark, Arabic, CJK, a line break,
    // an emoji and an unpaired surrogate value.
    static const uint32_t text[] = {'f',    'i',   ' ',     'a',    0x301, 'b',
                                    ' ',    0x627, 0x644,   0x628,  ' ',   0x6F22,
                                    0x5B57, '\n',  0x1F600, 0xD800, 'c',   'c'};
    constexpr uint64_t count = sizeof text / sizeof text[0];
    KavoTextRun runs[2]{};
    runs[0] = {font, 16, -1, 1, 9, 0, 0, 0, 0};
    runs[1] = {font, 0.5f, 30, 0, static_cast<uint32_t>(count - 9), 0, 1, 0, 0};
    for (int32_t direction = -1; direction <= 1; ++direction) {
        KavoParagraphArray* shaped = shapeText(text, count, runs, 2, direction);
        if (shaped == nullptr) continue;
        for (uint64_t p = 0; p < shaped->count; ++p) {
            const KavoParagraph& para = shaped->paragraphs[p];
            for (uint64_t r = 0; r < para.runCount; ++r) {
                for (uint64_t g = 0; g < para.runs[r].glyphCount; ++g) {
                    KavoGlyphPath path = makeGlyphPath(para.runs[r].font, para.runs[r].glyphs[g]);
                    deleteGlyphPath(path.path);
                }
            }
        }
        for (float width : {NAN, 0.0f, 20.0f, 1000.0f}) {
            for (uint8_t wordBreak = 0; wordBreak < 3; ++wordBreak) {
                deleteLines(breakLines(shaped, width, wordBreak, 0, wordBreak));
            }
        }
        deleteShapeResult(shaped);
    }
    KavoGlyphPath high = makeGlyphPath(font, 0xFFFF);
    deleteGlyphPath(high.path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KavoFont* font = makeFont(data, size);
    if (font == nullptr) return 0;
    exerciseTextFont(font);
    const KavoFontAxisCoord coords[] = {{0x77676874, 900}, {0x77647468, -5}};
    const KavoFontFeature features[] = {{0x6C696761, 0}, {0x746E756D, 1}};
    KavoFont* variant = makeFontWithOptions(font, coords, 2, features, 2);
    deleteFont(font);
    if (variant != nullptr) {
        exerciseTextFont(variant);
        deleteFont(variant);
    }
    return 0;
}
