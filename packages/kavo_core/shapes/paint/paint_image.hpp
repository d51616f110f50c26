#pragma once

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/paint_image_base.hpp"

namespace kavo::model {

class ImageAsset;

// An image paint: fills or strokes with one image asset of the document.
// Like an image shape it goes when its asset is removed, and a data-bound
// asset id never reaches the stored one.
class PaintImage : public PaintImageBase, public FileAssetReferencer {
public:
    // The attached asset, or null.
    ImageAsset* asset() const;

    void onAddedDirty() override;
    void detachLinks() override;

    core::Id referencedAssetId() const override { return imageAssetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return imageAssetIdPropertyKey; }
    core::Core& referencerObject() override { return *this; }

protected:
    void imageAssetIdChanged(const core::Id& from, const core::Id& to) override;
    void writeAssetId(const core::Id& id) override { setImageAssetId(id); }

private:
    void attachAsset(const core::Id& id);
};

}  // namespace kavo::model
