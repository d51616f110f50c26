#include "kavo_core/text/font_asset.hpp"

#include <exception>

#include "kavo_core/text/text_style.hpp"
#include "kavo_native/text/font.hpp"

namespace kavo::model {

FontAsset::FontAsset() = default;
FontAsset::~FontAsset() = default;

native::FontFFI* FontAsset::font() const { return font_.get(); }

std::unique_ptr<native::StrongFontFFI> FontAsset::parseBytes(std::span<const uint8_t> bytes) {
    return native::decodeFont(bytes);
}

bool FontAsset::decode(std::span<const uint8_t> bytes) {
    bytes_.assign(bytes.begin(), bytes.end());
    auto font = parseBytes(bytes);
    const bool decoded = font != nullptr;
    setFont(std::move(font));
    return decoded;
}

void FontAsset::setFont(std::unique_ptr<native::StrongFontFFI> font) {
    if (font == nullptr && font_ == nullptr) return;
    font_ = std::move(font);
    // A callback may register another: that one waits for the next font.
    auto waiting = std::move(fontCallbacks_);
    fontCallbacks_.clear();
    // A throwing callback neither starves the others nor leaves the state
    // and the styles behind; the first error is passed on at the end.
    std::exception_ptr failure;
    for (auto& callback : waiting) {
        try {
            callback();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    updateState();
    // Dirt hooks may register or drop styles: walk a held snapshot.
    for (const auto& user : registeredReferencers()) {
        if (auto* style = dynamic_cast<TextStyle*>(user.get())) style->addDirt(ComponentDirt::path);
    }
    if (failure) std::rethrow_exception(failure);
}

bool FontAsset::setFontCallback(std::function<void()> callback, bool notifyAlreadySet) {
    if (font_ == nullptr) {
        fontCallbacks_.push_back(std::move(callback));
        return false;
    }
    if (notifyAlreadySet) callback();
    return true;
}

IncludeType FontAsset::includeType() const {
    return storedEnum<IncludeType>(includeTypeValue(), 3);
}

void FontAsset::updateState() {
    if (assetId() == 0) {
        setState(AssetState::added);
    } else {
        setState(canDraw() ? AssetState::ready : AssetState::analyzed);
    }
}

void FontAsset::onRemoved() {
    FontAssetBase::onRemoved();
    setFont(nullptr);
}

}  // namespace kavo::model
