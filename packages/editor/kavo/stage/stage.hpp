#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/journal/restore_callback.hpp"
#include "editor/kavo/selection_context.hpp"
#include "editor/kavo/stage/aabb_tree.hpp"
#include "editor/kavo/stage/advancer.hpp"
#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "editor/kavo/stage/walk_guarded_set.hpp"
#include "editor/kavo/stage/zoomer.hpp"
#include "kavo_native/render/render_contracts.hpp"
#include "utilities/async/debouncer.hpp"
#include "utilities/observable/value_notifier.hpp"

class QPainter;

namespace kavo::core {
class Core;
}

namespace kavo::native {
class RenderTexture;
class TreskCanvas;
class TreskRendererFFI;
}

namespace kavo::shortcuts {
class ShortcutAction;
}

namespace kavo::editor {

class DragDuplicator;
class OpenFileContext;
class PixelGrid;
class StageItem;
class StageMouseResponder;
class StageTool;
class StageViewport;

// What a stage reaches of its surroundings that has no home of its own yet.
struct StageEnvironment {
    // Asks the open file for another frame.
    std::function<void()> requestAdvance{};
    // Whether a feature flag of that name is on; all are off without it.
    std::function<bool(std::string_view)> featureFlag{};
    // A theme colour by name; absent falls back to the stage's own colours.
    std::function<std::optional<native::Color>(std::string_view)> themeColor{};
    // The file plays its state machine or animation.
    std::function<bool()> isPlaying{};
    // The guide opacity of the document; 1 when absent.
    std::function<double()> guideOpacity{};
    // The clock of the stage's debounced work; the system clock when absent.
    utilities::Debouncer::Clock clock{};
    // The hide-chrome-while-drawing setting; on when absent.
    utilities::ValueNotifier<bool>* hideChromeWhileDrawing = nullptr;
    // Whether a hold action ("multi-select", "pan", "mouse-wheel-zoom", ...) is held.
    std::function<bool(std::string_view)> isHeld{};
    // Runs the file's pending journal capture now.
    std::function<void()> accelerateCaptureJournalEntry{};
    // Captures one journal entry of the document.
    std::function<void()> captureJournalEntry{};
    // The open file's select-only filter; everything passes without it.
    std::function<bool(StageItem&)> passesSelectOnly{};
    // Reports the pointer to collaborators.
    std::function<void(native::Vec2D)> cursorMoved{};
    // The duplicate-on-drag of a translation of these items.
    std::function<std::unique_ptr<DragDuplicator>(const std::vector<StageItem*>&)>
        makeDragDuplicator{};
    // Shows a custom cursor icon by name at a rotation; dropping the answer removes it.
    // Without it the stage shows no custom cursors.
    std::function<std::shared_ptr<void>(std::string_view icon, double rotation)> showCursor{};
};

// The canvas of one open file: one item per shown object in a bounding-box tree, the current
// tool, the hover item, the solo set, the views that paint it, and its drawing. Abstract: the
// design and state-machine stages are its kinds. UI thread only.
class Stage : public utilities::Debouncer {
public:
    using Selection = SelectionContext<SelectableItem>;
    // The solo set in the order it was given.
    using SoloSet = std::vector<StageItem*>;

    Stage(OpenFileContext& openFile, Selection& selection, StageTool& initialTool,
          StageEnvironment environment = {});
    ~Stage() override;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    OpenFileContext& openFile() const { return openFile_; }
    Selection& selection() const { return selection_; }
    AABBTree<StageItem>& tree() { return tree_; }
    bool isDisposed() const { return disposed_; }

    // ---- Items ----
    // Makes, links and adds the item of one object when the stage has a kind for it.
    StageItem* initComponent(const std::shared_ptr<core::Core>& object);
    virtual bool addItem(StageItem& item);
    virtual bool removeItem(StageItem& item);
    // Moves the item's leaf after its bounds changed.
    void updateBounds(StageItem& item);

    // ---- Solo ----
    void solo(std::optional<SoloSet> items);
    const std::shared_ptr<const SoloSet>& soloItems() const { return soloItems_.value(); }
    utilities::ValueNotifier<std::shared_ptr<const SoloSet>>& soloItemsNotifier() {
        return soloItems_;
    }
    bool isValidSoloSelection(const StageItem& item) const;

    // Offers every item of type T asked to be selected to `handler`; true claims it.
    // Restoring the answer unregisters it.
    template <class T = SelectableItem>
    std::unique_ptr<Selection::HandlerRestorer> addSelectionHandler(
        std::function<bool(T&)> handler) {
        auto key = std::make_shared<char>();
        auto restorer = selection_.addHandler(key.get(), [key, handler](SelectableItem& item) {
            auto* typed = dynamic_cast<T*>(&item);
            return typed != nullptr && handler(*typed);
        });
        return restorer;
    }

    // ---- Tool and hover ----
    StageTool& tool() const { return *tool_.value(); }
    utilities::ValueNotifier<StageTool*>& toolNotifier() { return tool_; }
    void setTool(StageTool& tool);
    StageItem* hoverItem() const { return hoverItem_; }
    void setHoverItem(StageItem* item);
    StageItem* pressedItem() const { return pressedItem_; }
    void setPressedItem(StageItem* item) { pressedItem_ = item; }
    bool isPointerOverStage() const { return pointerOverStage_; }
    void setPointerOverStage(bool over) { pointerOverStage_ = over; }
    using HoverFilter = std::function<bool(StageItem&)>;
    // Re-evaluates the hover item among the items under the pointer.
    virtual void updateHover(const HoverFilter& filter = {}, StageViewport* viewport = nullptr);
    // Larger is on top: the precedence flag first, then draw order.
    static int compareHoverPrecedence(const StageItem& a, const StageItem& b);
    // Calls `visit` with every item whose box meets the box around the pointer until it
    // answers false; the box extends by `inset` (left, top, right, bottom) or by three view
    // pixels and at least one world unit.
    void forEachHover(const std::function<bool(StageItem&)>& visit,
                      std::optional<std::array<double, 4>> inset = std::nullopt);
    bool isItemSelectable(StageItem& item, StageViewport* viewport = nullptr);
    bool isItemCollapsedAway(StageItem& item, StageViewport* viewport = nullptr);
    int hoverCycle() const { return hoverCycle_; }

    // ---- Pointer (view-local pixels; buttons 1 primary, 2 secondary, 4 middle) ----
    virtual void mouseDown(int button, double x, double y);
    // True when the stage used the drag.
    virtual bool mouseDrag(int button, StageViewport* viewport, double x, double y);
    virtual void mouseUp(int button, double x, double y);
    void mouseMove(double x, double y, StageViewport* viewport = nullptr);
    void mouseEnter(double x, double y);
    void mouseExit(double x, double y);
    virtual void mouseCancel();
    void updateWorldMouse(double x, double y, StageViewport* viewport = nullptr);
    const native::Vec2D& worldMouse() const { return worldMouse_; }
    const native::Vec2D& lastLocalMouse() const { return lastLocalMouse_; }
    bool isDragging() const { return draggingTool_ != nullptr; }
    bool isDragStarted() const { return isDragStarted_; }
    bool isPanning() const { return isPanning_; }
    bool isDragCancelled() const { return isDragCancelled_; }
    StageViewport* dragViewport() const;
    StageItem* pendingDeselectItem() const { return pendingDeselectItem_; }
    StageItem* pendingKeyItem() const { return pendingKeyItem_; }
    // The responder takes the pointer before tools and items until released.
    void captureMouse(StageMouseResponder& responder) { mouseResponder_ = &responder; }
    void releaseMouse(StageMouseResponder& responder);
    StageMouseResponder* mouseResponder() const { return mouseResponder_; }
    virtual void select(StageItem& item);
    virtual void onDoubleClick(StageItem* target);
    // True when a menu was offered.
    virtual bool onRightClick(StageItem* item, double x, double y);
    virtual void cancelActiveDrag();
    // Ends the drag or click in progress; true when the clicked tool handled the click.
    bool completeDrag(bool dropIntoLayout = true, bool recordToJournal = true);
    // Shows a custom cursor icon; empty without a cursor view. A given rotation adds the
    // view's rotation.
    std::shared_ptr<void> showCustomCursor(std::string_view icon,
                                           std::optional<double> rotation = std::nullopt);
    bool isPanIconShown() const { return panIcon_ != nullptr; }
    bool isPanningCursorShown() const { return panningCursor_ != nullptr; }
    // The pan hold action was pressed or released.
    void panActionChanged(bool held);
    bool isSnapperEnabled() const;

    // ---- View navigation ----
    ZoomRange zoomRange() const { return zoomRange_; }
    void setZoomRange(ZoomRange range) { zoomRange_ = range; }
    Zoomer& zoomer() { return zoomer_; }
    void mouseWheel(bool isTrackpad, bool isInertia, double dx, double dy);
    // Eased zoom keeping the view point (x, y) in place.
    void zoomTo(double x, double y, double zoom, StageViewport* viewport = nullptr);
    // Eased fit of a world box into the active viewport.
    void zoomToBounds(const native::AABB& bounds);
    // The zoom and position at once.
    void setZoom(double zoom, double x, double y, StageViewport* viewport = nullptr);
    struct ZoomFit {
        bool animate = true;
        std::vector<StageItem*> items;
        std::optional<double> minZoom;
        std::optional<double> maxZoom;
        native::Vec2D offset;
        StageViewport* viewport = nullptr;
    };
    void zoomFit(const ZoomFit& fit);
    void zoomFit() { zoomFit(ZoomFit{}); }
    virtual native::AABB defaultZoomFitBounds() const { return native::AABB(0, 0, 10, 10); }
    void rotateTo(StageViewport& viewport, double x, double y, double angle);
    void snapRotationTo(StageViewport& viewport, double x, double y, double angle);
    void resetRotation(StageViewport& viewport);
    // Sizes the active viewport; false without one or when the size is unchanged.
    bool setViewport(double width, double height);
    native::Vec2D localMouseToWorld(double x, double y, StageViewport* viewport = nullptr) const;
    native::Vec2D viewportCenterWorld() const;
    // Into (-pi, pi].
    static double wrapAngle(double angle);
    // The translation that keeps the world point under the view point (x, y) when the
    // view turns by `angle`.
    static native::Vec2D orbit(const native::Mat2D& matrix, double x, double y, double angle);
    // The translation that maps `world` onto `anchor` at that zoom and rotation.
    static native::Vec2D panHolding(const native::Vec2D& anchor, const native::Vec2D& world,
                                    double zoom, double rotation);

    // ---- Viewports and delegates ----
    StageViewport* activeViewport() const { return activeViewport_.value(); }
    void setActiveViewport(StageViewport* viewport);
    StageViewport* lastActiveViewport() const { return lastActiveViewport_.value(); }
    utilities::ValueNotifier<StageViewport*>& activeViewportNotifier() { return activeViewport_; }
    bool delegateTo(StageDelegate& delegate) { return delegates_.add(&delegate); }
    bool clearDelegate(StageDelegate& delegate) { return delegates_.remove(&delegate); }
    StageDelegate* delegate() const;
    // False on the base stage; the design stage answers for items outside the viewport's space.
    virtual bool isItemOutOfSpace(StageItem& /*item*/, StageViewport* /*viewport*/) { return false; }
    // A view closed: what was kept for it is released.
    virtual void viewportDisposed(StageViewport& viewport);
    // Whether collapsed things show: the viewport's option, or every known viewport's.
    virtual bool showsCollapsed(StageViewport* viewport = nullptr);

    // ---- Frames ----
    void markNeedsAdvance() override;
    bool needsAdvance() const { return needsAdvance_; }
    bool shouldAdvance() const { return needsAdvance_ || needsDebounce(); }
    // Runs the debounced work, repaints and advances the advancers.
    virtual void advance(double elapsedSeconds);
    void markNeedsRedraw();
    std::size_t advancerCount() const { return advancers_.size(); }
    std::size_t pathCacheCount() const { return pathCaches_.size(); }
    void themeChanged();

    // ---- Suppressions; each restore undoes one level ----
    core::RestoreCallback hideHandles();
    core::RestoreCallback hideSelection();
    core::RestoreCallback suppressSelection();
    core::RestoreCallback hideSelectionBounds();
    core::RestoreCallback hideSelectionChrome();
    core::RestoreCallback suppressBoundsUpdate();
    // Hides the selection (and the handles) until 800 ms after the first call, when
    // showBoundingBoxes runs; later calls within that time do not extend it.
    void hideSelectionBoundingBoxes(bool alsoHandles);
    void showBoundingBoxes();
    bool isHidingHandles() const { return handlesHidden_.value(); }
    utilities::ValueNotifier<bool>& handlesHiddenNotifier() { return handlesHidden_; }
    bool isSelectionSuppressed() const { return selectionSuppression_ > 0; }
    bool isBoundsUpdateSuppressed() const { return boundsUpdateSuppression_ > 0; }
    int selectionChromeHideCount() const { return selectionChromeHideCount_; }
    bool showSelection() const;
    bool showSelectionBounds() const;
    bool toolHidesSelectionChrome() const;
    void hideCursor();
    void showCursor();
    bool isCursorHidden() const { return cursorHidden_; }
    // Asks an item whose bounds update waits for the suppressions to end.
    void deferBoundsUpdate(StageItem& item, std::function<void()> update);

    // ---- Drawing ----
    // The native path: draws into the view's rectangle of the texture's panel.
    void drawKavoRenderer(native::RenderTexture& texture, native::Vec2D offset, native::Vec2D size,
                          StageViewport& viewport, native::Vec2D panelSize,
                          double devicePixelRatio, bool clip);
    // The toolkit-canvas path.
    void draw(QPainter& painter, native::Vec2D offset, native::Vec2D size, StageViewport& viewport);
    // Collects the viewport's passes and runs them through a renderer that draws in the
    // view's logical pixels; both drawing paths end here.
    void drawPasses(native::Renderer& renderer, StageViewport& viewport);
    void prepDraw(StageViewport& viewport);
    virtual void prepItemDraw(StageItem& item, StageViewport& viewport);
    const std::vector<StageDrawPass>& drawPassList() const { return drawPasses_; }
    std::vector<StageDrawPass>& extraDrawPasses() { return extraDrawPasses_; }
    bool hasDrawn() const { return hasDrawn_; }
    double devicePixelRatio() const { return devicePixelRatio_; }
    double guideOpacity() const;
    std::vector<StageDrawPass> guideDimmed(StageItem& item, std::vector<StageDrawPass> passes);
    virtual native::Color backgroundColor(StageViewport& viewport);
    // Made on first use.
    PixelGrid& pixelGrid();
    // The shared stroke paint of bounds rectangles for that factory (blue, thickness 1).
    native::RenderPaint& boundsRenderPaint(native::Factory& factory);
    bool featureFlag(std::string_view name) const;
    bool isPlaying() const;

    // ---- Life cycle ----
    // The document was wiped: every item leaves the tree without being told.
    void wipe();
    void dispose();

protected:
    // Makes the item of an object, or null when the stage has no kind for it.
    virtual std::shared_ptr<StageItem> makeItem(const core::Core& /*object*/) { return nullptr; }
    // Links object and item (the design stage through the component's user data).
    virtual void linkItem(core::Core& object, const std::shared_ptr<StageItem>& item);
    // Work the kind prepares before its items' passes are collected.
    virtual void prepareDraw(StageViewport& /*viewport*/) {}
    // A scripting workspace swapping its machine holds drawing.
    virtual bool holdsDrawing() const { return false; }
    virtual double canvasCornerRadius() const { return 0; }
    // The renderer of the toolkit-canvas path: the process's fallback factory on the canvas.
    virtual std::unique_ptr<native::TreskRendererFFI> makeCanvasRenderer(
        std::shared_ptr<native::TreskCanvas> canvas);
    virtual void onFileActivated();
    virtual void onFileDeactivated();
    virtual void onSelectionChanged() {}
    virtual bool handleAction(const shortcuts::ShortcutAction& action);
    // After every eased change of the view made by the stage except a box fit.
    virtual void onZoomChanged() {}
    // After the view moved in an advance, before the inverse is recomputed.
    virtual void onViewMoved() {}
    // Passes of the kind's overlays, collected after the items'.
    virtual void appendOverlayPasses(StageViewport& /*viewport*/,
                                     std::vector<StageDrawPass>& /*passes*/) {}
    // Re-sends the pointer to the tool as a move.
    void sendMouseMoveToTool();
    // The debounced connection pruning of the kinds.
    virtual void pruneConnections() {}
    void schedulePruneConnections() { debounce(pruneConnectionsCallback_); }
    // Runs the stage's construction steps that call its kind; the kinds' constructors call it.
    void start();
    // A debounced task that does nothing once the stage is gone.
    utilities::DebounceCallback callback(std::function<void()> body);

private:
    friend class StageItem;
    void setToolNow(StageTool& tool);
    // The pointer state lets go of an item that leaves the stage.
    void forgetPointerItem(StageItem& item) noexcept;
    void updatePanIcon();
    void showPanningCursor();
    void removePanningCursor();
    StageItem* doubleClickTarget();
    static bool isDoubleClickTransparent(StageItem* item);
    std::vector<StageItem*> selectedStageItems() const;
    void easeView(StageViewport& viewport, double elapsedSeconds);
    std::chrono::system_clock::time_point wallNow() const;
    bool validateTool();
    void deactivateTool(StageTool& tool);
    void selectionChanged();
    void fileActiveChanged();
    void hideChromeSettingChanged();
    void itemDestroyed(StageItem& item) noexcept;
    void releaseRetired();
    void collectPasses(StageViewport& viewport);
    void runPasses(native::Renderer& renderer, StageViewport& viewport);
    bool restoreHandles();
    bool restoreSelection();
    bool restoreSelectionBounds();

    OpenFileContext& openFile_;
    Selection& selection_;
    StageTool& fallbackTool_;
    StageEnvironment environment_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    AABBTree<StageItem> tree_;
    WalkGuardedSet<Advancer> advancers_;
    WalkGuardedSet<ViewportPathCache> pathCaches_;
    WalkGuardedSet<StageDelegate> delegates_;
    utilities::ValueNotifier<StageTool*> tool_;
    bool toolActive_ = false;
    utilities::ValueNotifier<std::shared_ptr<const SoloSet>> soloItems_;
    utilities::ValueNotifier<StageViewport*> activeViewport_{nullptr};
    utilities::ValueNotifier<StageViewport*> lastActiveViewport_{nullptr};
    utilities::ValueNotifier<bool> handlesHidden_{false};
    int handlesHiddenCount_ = 0;
    int boundsUpdateSuppression_ = 0;
    int selectionSuppression_ = 0;
    int hiddenSelectionCount_ = 0;
    int selectionBoundsHideCount_ = 0;
    int selectionChromeHideCount_ = 0;
    bool needsAdvance_ = true;
    StageItem* hoverItem_ = nullptr;
    StageItem* pressedItem_ = nullptr;
    bool pointerOverStage_ = false;
    bool cursorHidden_ = false;
    bool dragAborted_ = false;

    // Pointer state.
    native::Vec2D lastLocalMouse_;
    native::Vec2D mouseDownLocal_;
    native::Vec2D localMouse_;
    native::Vec2D worldMouse_;
    int downButton_ = 0;
    bool isDragStarted_ = false;
    bool hasMovedFromDown_ = false;
    double wheelDistance_ = 0;
    StageItem* lastClickItem_ = nullptr;
    std::chrono::system_clock::time_point lastMouseUpTime_;
    bool isMultiSelectDown_ = false;
    StageItem* pendingDeselectItem_ = nullptr;
    StageItem* pendingKeyItem_ = nullptr;
    bool isPanning_ = false;
    std::shared_ptr<void> panningCursor_;
    std::shared_ptr<void> panIcon_;
    bool isDragCancelled_ = false;
    StageViewport* pointerViewport_ = nullptr;
    bool isCompletingDrag_ = false;
    StageTool* draggingTool_ = nullptr;
    StageTool* clickedTool_ = nullptr;
    std::unique_ptr<DragDuplicator> dragDuplicator_;
    int hoverCycle_ = -1;
    StageMouseResponder* mouseResponder_ = nullptr;
    // Until the pointer first arrives there is nothing under it to hover.
    bool isMouseOut_ = true;
    bool wasCursorHiddenOnExit_ = false;
    utilities::DebounceCallback panningCursorCallback_;
    utilities::DebounceCallback panIconCallback_;
    ZoomRange zoomRange_;
    Zoomer zoomer_{[this] { return wallNow(); }};
    double lastRotation_ = 0;
    bool disposed_ = false;
    std::vector<StageDrawPass> drawPasses_;
    std::vector<StageDrawPass> extraDrawPasses_;
    struct FactoryPath {
        native::Factory* factory = nullptr;
        std::unique_ptr<native::RenderPath> path;
    };
    std::unordered_map<StageViewport*, FactoryPath> backgroundPaths_;
    std::unordered_map<native::Factory*, std::unique_ptr<native::RenderPaint>> backgroundPaints_;
    std::unordered_map<native::Factory*, std::unique_ptr<native::RenderPaint>> boundsPaints_;
    std::unique_ptr<PixelGrid> pixelGrid_;
    bool hasDrawn_ = false;
    double devicePixelRatio_ = 1.0;
    // Items the stage made for objects; a removed one waits for the next advance.
    std::unordered_map<StageItem*, std::shared_ptr<StageItem>> owned_;
    std::unordered_map<StageItem*, std::shared_ptr<StageItem>> retired_;
    std::unordered_map<StageItem*, std::function<void()>> deferredBounds_;
    utilities::DebounceCallback updateHoverCallback_;
    utilities::DebounceCallback validateToolCallback_;
    utilities::DebounceCallback themeChangedCallback_;
    utilities::DebounceCallback pruneConnectionsCallback_;
    utilities::DebounceCallback notifySelectionCallback_;
    utilities::DebounceCallback showBoundingBoxesCallback_;
    std::optional<core::RestoreCallback> pendingSelectionRestore_;
    std::optional<core::RestoreCallback> pendingHandlesRestore_;
    std::vector<utilities::Subscription> subscriptions_;
    utilities::Subscription keyItemSubscription_;
};

}  // namespace kavo::editor
