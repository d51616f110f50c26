#include "editor/kavo/stage/design_stage_item.hpp"

#include <algorithm>

#include "editor/kavo/stage/stage.hpp"
#include "kavo_core/artboard/artboard.hpp"

namespace kavo::editor {

native::Color DesignStageItem::boundColorFor(const model::Artboard* artboard) {
    return artboard != nullptr && artboard->isComponent() ? kStagePurple : kStageBlue;
}

bool HideableStageItem::isCollapsedAway(StageViewport* viewport, bool allowSelected) {
    model::Component* c = visibilityComponent();
    if (c == nullptr || !c->isCollapsed()) return false;
    if (affectedByShowCollapsed()) {
        std::optional<bool> shows;
        if (viewport != nullptr) {
            shows = viewport->hasOption(ViewportOption::showCollapsed);
        } else if (Stage* s = stage()) {
            shows = s->showsCollapsed();
        }
        if (!shows || *shows) return false;
    }
    return !(allowSelected && isShownSelected());
}

bool HideableStageItem::isVisible(StageViewport* viewport) {
    Stage* s = stage();
    if (s != nullptr && s->isItemOutOfSpace(*this, viewport)) return false;
    if (isHiddenAsGuide(viewport)) return false;
    if (viewport != nullptr && hiddenInFinalPlayback() && s != nullptr && s->isPlaying() &&
        viewport->hasOption(ViewportOption::showFinalPlayback)) {
        return false;
    }
    auto option = viewportOption();
    bool optionShown = viewport == nullptr || !option || viewport->hasOption(*option);
    model::Component* c = visibilityComponent();
    if (c == nullptr) return optionShown;
    bool notCollapsed = viewport == nullptr || !isCollapsedAway(viewport);
    bool shown = (optionShown && notCollapsed) || isShownSelected();
    bool editorHidden =
        hiddenByOwnFlag() ? c->isEffectivelyEditorHidden() : c->isHiddenByInheritance();
    if (editorHidden || !shown) return false;
    model::Artboard* board = c->artboard();
    if (board == nullptr || !board->hasIsolatedComponents() || board->isInIsolationScope(*c)) {
        return true;
    }
    if (s == nullptr || !s->soloItems()) return false;
    const auto& solo = *s->soloItems();
    auto own = std::dynamic_pointer_cast<StageItem>(c->userData());
    return std::find(solo.begin(), solo.end(), this) != solo.end() ||
           (own && std::find(solo.begin(), solo.end(), own.get()) != solo.end());
}

}  // namespace kavo::editor
