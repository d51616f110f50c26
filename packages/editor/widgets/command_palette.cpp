#include "editor/widgets/command_palette.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace kavo::editor {

std::string PaletteLevel::focusLabel() const {
    return "CommandPaletteLevel " + std::to_string(id);
}

CommandPaletteNavigator::CommandPaletteNavigator(CommandPaletteNavigatorSettings settings)
    : settings_(std::move(settings)) {
    push(std::move(settings_.firstPalette), std::move(settings_.onFirstClose));
}

CommandPaletteNavigator::~CommandPaletteNavigator() {
    *alive_ = false;
    if (!disposed_) {
        try {
            dispose();
        } catch (...) {
            // An on-close failing while the popup is torn down has nobody left to tell.
        }
    }
}

void CommandPaletteNavigator::show(ui::ViewBuilder palette, std::function<void()> onClose) {
    push(std::move(palette), std::move(onClose));
}

void CommandPaletteNavigator::pop() {
    if (!tryPop()) close();
}

void CommandPaletteNavigator::close() {
    if (disposed_) return;
    if (settings_.close) settings_.close();
}

void CommandPaletteNavigator::push(ui::ViewBuilder palette, std::function<void()> onClose) {
    if (disposed_) throw std::logic_error("command palette opened after its popup closed");
    levels_.push_back(PaletteLevel{nextId_++, std::move(palette), std::move(onClose)});
    focusTopAfterFrame();
}

bool CommandPaletteNavigator::tryPop() {
    if (levels_.size() < 2) return false;
    // Taken off before its on-close runs, which may push or pop again.
    PaletteLevel removed = std::move(levels_.back());
    levels_.pop_back();
    focusTopAfterFrame();
    if (removed.onClose) removed.onClose();
    return true;
}

void CommandPaletteNavigator::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Walk our own copy: an on-close may call back into the navigator.
    std::vector<PaletteLevel> levels = std::move(levels_);
    levels_.clear();
    std::exception_ptr firstError;
    for (PaletteLevel& level : levels) {
        if (!level.onClose) continue;
        try {
            level.onClose();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

void CommandPaletteNavigator::focusTopAfterFrame() {
    auto focus = [this, alive = std::weak_ptr<bool>(alive_)] {
        auto still = alive.lock();
        if (!still || !*still || disposed_ || levels_.empty()) return;
        if (settings_.focusLevel) settings_.focusLevel(levels_.back().id);
    };
    if (settings_.afterFrame) {
        settings_.afterFrame(std::move(focus));
    } else {
        focus();
    }
}

QRectF commandPaletteRect(QSizeF available, QSizeF wanted, double top) {
    const double width = std::clamp(wanted.width(), 0.0, kCommandPaletteMaxWidth);
    const double height = std::clamp(wanted.height(), 0.0, std::max(0.0, available.height() - top));
    return QRectF((available.width() - width) / 2, top, width, height);
}

double commandPaletteTop(bool hasActiveFile, bool presentationMode) {
    if (!hasActiveFile) return 100;
    return 65 + (presentationMode ? 10 : 50);
}

}  // namespace kavo::editor
