#pragma once

#include <optional>

#include "editor/kavo/stage/stage_item.hpp"
#include "editor/kavo/stage/stage_viewport.hpp"

namespace kavo::editor {

// An item of the design stage.
class DesignStageItem : public StageItem {
public:
    // Purple for a component artboard, else blue.
    static native::Color boundColorFor(const model::Artboard* artboard);
};

// An item that viewport options, collapsing, final playback, the editor-hidden flags and
// isolation can hide.
class HideableStageItem : public DesignStageItem {
public:
    bool isVisible(StageViewport* viewport = nullptr) override;
    // Collapsed away: its component is collapsed (an inactive child of a solo) and collapsed
    // things are not shown; with allowSelected a selected, hovered or highlighted item stays.
    bool isCollapsedAway(StageViewport* viewport, bool allowSelected = true);

    // The component whose flags and collapse decide; the item's component by default.
    virtual model::Component* visibilityComponent() const { return component(); }
    model::Component* guideComponent() const override { return visibilityComponent(); }
    virtual bool affectedByShowCollapsed() const { return isEditorControl(); }
    virtual bool hiddenInFinalPlayback() const { return isEditorControl(); }
    // False for kinds that only follow their parents' hidden flags.
    virtual bool hiddenByOwnFlag() const { return true; }
    // The option that shows the kind; none shows it always.
    virtual std::optional<ViewportOption> viewportOption() const { return std::nullopt; }
};

}  // namespace kavo::editor
