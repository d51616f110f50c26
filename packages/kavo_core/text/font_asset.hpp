// A font file of the document: its bytes decode into the font that the text
// styles referencing it shape with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/font_asset_base.hpp"

namespace kavo::native {
class StrongFontFFI;
class FontFFI;
}  // namespace kavo::native

namespace kavo::model {

// Which glyphs an exported copy of the font keeps (includeTypeValue).
enum class IncludeType : uint8_t { all = 0, used = 1, custom = 2 };

// UI thread only. Owns its decoded font and releases it when removed.
class FontAsset : public FontAssetBase {
public:
    FontAsset();
    ~FontAsset() override;

    // Null until decoded.
    native::FontFFI* font() const;
    // Publishes a font: waiting callbacks run once, the state follows, and
    // every live text style using the asset is marked for reshaping.
    void setFont(std::unique_ptr<native::StrongFontFFI> font);
    // Null when the bytes are no font.
    static std::unique_ptr<native::StrongFontFFI> parseBytes(std::span<const uint8_t> bytes);
    // The font made of the bytes, or none; false when they are no font.
    bool decode(std::span<const uint8_t> bytes) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // Without a font, the callback waits for the next one (false); with one,
    // it runs now unless notifyAlreadySet is false (true).
    bool setFontCallback(std::function<void()> callback, bool notifyAlreadySet = true);

    IncludeType includeType() const;
    void setIncludeType(IncludeType type) { setIncludeTypeValue(static_cast<int64_t>(type)); }

    bool canDraw() const override { return font() != nullptr; }
    bool isAnalyzed() const override { return assetId() != 0; }
    void updateState() override;
    std::string fileExtension() const override { return "ttf"; }
    void onRemoved() override;

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<native::StrongFontFFI> font_;
    std::vector<std::function<void()>> fontCallbacks_;
};

}  // namespace kavo::model
