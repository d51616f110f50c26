#include "kavo_core/text/default_font.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "kavo_native/text/font.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model::text_fonts {
namespace {

struct DefaultFontState {
    std::unique_ptr<native::StrongFontFFI> font;
    AssetReader reader;
};

// Kept for the whole process and never destroyed: the native font registry
// and library may be gone by the time statics are torn down.
DefaultFontState& defaultFontState() {
    static auto* state = new DefaultFontState();
    return *state;
}

// The bundle ships Debian's Inter under the asset's name.
std::filesystem::path bundledFontPath(const std::string& name) {
    if (const char* dir = std::getenv("KAVO_ASSETS_DIR"); dir != nullptr && *dir != '\0') {
        auto path = std::filesystem::path(dir) / name;
        if (std::filesystem::exists(path)) return path;
    }
    if (name == defaultFontAsset) {
        return "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
    }
    throw std::runtime_error("no bundled asset " + name);
}

}  // namespace

std::vector<uint8_t> readBundledAsset(const std::string& name) {
    const auto path = bundledFontPath(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

native::FontFFI* defaultFont() { return defaultFontState().font.get(); }

bool loadDefaultFont() {
    auto& state = defaultFontState();
    if (state.font) return true;
    try {
        const auto bytes = state.reader ? state.reader(defaultFontAsset)
                                        : readBundledAsset(defaultFontAsset);
        auto font = native::decodeFont(bytes);
        if (!font) throw std::runtime_error("not a font");
        state.font = std::move(font);
        return true;
    } catch (const std::exception& error) {
        utilities::Logger::get("KavoCore:Text")
            .severe(std::string("Could not load defaultFont ") + defaultFontAsset, error);
        return false;
    }
}

void setAssetReader(AssetReader reader) { defaultFontState().reader = std::move(reader); }

void forgetDefaultFont() { defaultFontState().font.reset(); }

}  // namespace kavo::model::text_fonts
