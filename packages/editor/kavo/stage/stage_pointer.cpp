// Pointer routing and hover of the stage: the capture, the hovered item, the selection and
// the current tool get presses, drags and releases in that order.
#include <algorithm>
#include <cmath>

#include "editor/kavo/stage/design_stage_item.hpp"
#include "editor/kavo/stage/stage.hpp"
#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_tool.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"

namespace kavo::editor {

namespace {

constexpr double kClickToleranceSquared = 25;
constexpr double kScrollTolerance = 5;
constexpr auto kDoubleClickInterval = std::chrono::milliseconds(400);
constexpr auto kPanningCursorDelay = std::chrono::milliseconds(1000);
constexpr auto kPanIconDelay = std::chrono::milliseconds(200);

bool stagePointerHeld(const StageEnvironment& environment, std::string_view action) {
    return environment.isHeld && environment.isHeld(action);
}

}  // namespace

std::chrono::system_clock::time_point Stage::wallNow() const {
    return environment_.clock ? environment_.clock() : std::chrono::system_clock::now();
}

void Stage::forgetPointerItem(StageItem& item) noexcept {
    if (pressedItem_ == &item) pressedItem_ = nullptr;
    if (pendingDeselectItem_ == &item) pendingDeselectItem_ = nullptr;
    if (pendingKeyItem_ == &item) pendingKeyItem_ = nullptr;
    if (lastClickItem_ == &item) lastClickItem_ = nullptr;
    // An item holding the capture lets go of it when it leaves.
    if (item.asResponder_ != nullptr && mouseResponder_ == item.asResponder_) {
        mouseResponder_ = nullptr;
    }
}

// ---- Hover ----

void Stage::forEachHover(const std::function<bool(StageItem&)>& visit,
                         std::optional<std::array<double, 4>> inset) {
    std::array<double, 4> extent{};
    if (inset) {
        extent = *inset;
    } else {
        StageViewport* viewport = activeViewport();
        double zoom = viewport != nullptr ? viewport->zoom() : 1;
        if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;
        double side = std::max(1.0, 3 / zoom);
        extent = {side, side, side, side};
    }
    native::AABB box(worldMouse_.x - extent[0], worldMouse_.y - extent[1],
                     worldMouse_.x + extent[2], worldMouse_.y + extent[3]);
    tree_.query(box, [&](int, StageItem* item) { return item == nullptr || visit(*item); });
}

bool Stage::isItemCollapsedAway(StageItem& item, StageViewport* viewport) {
    auto* hideable = dynamic_cast<HideableStageItem*>(&item);
    return hideable != nullptr &&
           hideable->isCollapsedAway(viewport != nullptr ? viewport : dragViewport(), false);
}

bool Stage::isItemSelectable(StageItem& item, StageViewport* viewport) {
    if (!item.isVisible()) return false;
    if (isItemOutOfSpace(item, viewport)) return false;
    if (isItemCollapsedAway(item, viewport)) return false;
    if (!item.isHoverSelectable()) return false;
    if (!tool().canSelect(item)) return false;
    if (environment_.passesSelectOnly && !environment_.passesSelectOnly(item)) return false;
    return !soloItems_.value() || isValidSoloSelection(item);
}

int Stage::compareHoverPrecedence(const StageItem& a, const StageItem& b) {
    if (a.takesHoverPrecedence() == b.takesHoverPrecedence()) return a.compareDrawOrderTo(b);
    return a.takesHoverPrecedence() ? 1 : -1;
}

void Stage::updateHover(const HoverFilter& filter, StageViewport* viewport) {
    if (isMouseOut_ || cursorHidden_ || selectionSuppression_ > 0) return;
    StageItem* best = nullptr;
    auto passes = [&](StageItem& item) {
        if (filter && !filter(item)) return false;
        if (!isItemSelectable(item, viewport)) return false;
        StageItem* target = item.selectionTarget();
        if (target != nullptr && target->isLocked()) return false;
        return item.hitHiFi(worldMouse_);
    };
    if (hoverCycle_ < 0) {
        forEachHover([&](StageItem& item) {
            if (best != nullptr && compareHoverPrecedence(item, *best) < 0) return true;
            if (!passes(item)) return true;
            bool ordinary = !item.isEditorControl() && !item.isSelected() &&
                            !item.hoversOutsideArtboardClip();
            if (ordinary && item.clippedByArtboardAt(worldMouse_)) return true;
            best = &item;
            return true;
        });
    } else {
        std::vector<StageItem*> hits;
        forEachHover([&](StageItem& item) {
            if (passes(item)) hits.push_back(&item);
            return true;
        });
        if (!hits.empty()) {
            std::stable_sort(hits.begin(), hits.end(), [](StageItem* a, StageItem* b) {
                return compareHoverPrecedence(*a, *b) > 0;
            });
            best = hits[static_cast<std::size_t>(hoverCycle_) % hits.size()];
        }
    }
    StageItem* target = best != nullptr ? best->selectionTarget() : nullptr;
    if (target == nullptr) {
        setHoverItem(nullptr);
        return;
    }
    // The item's hover reaction makes it the stage's hover item.
    target->setHovered(true);
}

void Stage::sendMouseMoveToTool() {
    if (tool().stageMouseMove(worldMouse_)) markNeedsAdvance();
}

void Stage::releaseMouse(StageMouseResponder& responder) {
    if (mouseResponder_ == &responder) mouseResponder_ = nullptr;
}

StageViewport* Stage::dragViewport() const {
    return pointerViewport_ != nullptr ? pointerViewport_ : activeViewport();
}

// ---- Cursors ----

std::shared_ptr<void> Stage::showCustomCursor(std::string_view icon,
                                              std::optional<double> rotation) {
    if (!environment_.showCursor) return nullptr;
    double angle = 0;
    if (rotation) {
        StageViewport* viewport = dragViewport();
        angle = *rotation + (viewport != nullptr ? viewport->rotation() : 0);
    }
    return environment_.showCursor(icon, angle);
}

void Stage::panActionChanged(bool held) {
    if (!held) {
        isPanning_ = false;
        cancelDebounce(panIconCallback_);
        updatePanIcon();
    } else if (!isDragging()) {
        debounce(panIconCallback_, kPanIconDelay);
    }
}

void Stage::updatePanIcon() {
    if (isPanning_) return;
    if (!stagePointerHeld(environment_, "pan") || !pointerOverStage_) {
        panIcon_.reset();
        return;
    }
    if (!panIcon_) panIcon_ = showCustomCursor("pan");
}

void Stage::showPanningCursor() {
    if (!panningCursor_) panningCursor_ = showCustomCursor("pan");
}

void Stage::removePanningCursor() {
    cancelDebounce(panningCursorCallback_);
    panningCursor_.reset();
}

// ---- Pointer ----

void Stage::updateWorldMouse(double x, double y, StageViewport* viewport) {
    localMouse_ = {x, y};
    StageViewport* view = viewport != nullptr ? viewport : activeViewport();
    worldMouse_ = view != nullptr ? view->viewToWorld({x, y}) : native::Vec2D{};
}

std::vector<StageItem*> Stage::selectedStageItems() const {
    std::vector<StageItem*> out;
    for (SelectableItem* s : selection_.items()) {
        if (auto* item = dynamic_cast<StageItem*>(s)) out.push_back(item);
    }
    return out;
}

void Stage::select(StageItem& item) {
    selection_.select(item, isMultiSelectDown_, true);
}

void Stage::mouseDown(int button, double x, double y) {
    isDragCancelled_ = false;
    if (environment_.accelerateCaptureJournalEntry) environment_.accelerateCaptureJournalEntry();
    pressedItem_ = nullptr;
    pendingKeyItem_ = nullptr;
    isMouseOut_ = false;
    updateWorldMouse(x, y);
    lastLocalMouse_ = mouseDownLocal_ = {x, y};
    isDragStarted_ = false;
    hasMovedFromDown_ = false;
    downButton_ = button;
    bool chromeFree = !cursorHidden_ && selectionSuppression_ == 0;
    if (button == 1) {
        if (mouseResponder_ != nullptr && mouseResponder_->onMouseDown(button, worldMouse_)) {
            if (chromeFree) pressedItem_ = hoverItem_;
        } else {
            debounceAccelerate(panIconCallback_);
            isMultiSelectDown_ = stagePointerHeld(environment_, "multi-select");
            if (panIcon_) {
                isPanning_ = true;
            } else if (chromeFree && hoverItem_ != nullptr) {
                StageItem& item = *hoverItem_;
                pressedItem_ = &item;
                auto* responder = dynamic_cast<StageMouseResponder*>(&item);
                if (responder == nullptr || !responder->onMouseDown(button, worldMouse_)) {
                    if (item.isSelected()) {
                        if (isMultiSelectDown_) {
                            pendingDeselectItem_ = &item;
                        } else if (selection_.size() > 1) {
                            pendingKeyItem_ = &item;
                        }
                    } else {
                        select(item);
                    }
                }
            }
            if (!isPanning_) {
                clickedTool_ = &tool();
                clickedTool_->validateClick();
                clickedTool_->stageClick(worldMouse_);
            }
        }
    } else if (button == 2 || button == 4) {
        if (mouseResponder_ == nullptr || !mouseResponder_->onMouseDown(button, worldMouse_)) {
            isPanning_ = true;
            debounce(panningCursorCallback_, kPanningCursorDelay);
        }
    }
    wheelDistance_ = 0;
}

bool Stage::mouseDrag(int button, StageViewport* viewport, double x, double y) {
    if (isDragCancelled_) return false;
    pointerViewport_ = viewport;
    updateWorldMouse(x, y, viewport);
    native::Vec2D previous = lastLocalMouse_;
    lastLocalMouse_ = {x, y};
    double dx = x - mouseDownLocal_.x;
    double dy = y - mouseDownLocal_.y;
    bool far = dx * dx + dy * dy >= kClickToleranceSquared;
    if (far) hasMovedFromDown_ = true;
    if (!isDragStarted_) {
        bool immediate = mouseResponder_ != nullptr && mouseResponder_->capturesDragImmediately();
        if (!far && wheelDistance_ < kScrollTolerance && !immediate) return false;
        isDragStarted_ = true;
    }
    if (environment_.cursorMoved) environment_.cursorMoved(worldMouse_);
    if (mouseResponder_ != nullptr && mouseResponder_->onCaptureMouseDrag(button, worldMouse_)) {
        return true;
    }
    if (isPanning_) {
        showPanningCursor();
        if (StageViewport* view = dragViewport()) {
            view->setXPosTarget(view->xPosTarget() + x - previous.x);
            view->setYPosTarget(view->yPosTarget() + y - previous.y);
        }
        markNeedsAdvance();
        onZoomChanged();
        return true;
    }

    bool starting = draggingTool_ == nullptr;
    // The tool starts where the press was, not where the drag was noticed.
    if (starting) updateWorldMouse(mouseDownLocal_.x, mouseDownLocal_.y, viewport);
    StageTool& active = tool();
    StageTool* newDraggingTool = nullptr;
    if (active.isTransforming()) {
        if (starting) {
            std::vector<StageItem*> selected = selectedStageItems();
            if (active.translates() && !active.suppressesDuplicate() && !dragDuplicator_ &&
                !selected.empty() && environment_.makeDragDuplicator) {
                dragDuplicator_ = environment_.makeDragDuplicator(selected);
            }
            active.startTransformers(selected, worldMouse_);
            newDraggingTool = &active;
        } else {
            draggingTool_->advanceTransformers(worldMouse_);
        }
    }
    if (active.isDraggable()) {
        if (!active.validateDrag(starting)) {
            isDragCancelled_ = true;
            if (active.isTransforming()) active.completeTransformers();
            return false;
        }
        if (starting) {
            active.startDrag(selectedStageItems(), worldMouse_);
            newDraggingTool = &active;
        } else {
            draggingTool_->drag(worldMouse_);
        }
    }
    if (starting) {
        updateWorldMouse(x, y, viewport);
        if (active.isTransforming()) active.advanceTransformers(worldMouse_);
    }
    if (newDraggingTool != nullptr) {
        draggingTool_ = newDraggingTool;
        pendingDeselectItem_ = nullptr;
        pendingKeyItem_ = nullptr;
    }
    return true;
}

void Stage::mouseUp(int button, double x, double y) {
    bool wasPanning = isPanning_;
    isDragCancelled_ = false;
    isPanning_ = false;
    removePanningCursor();
    updateWorldMouse(x, y);
    lastLocalMouse_ = {x, y};
    bool chromeFree = !cursorHidden_ && selectionSuppression_ == 0;
    if (button == 2 && !hasMovedFromDown_ && wheelDistance_ < kScrollTolerance && chromeFree) {
        onRightClick(hoverItem_, x, y);
    }
    if (dragDuplicator_) {
        auto duplicator = std::move(dragDuplicator_);
        duplicator->completeDrag();
        if (environment_.captureJournalEntry) environment_.captureJournalEntry();
    }
    StageItem* deselectItem = pendingDeselectItem_;
    StageItem* keyItem = pendingKeyItem_;
    bool handled = false;
    isCompletingDrag_ = true;
    try {
        handled = completeDrag();
    } catch (...) {
        isCompletingDrag_ = false;
        throw;
    }
    isCompletingDrag_ = false;

    if (!handled && !isMultiSelectDown_) {
        bool isDouble = wallNow() - lastMouseUpTime_ < kDoubleClickInterval;
        StageItem* target = isDouble ? doubleClickTarget() : nullptr;
        if (keyItem != nullptr && target == nullptr && !hasMovedFromDown_) {
            selection_.setKeyItem(keyItem);
        }
        if (isDouble) {
            if (target != nullptr) selection_.retireKey();
            onDoubleClick(target);
        }
        if (pressedItem_ == nullptr && !wasPanning && selectionSuppression_ == 0) {
            selection_.clear();
        }
    }
    if (!handled && deselectItem != nullptr) selection_.deselect(*deselectItem);
    lastMouseUpTime_ = wallNow();
    lastClickItem_ = pressedItem_;
    wheelDistance_ = 0;
    isDragStarted_ = false;
    hasMovedFromDown_ = false;
    if (mouseResponder_ != nullptr) mouseResponder_->onCaptureMouseUp(button, worldMouse_);
}

bool Stage::isDoubleClickTransparent(StageItem* item) {
    return item != nullptr && item->isEditorControl() &&
           dynamic_cast<StageMouseResponder*>(item) == nullptr;
}

StageItem* Stage::doubleClickTarget() {
    StageItem* current = pressedItem_;
    StageItem* previous = lastClickItem_;
    if (current != nullptr && current == previous &&
        dynamic_cast<StageMouseResponder*>(current) != nullptr) {
        return current;
    }
    bool currentClear = isDoubleClickTransparent(current);
    bool previousClear = isDoubleClickTransparent(previous);
    if (!currentClear && !previousClear) {
        return current != nullptr && current == previous ? current : nullptr;
    }
    // The click passes through editor controls to the object beneath them.
    updateHover([](StageItem& item) { return !item.isEditorControl(); });
    StageItem* candidate = hoverItem_;
    updateHover();
    if (candidate == nullptr) return nullptr;
    if (currentClear && previousClear) return current == previous ? candidate : nullptr;
    bool fits = (currentClear || current == candidate) && (previousClear || previous == candidate);
    return fits ? candidate : nullptr;
}

void Stage::onDoubleClick(StageItem* target) {
    if (auto* responder = dynamic_cast<StageMouseResponder*>(target)) {
        responder->onDoubleClick(worldMouse_);
    }
}

bool Stage::onRightClick(StageItem* /*item*/, double /*x*/, double /*y*/) {
    // The kinds offer context menus.
    return false;
}

void Stage::mouseMove(double x, double y, StageViewport* viewport) {
    hoverCycle_ = -1;
    isMouseOut_ = false;
    updateWorldMouse(x, y, viewport);
    updatePanIcon();
    if (environment_.cursorMoved) environment_.cursorMoved(worldMouse_);
    if (!isPanning_ &&
        (mouseResponder_ == nullptr || !mouseResponder_->onCaptureMouseMove(worldMouse_))) {
        updateHover({}, viewport);
    }
    lastLocalMouse_ = {x, y};
    sendMouseMoveToTool();
    if (hoverItem_ != nullptr && hoverItem_->redrawsOnPointerMove()) markNeedsRedraw();
}

void Stage::mouseEnter(double x, double y) {
    pointerOverStage_ = true;
    isMouseOut_ = false;
    updateWorldMouse(x, y);
    if (wasCursorHiddenOnExit_) hideCursor();
    tool().stageMouseEnter(worldMouse_, false);
    updatePanIcon();
}

void Stage::mouseExit(double x, double y) {
    pointerOverStage_ = false;
    isMouseOut_ = true;
    updateWorldMouse(x, y);
    wasCursorHiddenOnExit_ = cursorHidden_;
    if (cursorHidden_) showCursor();
    tool().stageMouseExit(worldMouse_);
    updatePanIcon();
    setHoverItem(nullptr);
}

void Stage::mouseCancel() {
    cancelActiveDrag();
    pointerViewport_ = nullptr;
    isPanning_ = false;
    removePanningCursor();
    isDragStarted_ = false;
    if (StageMouseResponder* responder = std::exchange(mouseResponder_, nullptr)) {
        responder->onCaptureMouseCancel();
    }
    updatePanIcon();
    markNeedsAdvance();
}

void Stage::cancelActiveDrag() {
    if (draggingTool_ == nullptr && clickedTool_ == nullptr) return;
    if (auto duplicator = std::move(dragDuplicator_)) duplicator->completeDrag();
    completeDrag(false, false);
    isDragCancelled_ = true;
    markNeedsAdvance();
    markNeedsRedraw();
}

bool Stage::completeDrag(bool /*dropIntoLayout*/, bool recordToJournal) {
    pointerViewport_ = nullptr;
    StageTool* clicked = std::exchange(clickedTool_, nullptr);
    StageTool* dragging = std::exchange(draggingTool_, nullptr);
    pendingDeselectItem_ = nullptr;
    pendingKeyItem_ = nullptr;
    bool handled = clicked != nullptr && clicked->endClick();
    bool changed = false;
    if (dragging != nullptr) {
        if (dragging->isTransforming()) {
            dragging->completeTransformers();
            changed = true;
        }
        if (dragging->isDraggable()) {
            dragging->endDrag();
            changed = true;
        }
    }
    if (changed || handled) {
        if (recordToJournal && environment_.captureJournalEntry) {
            environment_.captureJournalEntry();
        }
        markNeedsAdvance();
    }
    return handled;
}

bool Stage::isSnapperEnabled() const {
    StageViewport* viewport = activeViewport();
    return viewport != nullptr && viewport->hasOption(ViewportOption::snapping) &&
           !stagePointerHeld(environment_, "disable-snapping");
}

}  // namespace kavo::editor
