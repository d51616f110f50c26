#include "kavo_core/text/font_asset.hpp"

#include "kavo_native/text/font.hpp"

namespace kavo::model {

FontAsset::FontAsset() = default;
FontAsset::~FontAsset() = default;

native::FontFFI* FontAsset::font() const { return font_.get(); }

bool FontAsset::decode(std::span<const uint8_t> bytes) {
    auto font = native::decodeFont(bytes);
    if (!font) return false;
    bytes_.assign(bytes.begin(), bytes.end());
    font_ = std::move(font);
    for (const auto& style : referencers_.members()) style->addDirt(ComponentDirt::path);
    return true;
}

bool FontAsset::addReferencer(Component& style) {
    referencers_.add(style);
    return font_ != nullptr;
}

void FontAsset::onRemoved() {
    FontAssetBase::onRemoved();
    referencers_.clear();
}

}  // namespace kavo::model
