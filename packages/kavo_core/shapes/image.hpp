#pragma once

#include <limits>
#include <memory>
#include <utility>

#include "kavo_core/assets/file_asset.hpp"
#include "kavo_core/generated/image_base.hpp"
#include "kavo_core/shapes/mesh_host.hpp"

namespace kavo::model {

class ImageAsset;
class Mesh;

// How an image fits the box a layout gives it; any other number reads as resize.
enum class ImageFit { resize = 0, contain = 1, cover = 2, fitWidth = 3, fitHeight = 4, none = 5, scaleDown = 6, fill = 7 };

// A drawable showing one image asset of the document, optionally deformed
// by a mesh child. UI thread only.
class Image : public ImageBase, public MeshHost, public FileAssetReferencer {
public:
    // The attached asset, or null.
    ImageAsset* asset() const;
    // The asset's size, 0 without an asset.
    double width() const;
    double height() const;
    // The active mesh deformer: the last mesh child added, while it is a child.
    Mesh* mesh() const;

    bool meshHostReady() const override { return asset() != nullptr; }
    double meshHostWidth() const override { return width(); }
    double meshHostHeight() const override { return height(); }
    // The image's size centred on the local origin.
    native::AABB meshHostRect() const override;

    // ---- Fitting into a layout box ----
    ImageFit boxFit() const;
    // The size a layout imposes; NaN for none.
    void controlSize(double width, double height);
    void resetLayoutSizeOverride();
    // The image's box before the fit scale; centred while a mesh deforms it.
    native::AABB layoutFitBounds() const;
    // The scale that fits a box of this size into the layout size.
    std::pair<double, double> layoutScale(double boxWidth, double boxHeight) const;
    // (1, 1) unless a layout size and a usable image box are both there.
    std::pair<double, double> layoutFitScale() const;
    double fitOffsetX() const { return fitOffsetX_; }
    double fitOffsetY() const { return fitOffsetY_; }
    void updateTransform() override;

    void onAddedDirty() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void detachLinks() override;
    std::string defaultName() const override { return "Image"; }

    core::Id referencedAssetId() const override { return assetId(); }
    core::PropertyKey assetIdPropertyKey() const override { return ImageBase::assetIdPropertyKey; }
    core::Core& referencerObject() override { return *this; }

protected:
    void assetIdChanged(const core::Id& from, const core::Id& to) override;
    void writeAssetId(const core::Id& id) override { setAssetId(id); }

private:
    void attachAsset(const core::Id& id);
    void updateLayoutOffsets();
    void fitChanged(int64_t, int64_t) override { markTransformDirty(); }
    void originXChanged(double, double) override { markTransformDirty(); }
    void originYChanged(double, double) override { markTransformDirty(); }
    void alignmentXChanged(double, double) override { markTransformDirty(); }
    void alignmentYChanged(double, double) override { markTransformDirty(); }

    double layoutWidth_ = std::numeric_limits<double>::quiet_NaN();
    double layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
    double fitOffsetX_ = 0;
    double fitOffsetY_ = 0;
    std::weak_ptr<core::Core> mesh_;
};

}  // namespace kavo::model
