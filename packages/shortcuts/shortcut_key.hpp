#pragma once

#include <string_view>

namespace kavo::shortcuts {

// The keys shortcuts are made of; the value is the key's code on the key-press channel.
// systemCmd is the primary modifier (Control on this desktop), ctrl the secondary (Super).
enum class ShortcutKey : int {
    unknown = 0,
    systemCmd = 1,
    ctrl = 2,
    shift = 3,
    alt = 4,
    escape = 5,
    tab = 6,
    space = 7,
    enter = 8,
    backspace = 9,
    del = 10,
    left = 11,
    right = 12,
    up = 13,
    down = 14,
    digit0 = '0',
    digit9 = '9',
    a = 'A',
    c = 'C',
    d = 'D',
    q = 'Q',
    s = 'S',
    t = 'T',
    v = 'V',
    w = 'W',
    x = 'X',
    z = 'Z',
};

bool isModifier(ShortcutKey key);
// The key of a channel code; unknown for codes that name no key. Letters and digits are
// valid throughout their ranges even where no enumerator names them.
ShortcutKey shortcutKeyFromCode(int code);

}  // namespace kavo::shortcuts
