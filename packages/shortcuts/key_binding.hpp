#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shortcuts/shortcut_key.hpp"

namespace kavo::shortcuts {

class HoldAction;
class ShortcutAction;

// Which keys trigger which actions.
//
// A hold action is selected while all of its keys are down, whatever else is. Any other
// action needs its modifiers exactly; its other keys must be exactly the keys down (the
// original mode) or, in the new mode, the last key pressed (other keys still down are
// ignored, so a quick second shortcut works before the first key is up).
class ShortcutKeyBinding {
public:
    struct Entry {
        const ShortcutAction* action = nullptr;
        std::vector<ShortcutKey> keys;
    };

    explicit ShortcutKeyBinding(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // The selected actions in table order, each once; empty for no keys.
    std::vector<const ShortcutAction*> lookupAction(const std::vector<ShortcutKey>& pressedKeys,
                                                    ShortcutKey lastKey, bool useNew) const;
    // The held actions whose keys are no longer all down; their values are set to false.
    std::vector<const HoldAction*> reconcileHoldActions(
        const std::vector<ShortcutKey>& pressedKeys) const;

private:
    std::vector<Entry> entries_;
};

// The app-wide bindings.
const ShortcutKeyBinding& defaultKeyBinding();

// The app-wide list of key listeners fed by the host's key-press channel.
class Shortcuts {
public:
    using Listener = std::function<bool(ShortcutKey key, bool isDown, bool isRepeat)>;
    static constexpr int kRepeatFlag = 0x20000;
    static constexpr int kKeyUpFlag = 0x40000;

    static Shortcuts& instance();

    // Higher priorities are asked first; equal ones in the order they were added.
    int addListener(Listener listener, int priority = 0);
    void removeListener(int id);
    // Offers the key to the listeners until one answers true; true when one did.
    bool dispatch(ShortcutKey key, bool isDown, bool isRepeat);
    // A channel code: the key's code plus the repeat and key-up flags. Unknown keys are dropped.
    bool handleCode(int code);
    static int encode(ShortcutKey key, bool isDown, bool isRepeat);

private:
    struct Registered {
        int id;
        int priority;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Registered> listeners_;
    int nextId_ = 1;
};

}  // namespace kavo::shortcuts
