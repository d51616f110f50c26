// The controller's key routing: pressed keys, selection mode, held actions and the
// app-level actions.
#include <algorithm>

#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "editor/kavo/selection_context.hpp"
#include "shortcuts/key_binding.hpp"
#include "shortcuts/shortcut_action.hpp"
#include "shortcuts/shortcut_key.hpp"
#include "utilities/environment/environment.hpp"

namespace kavo::editor {

namespace {

using shortcuts::ShortcutAction;
using shortcuts::ShortcutKey;

bool listsAction(const std::vector<const ShortcutAction*>& actions, const ShortcutAction* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

}  // namespace

DialogState& DialogState::instance() {
    static DialogState state;
    return state;
}

void Kavo::registerKeyListener() {
    keyBinding_ = &shortcuts::defaultKeyBinding();
    useNewShortcuts_ = utilities::getBoolVariable("ENABLE_NEW_SHORTCUTS", false);
    keyListenerId_ = shortcuts::Shortcuts::instance().addListener(
        [this](ShortcutKey key, bool isDown, bool isRepeat) {
            return _onRawKeyPress(key, isDown, isRepeat);
        },
        0);
}

void Kavo::unregisterKeyListener() {
    shortcuts::Shortcuts::instance().removeListener(keyListenerId_);
}

bool Kavo::_onRawKeyPress(ShortcutKey key, bool isDown, bool isRepeat) {
    OpenFileContext* file = activeFile_.value();
    if (file != nullptr) file->delaySleep();
    std::erase(pressedKeys_, key);
    if (isDown) pressedKeys_.push_back(key);
    if (key == ShortcutKey::systemCmd) commandDown_ = isDown;
    if (key == ShortcutKey::shift && isDown) {
        selectionMode_.setValue(SelectionMode::range);
    } else {
        selectionMode_.setValue(commandDown_ ? SelectionMode::multi : SelectionMode::single);
    }

    const bool unfocused = appUnfocused();
    if (isDown && unfocused) return false;
    if (isDown && file != nullptr && file->textKeyFocusHandler.value() != nullptr &&
        !shortcuts::isModifier(key)) {
        return false;
    }
    if (DialogState::instance().isOpen()) return false;

    std::vector<const ShortcutAction*> found;
    if (!pressedKeys_.empty() && keyBinding_ != nullptr) {
        found = keyBinding_->lookupAction(pressedKeys_, pressedKeys_.back(), useNewShortcuts_);
    }
    if (isRepeat) {
        // A repeat never releases what is held.
        for (const auto* action : activeActions_) {
            if (dynamic_cast<const shortcuts::HoldAction*>(action) && !listsAction(found, action))
                found.push_back(action);
        }
    }
    std::vector<const ShortcutAction*> toTrigger;
    if (isDown) {
        for (const auto* action : found) {
            if (!isRepeat || action->repeats()) toTrigger.push_back(action);
        }
    }
    for (const auto* action : std::vector(activeActions_)) {
        if (listsAction(found, action)) continue;
        auto cancelled = std::find(cancelledPresses_.begin(), cancelledPresses_.end(), action);
        if (cancelled != cancelledPresses_.end()) {
            cancelledPresses_.erase(cancelled);
            continue;
        }
        const auto* stateful = dynamic_cast<const shortcuts::StatefulShortcutAction*>(action);
        if (stateful && !dynamic_cast<const shortcuts::ToggleAction*>(action)) stateful->setValue(false);
        OpenFileContext* current = activeFile_.value();
        if (!unfocused && current != nullptr) current->releaseAction(*action);
    }
    activeActions_ = std::move(found);
    for (const auto* action : toTrigger) triggerAction(*action);
    return !toTrigger.empty();
}

void Kavo::triggerAction(const ShortcutAction& action) {
    OpenFileContext* file = activeFile_.value();
    if (file != nullptr && file->triggerAction(action)) return;
    applyAppAction(action);
    askDelegates(&action, 0);
}

bool Kavo::applyAppAction(const ShortcutAction& action) {
    using A = shortcuts::ShortcutActions;
    if (const auto* toggle = dynamic_cast<const shortcuts::ToggleAction*>(&action)) {
        toggle->toggle();
    } else if (const auto* stateful = dynamic_cast<const shortcuts::StatefulShortcutAction*>(&action)) {
        stateful->setValue(true);
    } else if (&action == &A::quit()) {
        shutdown(ShutdownKind::quit);
    } else if (&action == &A::closeTab()) {
        if (selectedTab_ == homeTab()) {
            if (closeWindow_) closeWindow_();
        } else if (selectedTab_) {
            closeTab(selectedTab_);
        }
    } else if (&action == &A::reopenClosedTab()) {
        reopenClosedTab();
    } else if (&action == &A::nextFileTab()) {
        cycleFileTab(1);
    } else if (&action == &A::prevFileTab()) {
        cycleFileTab(-1);
    } else {
        return false;
    }
    return true;
}

void Kavo::askDelegates(const ShortcutAction* action, std::size_t from) {
    if (from >= shortcutDelegates_.size()) return;
    ShortcutActionDelegate* delegate = shortcutDelegates_[from];
    std::weak_ptr<bool> alive = alive_;
    auto answered = std::make_shared<bool>(false);
    delegate->onShortcutAction(*action, [this, alive, action, delegate, answered](bool handled) {
        // One answer per question; a controller that went meanwhile asks no one further.
        if (std::exchange(*answered, true) || handled || !alive.lock()) return;
        // The delegate may have been removed (or others added) while it thought.
        auto at = std::find(shortcutDelegates_.begin(), shortcutDelegates_.end(), delegate);
        if (at == shortcutDelegates_.end()) return;
        auto next = static_cast<std::size_t>(at - shortcutDelegates_.begin()) + 1;
        guarded([&] { askDelegates(action, next); });
    });
}

void Kavo::addShortcutDelegate(ShortcutActionDelegate* delegate) {
    if (delegate != nullptr && std::find(shortcutDelegates_.begin(), shortcutDelegates_.end(),
                                         delegate) == shortcutDelegates_.end()) {
        shortcutDelegates_.push_back(delegate);
    }
}

void Kavo::removeShortcutDelegate(ShortcutActionDelegate* delegate) {
    std::erase(shortcutDelegates_, delegate);
}

void Kavo::reconcileOnResume(const std::vector<ShortcutKey>& physicallyPressed) {
    for (ShortcutKey key : std::vector(pressedKeys_)) {
        if (std::find(physicallyPressed.begin(), physicallyPressed.end(), key) ==
            physicallyPressed.end()) {
            _onRawKeyPress(key, false, false);
        }
    }
    if (keyBinding_ == nullptr) return;
    for (const auto* released : keyBinding_->reconcileHoldActions(physicallyPressed)) {
        std::erase(activeActions_, static_cast<const ShortcutAction*>(released));
    }
}

void Kavo::cancelPress() {
    const ShortcutAction* play = &shortcuts::ShortcutActions::play();
    if (listsAction(activeActions_, play) && !listsAction(cancelledPresses_, play)) {
        cancelledPresses_.push_back(play);
    }
}

}  // namespace kavo::editor
