#include "editor/kavo/stage/stage_viewport.hpp"

#include <cmath>

namespace kavo::editor {

void StageViewport::setZoom(double value) {
    if (!std::isfinite(value)) return;
    zoom_ = value;
    compose();
}

void StageViewport::setRequestedZoom(double value) {
    if (std::isfinite(value)) requestedZoom_ = value;
}

void StageViewport::setZoomTarget(double value) {
    if (std::isfinite(value)) zoomTarget_ = value;
}

void StageViewport::setRotation(double value) {
    if (!std::isfinite(value)) return;
    rotation_ = value;
    compose();
}

void StageViewport::setXPos(double value) {
    if (std::isfinite(value)) viewTransform_[4] = static_cast<float>(value);
}

void StageViewport::setYPos(double value) {
    if (std::isfinite(value)) viewTransform_[5] = static_cast<float>(value);
}

void StageViewport::setXPosTarget(double value) {
    if (std::isfinite(value)) targetTransform_[4] = static_cast<float>(value);
}

void StageViewport::setYPosTarget(double value) {
    if (std::isfinite(value)) targetTransform_[5] = static_cast<float>(value);
}

void StageViewport::setRotationTarget(double value) {
    if (std::isfinite(value)) rotationTarget_ = value;
}

void StageViewport::setViewTransform(const native::Mat2D& transform) {
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(transform[i])) return;
    }
    viewTransform_ = transform;
    zoom_ = std::hypot(transform[0], transform[1]);
    rotation_ = std::atan2(transform[1], transform[0]);
}

void StageViewport::compose() {
    double x = xPos();
    double y = yPos();
    double c = std::cos(rotation_) * zoom_;
    double s = std::sin(rotation_) * zoom_;
    viewTransform_ = native::Mat2D(c, s, -s, c, x, y);
}

void StageViewport::updateInverse() {
    native::Mat2D inverse;
    if (native::Mat2D::invert(inverse, viewTransform_)) inverseViewTransform_ = inverse;
}

void StageViewport::setSize(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    width_ = width;
    height_ = height;
}

bool StageViewport::hasOption(ViewportOption option) const {
    int bit = static_cast<int>(option);
    return bit >= 0 && bit < 64 && (options_ & (std::uint64_t{1} << bit)) != 0;
}

void StageViewport::setOption(ViewportOption option, bool on) {
    std::uint64_t bit = std::uint64_t{1} << static_cast<int>(option);
    options_ = on ? (options_ | bit) : (options_ & ~bit);
}

}  // namespace kavo::editor
