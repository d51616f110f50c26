#pragma once

#include <vector>

#include "editor/kavo/stage/stage_draw_pass.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::editor {

class Stage;
class StageItem;
class StageViewport;

// The current tool of a stage, as the stage core drives it. Tools are shared by the stages
// of every open file and bound to one by activate().
class StageTool {
public:
    virtual ~StageTool() = default;
    // False refuses the stage.
    virtual bool activate(Stage& /*stage*/) { return true; }
    virtual void deactivate() {}
    // False: the tool no longer fits the stage.
    virtual bool validate(Stage& /*stage*/) { return true; }
    virtual bool canSelect(StageItem& /*item*/) { return true; }
    virtual void stageItemHoverChange(StageItem* /*item*/) {}
    virtual std::vector<StageDrawPass> drawPasses(StageViewport& /*viewport*/) { return {}; }
    // Drawing tools hide the selection chrome while they are used (when the setting says so).
    virtual bool hidesSelectionChrome() const { return false; }
    // Whether the tool is told where the pointer is as soon as it becomes current.
    virtual bool wantsPointerOnActivate() const { return false; }
    virtual void rebuildCursor() {}

    // ---- Pointer ----
    virtual void validateClick() {}
    virtual void stageClick(const native::Vec2D& /*world*/) {}
    // True: the tool handled the click, so the stage leaves the selection alone.
    virtual bool endClick() { return false; }
    // True asks for another frame.
    virtual bool stageMouseMove(const native::Vec2D& /*world*/) { return false; }
    virtual void stageMouseEnter(const native::Vec2D& /*world*/, bool /*appDragging*/) {}
    virtual void stageMouseExit(const native::Vec2D& /*world*/) {}
    // The view stopped moving.
    virtual void stageTransformChangeComplete() {}

    // ---- Transforming tools: drags move the selection through transformers ----
    virtual bool isTransforming() const { return false; }
    // Translates the selection (the drag may duplicate it).
    virtual bool translates() const { return false; }
    // A handle of the tool suppresses duplicate-on-drag.
    virtual bool suppressesDuplicate() const { return false; }
    virtual void startTransformers(const std::vector<StageItem*>& /*items*/,
                                   const native::Vec2D& /*world*/) {}
    virtual void advanceTransformers(const native::Vec2D& /*world*/) {}
    virtual void completeTransformers() {}

    // ---- Draggable tools: drags go to the tool itself ----
    virtual bool isDraggable() const { return false; }
    // False refuses (and cancels) the drag.
    virtual bool validateDrag(bool /*starting*/) { return true; }
    virtual void startDrag(const std::vector<StageItem*>& /*items*/,
                           const native::Vec2D& /*world*/) {}
    virtual void drag(const native::Vec2D& /*world*/) {}
    virtual void endDrag() {}
};

// Something that takes the pointer before tools and items while it holds the capture.
class StageMouseResponder {
public:
    virtual ~StageMouseResponder() = default;
    virtual bool onMouseDown(int /*button*/, const native::Vec2D& /*world*/) { return false; }
    virtual bool onCaptureMouseDrag(int /*button*/, const native::Vec2D& /*world*/) {
        return false;
    }
    virtual bool onCaptureMouseMove(const native::Vec2D& /*world*/) { return false; }
    virtual void onCaptureMouseUp(int /*button*/, const native::Vec2D& /*world*/) {}
    virtual void onCaptureMouseCancel() {}
    virtual void onDoubleClick(const native::Vec2D& /*world*/) {}
    // True: its drag starts without the click tolerance.
    virtual bool capturesDragImmediately() const { return false; }
};

// The duplicate-on-drag of a translation.
class DragDuplicator {
public:
    virtual ~DragDuplicator() = default;
    virtual void completeDrag() = 0;
};

}  // namespace kavo::editor
