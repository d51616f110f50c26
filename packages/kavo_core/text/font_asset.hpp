// A font file of the document: its bytes decode into the font that the text
// styles referencing it shape with.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kavo_core/component/component.hpp"
#include "kavo_core/generated/font_asset_base.hpp"

namespace kavo::native {
class StrongFontFFI;
class FontFFI;
}  // namespace kavo::native

namespace kavo::model {

class FontAsset : public FontAssetBase {
public:
    FontAsset();
    ~FontAsset() override;

    // Null until decoded.
    native::FontFFI* font() const;
    // Keeps the bytes and decodes them; on success every referencing style
    // is told to reshape. False (and the old font kept) when they are no font.
    bool decode(std::span<const uint8_t> bytes);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    // A style that shapes with this font; answers whether the font is
    // already there (no immediate call is made).
    bool addReferencer(Component& style);
    void removeReferencer(const Component& style) { referencers_.remove(&style); }
    const ComponentLinks& referencers() const { return referencers_; }

    void onRemoved() override;

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<native::StrongFontFFI> font_;
    ComponentLinks referencers_;
};

}  // namespace kavo::model
