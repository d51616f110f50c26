#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRectF>

#include "kavo_widgets/framework/view.hpp"

namespace kavo::editor {

// One palette of the navigator's stack; only the top one is shown and focused.
struct PaletteLevel {
    int id = 0;
    ui::ViewBuilder palette{};
    std::function<void()> onClose{};
    // "CommandPaletteLevel " and the id: the label of the level's focus scope.
    std::string focusLabel() const;
};

struct CommandPaletteNavigatorSettings {
    // From the window's top to the palette, in logical pixels.
    double top = 0;
    ui::ViewBuilder firstPalette{};
    std::function<void()> onFirstClose{};
    // Closes the whole popup.
    std::function<void()> close{};
    // Runs a callback after the current frame (the view tree's post-frame callbacks); at once
    // when empty.
    std::function<void(std::function<void()>)> afterFrame{};
    // Gives the keyboard to the level with this id.
    std::function<void(int id)> focusLevel{};
};

// The stack of palette levels shown in one popup, so a palette can open a sub-palette and go
// back. Palette views reach it through the three notifications below.
class CommandPaletteNavigator {
public:
    explicit CommandPaletteNavigator(CommandPaletteNavigatorSettings settings);
    ~CommandPaletteNavigator();
    CommandPaletteNavigator(const CommandPaletteNavigator&) = delete;
    CommandPaletteNavigator& operator=(const CommandPaletteNavigator&) = delete;

    const std::vector<PaletteLevel>& levels() const { return levels_; }
    const PaletteLevel* top() const { return levels_.empty() ? nullptr : &levels_.back(); }
    double topOffset() const { return settings_.top; }

    // A palette asked for a sub-palette. Throws std::logic_error once disposed (an on-close
    // that opens a palette while the popup goes away).
    void show(ui::ViewBuilder palette, std::function<void()> onClose = {});
    // A palette asked to go back; the whole popup closes when there is nothing to go back to.
    void pop();
    // A palette asked to close the popup.
    void close();

    // Removes the top level unless it is the only one; false when nothing was removed.
    bool tryPop();
    // Runs every level's on-close and empties the stack; the popup owner calls it on closing.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    void push(ui::ViewBuilder palette, std::function<void()> onClose);
    void focusTopAfterFrame();

    CommandPaletteNavigatorSettings settings_;
    std::vector<PaletteLevel> levels_;
    int nextId_ = 0;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Where the palette sits in the popup: at most 500 wide, at most the height below `top`,
// centred across the width at `top`.
QRectF commandPaletteRect(QSizeF available, QSizeF wanted, double top);
inline constexpr double kCommandPaletteMaxWidth = 500;

// The palette's distance below the scaffold's top: lower under the editor's toolbar, higher in
// the presentation mode, which has none.
double commandPaletteTop(bool hasActiveFile, bool presentationMode);

}  // namespace kavo::editor
