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

#define KAVO_APP_ACTION(function, text, repeats)      \
    const ShortcutAction& ShortcutActions::function() { \
        static const ShortcutAction action(text, repeats); \
        return action;                                   \
    }
KAVO_APP_ACTION(quit, "quit", false)
KAVO_APP_ACTION(closeTab, "close-tab", false)
KAVO_APP_ACTION(reopenClosedTab, "reopen-closed-tab", false)
KAVO_APP_ACTION(nextFileTab, "next-file-tab", true)
KAVO_APP_ACTION(prevFileTab, "prev-file-tab", true)
KAVO_APP_ACTION(copy, "copy", false)
KAVO_APP_ACTION(cut, "cut", false)
KAVO_APP_ACTION(paste, "paste", true)
KAVO_APP_ACTION(duplicate, "duplicate", true)
KAVO_APP_ACTION(copyStyles, "copy-styles", false)
KAVO_APP_ACTION(pasteStyles, "paste-styles", false)
KAVO_APP_ACTION(openUserConfig, "open-user-config", false)
#undef KAVO_APP_ACTION

HoldAction& ShortcutActions::shift() {
    static HoldAction action("shift");
    return action;
}

HoldAction& ShortcutActions::play() {
    static HoldAction action("play");
    return action;
}

const ShortcutAction* ShortcutActions::find(std::string_view name) {
    for (const ShortcutAction* action :
         {&cancel(), &editMode(), static_cast<const ShortcutAction*>(&showActions()), &quit(),
          &closeTab(), &reopenClosedTab(), &nextFileTab(), &prevFileTab(), &copy(), &cut(),
          &paste(), &duplicate(), &copyStyles(), &pasteStyles(), &openUserConfig(),
          static_cast<const ShortcutAction*>(&shift()),
          static_cast<const ShortcutAction*>(&play())}) {
        if (action->name() == name) return action;
    }
    return nullptr;
}

}  // namespace kavo::shortcuts
