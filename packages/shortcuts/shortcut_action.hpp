#pragma once

#include <string>
#include <string_view>

namespace kavo::shortcuts {

// A named editor action. Each built-in action is one shared value: actions compare by
// identity, so a handler tells them apart by address.
class ShortcutAction {
public:
    explicit ShortcutAction(std::string name) : name_(std::move(name)) {}
    virtual ~ShortcutAction() = default;
    ShortcutAction(const ShortcutAction&) = delete;
    ShortcutAction& operator=(const ShortcutAction&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// An action whose key flips an app-wide on/off value.
class ToggleAction : public ShortcutAction {
public:
    using ShortcutAction::ShortcutAction;
    bool value() const { return value_; }
    void setValue(bool value) { value_ = value; }
    void toggle() { value_ = !value_; }

private:
    bool value_ = false;
};

// An action that acts while its key is held; released when the key comes up.
class HoldAction : public ShortcutAction {
public:
    using ShortcutAction::ShortcutAction;
    bool isHeld() const { return held_; }
    void press() { held_ = true; }
    void release() { held_ = false; }

private:
    bool held_ = false;
};

// The shared built-in actions known so far.
struct ShortcutActions {
    static const ShortcutAction& cancel();
    static const ShortcutAction& editMode();
    static ToggleAction& showActions();
    // The built-in action of that name, or null.
    static const ShortcutAction* find(std::string_view name);
};

}  // namespace kavo::shortcuts
