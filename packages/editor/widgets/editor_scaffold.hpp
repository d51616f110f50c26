#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "editor/kavo/kavo.hpp"

namespace kavo::editor {

// What a tap-down on the free part of the title row does.
enum class TitleTap { startDrag, toggleMaximized };

// The title row doubles as the window's title bar: a second tap-down soon after the previous
// one maximises or restores the window, any other starts a window drag. Each tap-down is
// compared with the one just before it.
class TitleRowTaps {
public:
    static constexpr std::chrono::milliseconds kMinGap{40};
    static constexpr std::chrono::milliseconds kMaxGap{300};

    TitleTap tapDown(std::chrono::microseconds now);

private:
    std::optional<std::chrono::microseconds> last_;
};

// What the scaffold's shortcut actions reach; the view supplies them.
struct EditorScaffoldHooks {
    std::function<bool(std::string_view)> featureFlag{};
    std::function<bool()> hasActiveFile{};
    // The file's script-assets palette; the search palette over a new search of the file.
    std::function<void()> openScriptPalette{};
    std::function<void()> openSearchPalette{};
    std::function<bool()> paletteOpen{};
    std::function<void()> closePalette{};
    // Opens the clear-editor-properties dialog and calls back when it closes.
    std::function<void(std::function<void()> closed)> showClearEditorProperties{};
};

// The scaffold's app-level actions: the script file palette, the search palette and the
// clear-editor-properties dialog. Asked by the controller while it lives.
class EditorScaffoldActions : public ShortcutActionDelegate {
public:
    // Adds itself to the controller's delegates (when given) until destroyed.
    EditorScaffoldActions(Kavo* kavo, EditorScaffoldHooks hooks);
    ~EditorScaffoldActions() override;
    EditorScaffoldActions(const EditorScaffoldActions&) = delete;
    EditorScaffoldActions& operator=(const EditorScaffoldActions&) = delete;

    void onShortcutAction(const shortcuts::ShortcutAction& action,
                          std::function<void(bool handled)> answer) override;

private:
    Kavo* kavo_;
    EditorScaffoldHooks hooks_;
};

}  // namespace kavo::editor
