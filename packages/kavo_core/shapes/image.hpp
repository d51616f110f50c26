#pragma once

#include <memory>

#include "kavo_core/generated/image_base.hpp"
#include "kavo_core/shapes/mesh_host.hpp"

namespace kavo::model {

class ImageAsset;
class Mesh;

// A drawable showing one image asset of the document, optionally deformed
// by a mesh child. UI thread only.
class Image : public ImageBase, public MeshHost {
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

    void onAddedDirty() override;
    void childAdded(Component& child) override;
    void childRemoved(Component& child) override;
    void detachLinks() override;
    std::string defaultName() const override { return "Image"; }

protected:
    void assetIdChanged(const core::Id& from, const core::Id& to) override;

private:
    void attachAsset(const core::Id& id);
    std::weak_ptr<core::Core> asset_;
    std::weak_ptr<core::Core> mesh_;
};

}  // namespace kavo::model
