#include "kavo_core/shapes/paint/paint_image.hpp"

#include "kavo_core/assets/image_asset.hpp"

namespace kavo::model {

ImageAsset* PaintImage::asset() const { return dynamic_cast<ImageAsset*>(heldAsset()); }

void PaintImage::attachAsset(const core::Id& id) {
    auto* found = dynamic_cast<ImageAsset*>(fileAssetNamed(id));
    // A bound id must not be written back into the stored one.
    setAsset(found, !imageAssetIdBound().has_value() && found != nullptr);
}

void PaintImage::onAddedDirty() {
    PaintImageBase::onAddedDirty();
    attachAsset(imageAssetId());
}

void PaintImage::imageAssetIdChanged(const core::Id& /*from*/, const core::Id& to) { attachAsset(to); }

void PaintImage::detachLinks() {
    releaseAsset();
    PaintImageBase::detachLinks();
}

}  // namespace kavo::model
