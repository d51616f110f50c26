#include "shortcuts/shortcut_action.hpp"

namespace kavo::shortcuts {

const ShortcutAction& ShortcutActions::cancel() {
    static const ShortcutAction action("cancel");
    return action;
}

const ShortcutAction& ShortcutActions::editMode() {
    static const ShortcutAction action("edit-mode");
    return action;
}

ToggleAction& ShortcutActions::showActions() {
    static ToggleAction action("show-actions");
    return action;
}

const ShortcutAction* ShortcutActions::find(std::string_view name) {
    for (const ShortcutAction* action :
         {&cancel(), &editMode(), static_cast<const ShortcutAction*>(&showActions())}) {
        if (action->name() == name) return action;
    }
    return nullptr;
}

}  // namespace kavo::shortcuts
