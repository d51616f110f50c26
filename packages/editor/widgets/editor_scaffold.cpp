#include "editor/widgets/editor_scaffold.hpp"

#include <utility>

#include "shortcuts/shortcut_action.hpp"

namespace kavo::editor {

TitleTap TitleRowTaps::tapDown(std::chrono::microseconds now) {
    const auto previous = std::exchange(last_, now);
    if (!previous) return TitleTap::startDrag;
    const auto gap = now - *previous;
    return gap > kMinGap && gap < kMaxGap ? TitleTap::toggleMaximized : TitleTap::startDrag;
}

EditorScaffoldActions::EditorScaffoldActions(Kavo* kavo, EditorScaffoldHooks hooks)
    : kavo_(kavo), hooks_(std::move(hooks)) {
    if (kavo_) kavo_->addShortcutDelegate(this);
}

EditorScaffoldActions::~EditorScaffoldActions() {
    if (kavo_) kavo_->removeShortcutDelegate(this);
}

void EditorScaffoldActions::onShortcutAction(const shortcuts::ShortcutAction& action,
                                             std::function<void(bool handled)> answer) {
    const std::string& name = action.name();
    if (name == "file-palette") {
        if (!hooks_.featureFlag || !hooks_.featureFlag("ENABLE_SCRIPTING")) return answer(false);
        // Handled with no file open too, so no later delegate takes it.
        if (hooks_.hasActiveFile && hooks_.hasActiveFile() && hooks_.openScriptPalette) {
            hooks_.openScriptPalette();
        }
        return answer(true);
    }
    if (name == "search") {
        if (hooks_.paletteOpen && hooks_.paletteOpen()) {
            if (hooks_.closePalette) hooks_.closePalette();
        } else if (hooks_.openSearchPalette) {
            hooks_.openSearchPalette();
        }
        return answer(true);
    }
    if (name == "clearEditorCache") {
        if (!hooks_.showClearEditorProperties) return answer(true);
        hooks_.showClearEditorProperties([answer = std::move(answer)] { answer(true); });
        return;
    }
    answer(false);
}

}  // namespace kavo::editor
