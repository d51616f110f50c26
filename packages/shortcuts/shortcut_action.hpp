#pragma once

#include <string>
#include <string_view>

namespace kavo::shortcuts {

// A named editor action. Each built-in action is one shared value: actions compare by
// identity, so a handler tells them apart by address.
class ShortcutAction {
public:
    // `repeats`: a held key's repeats trigger the action again.
    explicit ShortcutAction(std::string name, bool repeats = false)
        : name_(std::move(name)), repeats_(repeats) {}
    virtual ~ShortcutAction() = default;
    ShortcutAction(const ShortcutAction&) = delete;
    ShortcutAction& operator=(const ShortcutAction&) = delete;

    const std::string& name() const { return name_; }
    bool repeats() const { return repeats_; }

private:
    std::string name_;
    bool repeats_;
};

// An action with an app-wide on/off value. The actions are shared constants; the value is
// the app's state beside them, so it changes through a constant action too.
class StatefulShortcutAction : public ShortcutAction {
public:
    using ShortcutAction::ShortcutAction;
    bool value() const { return value_; }
    void setValue(bool value) const { value_ = value; }

private:
    mutable bool value_ = false;
};

// An action whose key flips its value.
class ToggleAction : public StatefulShortcutAction {
public:
    using StatefulShortcutAction::StatefulShortcutAction;
    void toggle() const { setValue(!value()); }
};
using ToggleShortcutAction = ToggleAction;

// An action that acts while its keys are held: its value is true until they come up.
class HoldAction : public StatefulShortcutAction {
public:
    using StatefulShortcutAction::StatefulShortcutAction;
    bool isHeld() const { return value(); }
    void press() const { setValue(true); }
    void release() const { setValue(false); }
};
using HoldShortcutAction = HoldAction;

// The shared built-in actions known so far.
struct ShortcutActions {
    static const ShortcutAction& cancel();
    static const ShortcutAction& editMode();
    static ToggleAction& showActions();
    // The app-level actions.
    static const ShortcutAction& quit();
    static const ShortcutAction& closeTab();
    static const ShortcutAction& reopenClosedTab();
    static const ShortcutAction& nextFileTab();
    static const ShortcutAction& prevFileTab();
    static const ShortcutAction& copy();
    static const ShortcutAction& cut();
    static const ShortcutAction& paste();
    static const ShortcutAction& duplicate();
    static const ShortcutAction& copyStyles();
    static const ShortcutAction& pasteStyles();
    static const ShortcutAction& openUserConfig();
    // Held: Shift itself, and playing while the space bar is down.
    static HoldAction& shift();
    static HoldAction& play();
    // The built-in action of that name, or null.
    static const ShortcutAction* find(std::string_view name);
};

}  // namespace kavo::shortcuts
