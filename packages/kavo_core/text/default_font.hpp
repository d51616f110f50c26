// The font every text falls back to, decoded once per process from the
// application's asset bundle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kavo::native {
class FontFFI;
}

namespace kavo::model::text_fonts {

inline constexpr const char* defaultFontAsset = "assets/fonts/Inter-Regular.ttf";

// Null until loaded.
native::FontFFI* defaultFont();
// One load attempt; true when the font is there afterwards. A failure is
// logged and the next request tries again.
bool loadDefaultFont();

// Reads an asset of the application bundle; throws when it cannot.
using AssetReader = std::function<std::vector<uint8_t>(const std::string& name)>;
std::vector<uint8_t> readBundledAsset(const std::string& name);
// Tests swap the reader and forget the loaded font; an empty reader puts the
// bundle back.
void setAssetReader(AssetReader reader);
void forgetDefaultFont();

}  // namespace kavo::model::text_fonts
