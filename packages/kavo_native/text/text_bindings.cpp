#include "kavo_native/text/text_bindings.hpp"

#include "kavo_native/ffi/native_library.hpp"

namespace kavo::native {

TextBindings::TextBindings(SymbolSource& s)
    : init(s, "init"),
      makeFont(s, "makeFont"),
      makeFontFromFile(s, "makeFontFromFile"),
      makeFontWithOptions(s, "makeFontWithOptions"),
      deleteFont(s, "deleteFont"),
      fontAscent(s, "fontAscent"),
      fontDescent(s, "fontDescent"),
      fontCapHeight(s, "fontCapHeight"),
      fontXHeight(s, "fontXHeight"),
      fontAxisCount(s, "fontAxisCount"),
      fontAxis(s, "fontAxis"),
      fontAxisValue(s, "fontAxisValue"),
      setFallbackFonts(s, "setFallbackFonts"),
      enableFallbackFonts(s, "enableFallbackFonts"),
      disableFallbackFonts(s, "disableFallbackFonts"),
      shapeText(s, "shapeText"),
      deleteShapeResult(s, "deleteShapeResult"),
      breakLines(s, "breakLines"),
      deleteLines(s, "deleteLines"),
      makeGlyphPath(s, "makeGlyphPath"),
      deleteGlyphPath(s, "deleteGlyphPath"),
      initTextHelper(s, "initTextHelper"),
      convertIntToNumber(s, "convertIntToNumber"),
      convertStringToNumber(s, "convertStringToNumber") {}

TextBindings& TextBindings::instance() {
    static TextBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

}  // namespace kavo::native
