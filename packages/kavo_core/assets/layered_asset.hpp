// A layered image document whose visible layers are images of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/assets/drawable_asset.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/generated/layer_image_asset_base.hpp"
#include "kavo_core/generated/layered_asset_base.hpp"

namespace kavo::model {

class LayerImageAsset;

class LayeredAsset : public LayeredAssetBase {
public:
    std::string fileExtension() const override { return "psd"; }
    // Throws std::logic_error without a context.
    std::vector<std::shared_ptr<LayerImageAsset>> childLayers() const;
    // Users of the document or of any of its layers.
    std::vector<std::shared_ptr<core::Core>> references() const override;
    void updateParsedAttributes(const AssetAttributes& attributes) override;
    void onRemoved() override;
};

class LayerImageAsset : public LayerImageAssetBase {
public:
    bool isAnalyzed() const override;
    bool canDraw() const override { return isAnalyzed() && image() != nullptr; }
    // Throws FormatException without a "label", after layer was set.
    void updateParsedAttributes(const AssetAttributes& attributes) override;
    std::shared_ptr<FileAsset> exportProxy() const override;
    std::string toString() const override;
};

}  // namespace kavo::model
