#pragma once

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/drawable_asset_base.hpp"

namespace kavo::model {

// Everything with a pixel size: images, layered images, drawings.
class DrawableAsset : public DrawableAssetBase {
public:
    // A backend number and a size other than 0 (NaN counts as other).
    bool isAnalyzed() const override;
    bool canDraw() const override { return isAnalyzed(); }
    void updateState() override;
    void updateParsedAttributes(const AssetAttributes& attributes) override;
    void onAssetError() { setState(AssetState::error); }
};

}  // namespace kavo::model
