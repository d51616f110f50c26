// The font and metrics that value runs of a text point at.
#pragma once

#include <memory>
#include <string>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/generated/text_style_base.hpp"

namespace kavo::native {
class FontFFI;
}

namespace kavo::model {

class FontAsset;
class TextInterface;

class TextStyle : public TextStyleBase, public FileAssetReferencer {
public:
    TextStyle();
    ~TextStyle() override;

    // The parent that draws with this style, or null.
    TextInterface* text() const;
    // The font to shape with, null while there is none (yet).
    native::FontFFI* font() const;
    FontAsset* asset() const;
    const core::Id& assetId() const { return fontAssetId(); }

    core::Id referencedAssetId() const override { return fontAssetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return fontAssetIdPropertyKey; }
    core::Core& referencerObject() override { return *this; }
    bool outlivesAsset() const override { return true; }

    void ref(Component& run) { runs_.add(run); }
    void deref(const Component& run) { runs_.remove(&run); }
    const ComponentLinks& runs() const { return runs_; }

    // The font's own line height at the font size; 0 without a font.
    double autoLineHeight() const;
    // Set by the style container of the text; -1 until registered.
    int styleId() const { return styleId_; }
    void setStyleId(int id) { styleId_ = id; }

    std::string defaultName() const override;
    std::string toString() const override;

    void onDirty(int64_t dirt) override;
    void onAddedDirty() override;
    void onRemoved() override;
    void buildDependencies() override;

protected:
    void writeAssetId(const core::Id& id) override { setFontAssetId(id); }
    void heldAssetChanged() override;
    void fontAssetIdChanged(const core::Id& from, const core::Id& to) override;
    void fontSizeChanged(double from, double to) override;
    void lineHeightChanged(double from, double to) override;
    void letterSpacingChanged(double from, double to) override;

private:
    // Reshapes every text that draws with this style.
    void markTextsShapeDirty();
    void spacingChanged();

    ComponentLinks runs_;
    int styleId_ = -1;
};

}  // namespace kavo::model
