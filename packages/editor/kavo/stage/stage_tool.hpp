#pragma once

#include <vector>

#include "editor/kavo/stage/stage_draw_pass.hpp"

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
};

}  // namespace kavo::editor
