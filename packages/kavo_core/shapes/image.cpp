#include "kavo_core/shapes/image.hpp"

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/image_asset.hpp"
#include "kavo_core/shapes/mesh.hpp"

namespace kavo::model {

ImageAsset* Image::asset() const {
    auto held = asset_.lock();
    return held != nullptr ? static_cast<ImageAsset*>(held.get()) : nullptr;
}

double Image::width() const {
    const ImageAsset* own = asset();
    return own != nullptr ? own->width() : 0;
}

double Image::height() const {
    const ImageAsset* own = asset();
    return own != nullptr ? own->height() : 0;
}

Mesh* Image::mesh() const {
    auto held = mesh_.lock();
    return held != nullptr ? static_cast<Mesh*>(held.get()) : nullptr;
}

native::AABB Image::meshHostRect() const {
    const double w = width();
    const double h = height();
    return {-w / 2, -h / 2, w - w / 2, h - h / 2};
}

void Image::attachAsset(const core::Id& id) {
    KavoFile* file = document();
    std::shared_ptr<ImageAsset> found = file != nullptr ? file->resolve<ImageAsset>(id) : nullptr;
    asset_ = found;
}

void Image::onAddedDirty() {
    ImageBase::onAddedDirty();
    attachAsset(assetId());
}

void Image::assetIdChanged(const core::Id& /*from*/, const core::Id& to) {
    attachAsset(to);
    markTransformDirty();
}

void Image::childAdded(Component& child) {
    ImageBase::childAdded(child);
    if (auto* added = dynamic_cast<Mesh*>(&child)) {
        mesh_ = added->weak_from_this();
        markTransformDirty();
    }
}

void Image::childRemoved(Component& child) {
    ImageBase::childRemoved(child);
    if (mesh() == &child) mesh_.reset();
    markTransformDirty();
}

void Image::detachLinks() {
    asset_.reset();
    mesh_.reset();
    ImageBase::detachLinks();
}

}  // namespace kavo::model
