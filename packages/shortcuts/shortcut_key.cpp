#include "shortcuts/shortcut_key.hpp"

namespace kavo::shortcuts {

bool isModifier(ShortcutKey key) {
    return key == ShortcutKey::systemCmd || key == ShortcutKey::ctrl || key == ShortcutKey::shift ||
           key == ShortcutKey::alt;
}

ShortcutKey shortcutKeyFromCode(int code) {
    bool named = code >= static_cast<int>(ShortcutKey::systemCmd) &&
                 code <= static_cast<int>(ShortcutKey::down);
    bool letter = code >= 'A' && code <= 'Z';
    bool digit = code >= '0' && code <= '9';
    return named || letter || digit ? static_cast<ShortcutKey>(code) : ShortcutKey::unknown;
}

}  // namespace kavo::shortcuts
