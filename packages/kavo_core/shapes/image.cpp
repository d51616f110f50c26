#include "kavo_core/shapes/image.hpp"

#include <cmath>

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/assets/image_asset.hpp"
#include "kavo_core/shapes/mesh.hpp"

namespace kavo::model {

ImageAsset* Image::asset() const { return dynamic_cast<ImageAsset*>(heldAsset()); }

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

ImageFit Image::boxFit() const {
    const int64_t value = fit();
    return value >= 0 && value <= 7 ? static_cast<ImageFit>(value) : ImageFit::resize;
}

void Image::controlSize(double width, double height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
    markTransformDirty();
}

void Image::resetLayoutSizeOverride() {
    if (!std::isnan(layoutWidth_)) markTransformDirty();
    layoutWidth_ = std::numeric_limits<double>::quiet_NaN();
    layoutHeight_ = std::numeric_limits<double>::quiet_NaN();
}

native::AABB Image::layoutFitBounds() const {
    const double w = width();
    const double h = height();
    if (w == 0 || h == 0) return {0, 0, 0, 0};
    if (mesh() != nullptr) return {-w / 2, -h / 2, w / 2, h / 2};
    const double minX = -w * originX();
    const double minY = -h * originY();
    return {minX, minY, minX + w, minY + h};
}

namespace {

// NaN wins; of equal values the negative zero is the smaller.
double fitMin(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    if (a == b) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

double fitMax(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    if (a == b) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

bool hasUsableExtent(const native::AABB& box) {
    return box.isValid() && box.width() != 0 && box.height() != 0;
}

}  // namespace

std::pair<double, double> Image::layoutScale(double boxWidth, double boxHeight) const {
    if (boxWidth == 0 || boxHeight == 0) return {1, 1};
    const double rx = layoutWidth_ / boxWidth;
    const double ry = layoutHeight_ / boxHeight;
    switch (boxFit()) {
        case ImageFit::resize:
        case ImageFit::fill: return {rx, ry};
        case ImageFit::contain: {
            const double m = fitMin(rx, ry);
            return {m, m};
        }
        case ImageFit::cover: {
            const double m = fitMax(rx, ry);
            return {m, m};
        }
        case ImageFit::fitWidth: return {rx, rx};
        case ImageFit::fitHeight: return {ry, ry};
        case ImageFit::none: return {1, 1};
        case ImageFit::scaleDown: {
            const double m = fitMin(rx, ry);
            return m < 1 ? std::pair{m, m} : std::pair{1.0, 1.0};
        }
    }
    return {1, 1};
}

std::pair<double, double> Image::layoutFitScale() const {
    if (std::isnan(layoutWidth_) || std::isnan(layoutHeight_) || width() == 0 || height() == 0) return {1, 1};
    const native::AABB bounds = layoutFitBounds();
    if (!hasUsableExtent(bounds)) return {1, 1};
    return layoutScale(bounds.width(), bounds.height());
}

void Image::updateLayoutOffsets() {
    fitOffsetX_ = 0;
    fitOffsetY_ = 0;
    // Without a layout participant a plain resize only stretches.
    if (std::isnan(layoutWidth_) || std::isnan(layoutHeight_) || width() == 0 || height() == 0 ||
        boxFit() == ImageFit::resize) {
        return;
    }
    const native::AABB bounds = layoutFitBounds();
    if (!bounds.isValid()) return;
    const auto [sx, sy] = layoutScale(bounds.width(), bounds.height());
    fitOffsetX_ = -bounds.minX() * sx + (layoutWidth_ - bounds.width() * sx) * ((alignmentX() + 1) * 0.5);
    fitOffsetY_ = -bounds.minY() * sy + (layoutHeight_ - bounds.height() * sy) * ((alignmentY() + 1) * 0.5);
}

void Image::updateTransform() {
    updateLayoutOffsets();
    ImageBase::updateTransform();
    const auto [sx, sy] = layoutFitScale();
    transform_[0] = static_cast<float>(transform_[0] * sx);
    transform_[1] = static_cast<float>(transform_[1] * sx);
    transform_[2] = static_cast<float>(transform_[2] * sy);
    transform_[3] = static_cast<float>(transform_[3] * sy);
    transform_[4] = static_cast<float>(transform_[4] + fitOffsetX_);
    transform_[5] = static_cast<float>(transform_[5] + fitOffsetY_);
}

void Image::attachAsset(const core::Id& id) {
    KavoFile* file = document();
    std::shared_ptr<ImageAsset> found = file != nullptr ? file->resolve<ImageAsset>(id) : nullptr;
    // A bound id must not be written back into the stored one.
    setAsset(found.get(), !assetIdBound().has_value() && found != nullptr);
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
    releaseAsset();
    mesh_.reset();
    ImageBase::detachLinks();
}

}  // namespace kavo::model
