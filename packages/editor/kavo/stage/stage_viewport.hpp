#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::editor {

// The display options of a viewport; the index is the bit in StageViewport::options().
enum class ViewportOption : int {
    snapping,
    snapToPixel,
    userCursors,
    gizmo,
    bones,
    targets,
    motionPaths,
    joysticks,
    events,
    layouts,
    showCollapsed,
    modifierRanges,
    modifierRangeValues,
    showFinalPlayback,
    rulers,
    lockGuides,
    focusBrackets,
    stageControls,
    shapesAndImages,
};

// One view onto a stage: what the stage core reads of it. The view transform maps world
// space to the view's logical pixels. Setters ignore values that are not finite.
class StageViewport {
public:
    StageViewport() = default;
    StageViewport(const StageViewport&) = delete;
    StageViewport& operator=(const StageViewport&) = delete;

    double zoom() const { return zoom_; }
    void setZoom(double value);
    // The zoom the stage eases towards.
    double requestedZoom() const { return requestedZoom_; }
    void setRequestedZoom(double value);
    double zoomTarget() const { return zoomTarget_; }
    void setZoomTarget(double value);
    double rotation() const { return rotation_; }
    void setRotation(double value);

    double xPos() const { return viewTransform_[4]; }
    double yPos() const { return viewTransform_[5]; }
    void setXPos(double value);
    void setYPos(double value);
    const native::Mat2D& viewTransform() const { return viewTransform_; }
    // Sets the whole view at once (zoom, rotation and position are read back from it).
    void setViewTransform(const native::Mat2D& transform);
    const native::Mat2D& inverseViewTransform() const { return inverseViewTransform_; }
    // Recomputes the inverse; a singular view leaves the previous inverse.
    void updateInverse();

    // The position the stage eases towards (the target matrix's translation).
    double xPosTarget() const { return targetTransform_[4]; }
    double yPosTarget() const { return targetTransform_[5]; }
    void setXPosTarget(double value);
    void setYPosTarget(double value);
    native::Vec2D translationTarget() const { return {targetTransform_[4], targetTransform_[5]}; }
    const native::Mat2D& targetTransform() const { return targetTransform_; }
    double rotationTarget() const { return rotationTarget_; }
    void setRotationTarget(double value);
    // A view point that keeps showing the same world point while a rotation eases.
    const std::optional<native::Vec2D>& panHoldAnchor() const { return panHoldAnchor_; }
    void setPanHoldAnchor(std::optional<native::Vec2D> anchor) { panHoldAnchor_ = anchor; }

    double width() const { return width_; }
    double height() const { return height_; }
    void setSize(double width, double height);

    std::uint64_t options() const { return options_; }
    void setOptions(std::uint64_t options) { options_ = options; }
    bool hasOption(ViewportOption option) const;
    void setOption(ViewportOption option, bool on);

    // The space the viewport shows; empty for the default space.
    const std::string& spaceId() const { return spaceId_; }
    void setSpaceId(std::string id) { spaceId_ = std::move(id); }
    bool showsSpaceId(const std::string& id) const { return id == spaceId_; }

    // The view-local point under a world point and back.
    native::Vec2D worldToView(const native::Vec2D& world) const { return viewTransform_ * world; }
    native::Vec2D viewToWorld(const native::Vec2D& view) const {
        return inverseViewTransform_ * view;
    }

private:
    void compose();

    double zoom_ = 1;
    double requestedZoom_ = 1;
    double zoomTarget_ = 1;
    double rotation_ = 0;
    native::Mat2D viewTransform_;
    native::Mat2D inverseViewTransform_;
    native::Mat2D targetTransform_;
    double rotationTarget_ = 0;
    std::optional<native::Vec2D> panHoldAnchor_;
    double width_ = 0;
    double height_ = 0;
    std::uint64_t options_ = 0;
    std::string spaceId_;
};

}  // namespace kavo::editor
