#pragma once

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "editor/kavo/selectable_item.hpp"
#include "editor/kavo/stage/oriented_box.hpp"
#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/render/render_contracts.hpp"

namespace kavo::core {
class Core;
}

namespace kavo::model {
class Artboard;
}

namespace kavo::editor {

class Advancer;
class Stage;
class StageMouseResponder;
class StageViewport;
class ViewportPathCache;

// Colours of the selection chrome.
inline constexpr native::Color kStageBlue = 0xFF33A7FF;
inline constexpr native::Color kStagePurple = 0xFF905AEE;

// The canvas item of one document object (or of something only the editor shows). An item
// is on at most one stage; its stage keeps it in a bounding-box tree under its `aabb`.
class StageItem : public SelectableItem, public model::ComponentUserData {
public:
    StageItem();
    ~StageItem() override;
    StageItem(const StageItem&) = delete;
    StageItem& operator=(const StageItem&) = delete;

    // ---- Life cycle ----
    // Binds the item to its object; false refuses it.
    virtual bool initialize(const std::shared_ptr<core::Core>& object);
    virtual void addedToStage(Stage& stage);
    virtual void removedFromStage(Stage& stage);
    // Whether the item joins the stage as soon as its object gets it.
    virtual bool isAutomatic(Stage& /*stage*/) { return true; }

    // The leaf of the item in its stage's tree; -1 while on none.
    int proxyId() const { return proxyId_; }
    // Null when the item is on no stage, or its stage is gone.
    Stage* stage() const;
    // The object, or null when it is gone.
    core::Core* object() const { return object_.lock().get(); }
    model::Component* component() const;

    // ---- Bounds ----
    const native::AABB& aabb() const { return aabb_; }
    // An equal box (all four bounds exactly equal) changes nothing.
    void setAabb(const native::AABB& box);
    const std::optional<OBB>& obb() const { return obb_; }
    void setObb(std::optional<OBB> box);
    virtual native::AABB worldSpaceBounds() const { return aabb_; }
    // What distances are measured against: joints and bones measure as points.
    virtual native::AABB measureBounds() const { return worldSpaceBounds(); }
    // True: every bounds change re-inserts the leaf, so a shrinking item never keeps a
    // larger stored box.
    virtual bool alwaysReinsert() const { return false; }
    utilities::ChangeNotifier& stageRemovalNotifier() { return stageRemovalNotifier_; }
    utilities::ChangeNotifier& obbNotifier() { return obbNotifier_; }
    // How far along `direction` from the box's centre the ray leaves the box.
    double rayParameterToBorder(const native::Vec2D& direction) const;
    // The nearest point on the box grown by `distance` with rounded corners.
    native::Vec2D closestPoint(const native::Vec2D& point, double distance) const;
    bool intersectsRect(const std::array<float, 8>& polygon) const;
    bool coveredByRect(const std::array<float, 8>& polygon) const;

    bool isConnectionTarget() const { return isConnectionTarget_; }
    void setIsConnectionTarget(bool value);

    // ---- Drawing ----
    // The main pass (world, order 1) and, while selected with the chrome shown, the bounds
    // rectangle (screen, order 10).
    virtual std::vector<StageDrawPass> drawPasses(StageViewport& viewport);
    // What draws the item; empty draws nothing.
    virtual StageDrawPass::Render render() { return {}; }
    // Selected on a stage that shows the selection.
    bool shouldDrawBounds() const;
    int drawOrder() const;
    int compareDrawOrderTo(const StageItem& other) const { return drawOrder() - other.drawOrder(); }
    void renderBounds(native::Renderer& renderer, const StageDrawPass& pass);
    void renderAABB(native::Renderer& renderer, const StageDrawPass& pass);
    // Strokes `box` mapped through `transform`, corners on whole pixels; the key item's
    // outline is twice as thick.
    void renderBoundingRectangle(native::Renderer& renderer, const native::Mat2D& transform,
                                 const native::AABB& box, native::RenderPaint* paint = nullptr,
                                 StageViewport* viewport = nullptr);
    // Resets `path` to the rectangle through the four mapped, rounded corners.
    static void makeBoundsRenderPath(const native::Mat2D& transform, const native::AABB& box,
                                     native::RenderPath& path);
    // Blue, or purple for objects in component artboards and nested artboards.
    static native::Color boundColor(const model::Component* component);
    std::size_t boundsPathCount() const { return boundsPaths_.size(); }

    // ---- Questions of the stage ----
    virtual bool isVisible(StageViewport* viewport = nullptr);
    virtual bool isGuide() const;
    bool isHiddenAsGuide(StageViewport* viewport) const;
    bool isGuideLocked() const;
    virtual bool isLocked() const;
    virtual bool showInHierarchy() const { return true; }
    virtual bool isSelectable() { return isVisible(); }
    virtual bool isHoverSelectable() { return isSelectable(); }
    bool isKeyItem() const;
    model::Artboard* artboard() const;

    // ---- Hover ----
    // Handles, gizmos and other editor chrome; a double click passes through them.
    virtual bool isEditorControl() const { return false; }
    virtual bool hoversOutsideArtboardClip() const { return false; }
    virtual bool takesHoverPrecedence() const { return false; }
    virtual bool redrawsOnPointerMove() const { return false; }
    // The precise hit test; the box by default.
    virtual bool hitHiFi(const native::Vec2D& world);
    // The item selected and hovered in this one's place.
    virtual StageItem* selectionTarget() { return this; }
    // Whether the item's artboard clips its content away at that point; an item
    // without an artboard counts as clipped.
    virtual bool clippedByArtboardAt(const native::Vec2D& world) const;
    // The item through which it belongs to a solo set.
    virtual StageItem* soloParent() const { return nullptr; }
    virtual void onSoloChanged(bool /*soloed*/) {}
    virtual void themeChanged() {}
    // Guide items themselves (ruler guides and guide components) are never dimmed.
    virtual bool isGuideItem() const { return false; }
    // The component that decides whether the item is a guide; none on the base item.
    virtual model::Component* guideComponent() const { return nullptr; }

    void onSelectedChanged(bool selected, bool notify) override;
    void onHoverChanged(bool hovered) override;

protected:
    // Shows as selected in the visibility rules: selected, hovered or highlighted.
    bool isShownSelected() const;

private:
    friend class Stage;
    struct BoundsPath {
        native::Factory* factory = nullptr;
        std::unique_ptr<native::RenderPath> path;
    };
    void disposeBoundsPaths();

    int proxyId_ = -1;
    Stage* stage_ = nullptr;
    // What the item is besides an item, taken while it is whole (a destructor cannot ask).
    Advancer* asAdvancer_ = nullptr;
    ViewportPathCache* asPathCache_ = nullptr;
    StageMouseResponder* asResponder_ = nullptr;
    std::weak_ptr<void> stageLife_;
    std::weak_ptr<core::Core> object_;
    native::AABB aabb_;
    std::optional<OBB> obb_;
    bool isConnectionTarget_ = false;
    utilities::ChangeNotifier stageRemovalNotifier_;
    utilities::ChangeNotifier obbNotifier_;
    std::unordered_map<StageViewport*, BoundsPath> boundsPaths_;
};

// Oriented box of `box` under `transform`, as an axis-aligned box; NaN propagates.
native::AABB obbToAABB(const native::AABB& box, const native::Mat2D& transform);
// Whether `a` and `b` mapped through `transform` overlap (touching counts).
bool rectsIntersect(const native::AABB& a, const native::AABB& b, const native::Mat2D& transform);
// Separating-axis test of two parallelograms given as four x, y corners each.
bool doRectsIntersect(const std::array<float, 8>& a, const std::array<float, 8>& b);
// Every point of `polygon` on the inner side of, or on, the rectangle's edges; a
// degenerate rectangle covers nothing.
bool isPolygonCoveredByRect(const std::array<float, 8>& rect, const std::array<float, 8>& polygon);

}  // namespace kavo::editor
