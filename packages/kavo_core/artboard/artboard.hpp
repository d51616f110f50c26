#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kavo_core/generated/artboard_base.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
class Renderer;
}

namespace kavo::model {

class ArtboardDataBind;
class DataContext;
class Event;
class Drawable;
struct ArtboardDataState;
class Guide;
class GuideComponentInstance;
class KavoAnimationController;
class LayerMask;
class RulerGuide;
struct ArtboardDrawState;

// A component that advances with time (nested artboards, layouts, text
// inputs and the like register through this).
class AdvancingComponent {
public:
    virtual ~AdvancingComponent() = default;
    virtual bool advanceComponent(int flags, double elapsedSeconds) = 0;
};

// Advance flags.
namespace AdvanceFlags {
inline constexpr int advanceNested = 0x1;
inline constexpr int animate = 0x2;
inline constexpr int isRoot = 0x4;
inline constexpr int newFrame = 0x8;
}  // namespace AdvanceFlags

// The root of a component tree: registers the components below it, sorts
// them by dependency and brings them up to date in ordered passes. The
// component set and the dependency order do not own their members.
class Artboard : public ArtboardBase {
public:
    static constexpr int maxUpdatePasses = 100;
    // drawOrderVersion wraps to 0 here; readers only compare for inequality.
    static constexpr int maxDrawOrderVersion = 1 << 30;

    Artboard();
    ~Artboard() override;

    // ---- Registry ----
    void addComponent(Component& component);
    void removeComponent(Component& component);
    const ComponentLinks& components() const { return components_; }
    void forEachComponent(const std::function<void(Component&)>& callback) const;
    // Members kept by kind as they join: nested artboards and artboard lists,
    // nested state-machine inputs, joysticks, the bitmap cache. Each list's
    // notifier fires when it changes.
    const ComponentLinks& artboardHosts() const { return artboardHosts_; }
    void addArtboardHost(Component& host);
    void removeArtboardHost(Component& host);
    const ComponentLinks& nestedInputs() const { return nestedInputs_; }
    const ComponentLinks& joysticks() const { return joysticks_; }
    // Events of every kind, each listed once.
    const ComponentLinks& events() const { return events_; }
    void internalAddEvent(Event& event);
    void internalRemoveEvent(Event& event);
    std::shared_ptr<Component> bitmapCache() const { return bitmapCache_.lock(); }
    utilities::ChangeNotifier& artboardHostsNotifier() { return artboardHostsNotifier_.get(); }
    utilities::ChangeNotifier& nestedInputsNotifier() { return nestedInputsNotifier_.get(); }
    utilities::ChangeNotifier& bitmapCacheNotifier() { return bitmapCacheNotifier_.get(); }
    // Components flagged isolated, as they are flagged.
    const ComponentLinks& isolatedComponents() const;

    // Guides, guide component instances and ruler guides lying on the
    // artboard, in arrival order; they join and leave as their artboard
    // changes. Adding one already listed answers false and tells nobody;
    // a removal always notifies.
    const ComponentLinks& guides() const { return guides_; }
    const ComponentLinks& guideComponentInstances() const { return guideComponentInstances_; }
    const ComponentLinks& rulerGuides() const { return rulerGuides_; }
    // Fires when a guide or a guide component instance comes or goes.
    utilities::ChangeNotifier& guidesNotifier() { return guidesNotifier_.get(); }
    utilities::ChangeNotifier& rulerGuidesNotifier() { return rulerGuidesNotifier_.get(); }
    bool internalAddGuide(Guide& guide);
    bool internalRemoveGuide(Guide& guide);
    bool internalAddGuideComponentInstance(GuideComponentInstance& instance);
    bool internalRemoveGuideComponentInstance(GuideComponentInstance& instance);
    bool internalAddRulerGuide(RulerGuide& guide);
    bool internalRemoveRulerGuide(RulerGuide& guide);

    // Set by the document's nested-artboard check when this artboard nests
    // itself or lies on a nesting cycle; the notifier fires on a change.
    bool hasNestedArtboardCycle() const { return hasNestedArtboardCycle_; }
    void setHasNestedArtboardCycle(bool value);
    utilities::ChangeNotifier& nestedArtboardCycleNotifier() {
        return nestedArtboardCycleNotifier_.get();
    }

    // ---- Dependency order ----
    void sortDependencies();
    // Clipping shapes re-collect their shapes at the next sort (a shape
    // joined or left); asked once until then.
    void rebuildClippingShapeDependencies();
    // Null entries are components removed since the last sort.
    const std::vector<Component*>& dependencyOrder() const { return dependencyOrder_; }
    void buildDependencies() override {}

    // ---- Update ----
    void onComponentDirty(Component& component);
    bool updateComponents();
    bool updatePass(bool animate);
    bool advance(double elapsedSeconds, int flags = AdvanceFlags::animate);
    bool advanceInternal(int flags, double elapsedSeconds);
    void update(int64_t dirt) override;
    int dirtDepth() const { return dirtDepth_; }
    // ---- Layout (the artboard is the only layout root) ----
    // Queues a provider for the next layout pass.
    void markLayoutDirty(Component& provider);
    // Syncs the queued providers' styles, calculates the tree and reads the
    // boxes back; does nothing when nothing is queued.
    void updateLayouts(bool animate = true);
    void markNaturalDrawOrderDirty() { markDrawDirt(ComponentDirt::naturalDrawOrder); }
    void markDrawOrderDirty() { markDrawDirt(ComponentDirt::drawOrder); }

    // ---- Draw order (drawing/artboard_draw_order.cpp) ----
    // Builds the natural order and the rule targets' states, then sorts.
    void computeDrawOrder();
    // Links the render chain from the natural order and the rules, then
    // finds the layer-mask ranges on it.
    void sortDrawOrder();
    // Every drawable in natural order, the artboard included.
    const std::vector<Drawable*>& drawables() const;
    // The first drawable painted; painting follows prev().
    Drawable* firstDrawable() const;
    int drawOrderVersion() const;
    void setDrawOrderChangedListener(std::function<void()> listener);

    // ---- Rendering (drawing/artboard_rendering.cpp) ----
    // Flag 0x1 paints the drawables, 0x2 the background.
    void render(native::Renderer& renderer, int flags = 3,
                const native::Mat2D* viewTransform = nullptr);
    void renderDrawables(native::Renderer& renderer, Drawable* first, const Drawable* skip,
                         const native::Mat2D* viewTransform);
    bool maskErasesEverything(const LayerMask& mask) const;
    // The box handed to the renderer for the mask's layer.
    native::AABB maskBounds(const LayerMask& mask) const;

    // ---- Isolation (drawing/artboard_isolation.cpp) ----
    void registerIsolated(Component& component);
    void unregisterIsolated(Component& component);
    bool hasIsolatedComponents() const;
    bool isInIsolationScope(const Component& component) const;
    void setIsolationChangedListener(std::function<void()> listener);
    // Editing visibility depends on the isolation scope: paths re-evaluate it.
    void invalidatePathVisibility() {}

    // ---- Data binding (artboard/artboard_data_binding.cpp) ----
    // The artboard keeps every registered bind until it is removed.
    void addDataBind(const std::shared_ptr<ArtboardDataBind>& bind);
    void removeDataBind(const ArtboardDataBind& bind);
    const std::vector<std::shared_ptr<ArtboardDataBind>>& dataBinds() const;
    void computeBindings();
    // Binds that write towards their source go first.
    void sortDataBinds();
    void updateDataBinds();
    static void updateDataBind(ArtboardDataBind& bind);
    bool dataBindsActive() const;
    void dirtAllDataBinds();
    void resetDataBindPlayback();
    ArtboardDataBind* keyFrameSourceDataBind(const core::Core& keyFrame) const;
    const std::shared_ptr<ArtboardDataBind>& addKeyFrameSourceDataBind(
        const core::Core& keyFrame, const std::shared_ptr<ArtboardDataBind>& bind);
    std::shared_ptr<ArtboardDataBind> removeKeyFrameSourceDataBind(const core::Core& keyFrame);
    const std::shared_ptr<DataContext>& dataContext() const;
    void internalDataContext(const std::shared_ptr<DataContext>& context);
    void bindViewModelInstance(const std::shared_ptr<core::Core>& instance,
                               const std::shared_ptr<DataContext>& parent);
    void relinkDataContext();
    void clearDataContext();
    void unbind();
    // The controllers playing on the artboard, in the order they started.
    void addController(const std::shared_ptr<KavoAnimationController>& controller);
    void removeController(const KavoAnimationController& controller);
    bool hasStateMachineController() const;

    // Set when something the runtime mirror shows changed.
    void markChanged() { changed_ = true; }
    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }

    // ---- Lifecycle ----
    void onAddedDirty() override;
    bool validate() override { return parent() == nullptr; }
    bool contributesTransform() const override { return false; }
    void updateWorldTransform(bool notify = true) override;
    std::string defaultName() const override { return "Artboard"; }
    // A pasted artboard finds a free place on the stage instead of a sibling slot.
    void pasteAt(Component& /*target*/, bool /*below*/ = false) override { moveToEmptySpace(); }
    void detachLinks() override;

    // ---- Geometry (artboard_geometry.cpp) ----
    // The stored stage position: moving an artboard never keys it.
    double x() const override { return xCore(); }
    double y() const override { return yCore(); }
    void setX(double value) { xCore(value); }
    void setY(double value) { yCore(value); }
    native::Vec2D topLeft() const { return {x(), y()}; }
    double actualWidth() const { return width(); }
    double actualHeight() const { return height(); }
    native::Vec2D origin() const;
    native::Vec2D originOffset() const { return origin(); }
    native::Vec2D originWorld() const;
    native::Mat2D selfTransform() const;
    bool hasSelfTransform() const;
    native::Mat2D stageTransform() const;
    native::Mat2D stageFrameTransform() const;
    native::AABB localBounds() const;
    native::AABB localContentBounds() const;
    native::AABB worldBounds() const;
    native::Mat2D transformMat(const native::Mat2D& m) const;
    native::AABB transformBounds(const native::AABB& box) const;
    native::Vec2D translate(const native::Vec2D& p) const;
    native::Vec2D translateToWorld(const native::Vec2D& p) const;
    bool worldContains(const native::Vec2D& p) const;
    // Steps right of (or below) each overlapping artboard until the stage box
    // is free; moves the position only.
    void moveToEmptySpace(bool newLine = false, const Artboard* relativeTo = nullptr);
    static native::Mat2D frameUntransformedBox(const native::AABB& box, const native::AABB& frame,
                                               native::Vec2D origin, double rotation,
                                               double scaleX, double scaleY);
    static native::Mat2D undoSelfTransformAt(native::Vec2D origin, double rotation,
                                             double scaleX, double scaleY);

protected:
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;
    void originXChanged(double from, double to) override;
    void originYChanged(double from, double to) override;

private:
    void markDrawDirt(int64_t bit);
    void isolationChanged();
    void isolateAutomatically(Component& component);
    bool isLiveUserEdit() const;
    void computeMaskRanges();

    ComponentLinks components_;
    ComponentLinks artboardHosts_;
    ComponentLinks nestedInputs_;
    ComponentLinks joysticks_;
    ComponentLinks events_;
    std::weak_ptr<Component> bitmapCache_;
    LazyNotifier artboardHostsNotifier_;
    ComponentLinks layoutQueue_;
    LazyNotifier nestedInputsNotifier_;
    LazyNotifier bitmapCacheNotifier_;
    LazyNotifier nestedArtboardCycleNotifier_;
    ComponentLinks guides_;
    ComponentLinks guideComponentInstances_;
    ComponentLinks rulerGuides_;
    LazyNotifier guidesNotifier_;
    LazyNotifier rulerGuidesNotifier_;
    bool hasNestedArtboardCycle_ = false;
    bool clippingDependenciesPending_ = false;
    std::vector<Component*> dependencyOrder_;
    int dirtDepth_ = 0;
    bool changed_ = false;
    std::vector<std::weak_ptr<Component>> advancing_;
    std::unique_ptr<ArtboardDrawState> draw_;
    std::unique_ptr<ArtboardDataState> data_;
};

}  // namespace kavo::model
