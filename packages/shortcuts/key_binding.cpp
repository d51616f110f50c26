#include "shortcuts/key_binding.hpp"

#include <algorithm>
#include <memory>

#include "shortcuts/shortcut_action.hpp"

namespace kavo::shortcuts {

namespace {

bool containsKey(const std::vector<ShortcutKey>& keys, ShortcutKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool allDown(const std::vector<ShortcutKey>& keys, const std::vector<ShortcutKey>& pressed) {
    return std::all_of(keys.begin(), keys.end(),
                       [&](ShortcutKey key) { return containsKey(pressed, key); });
}

std::vector<ShortcutKey> keysWhere(const std::vector<ShortcutKey>& keys, bool modifiers) {
    std::vector<ShortcutKey> result;
    for (ShortcutKey key : keys) {
        if (isModifier(key) == modifiers) result.push_back(key);
    }
    std::sort(result.begin(), result.end());
    return result;
}

bool bindingMatches(const ShortcutKeyBinding::Entry& entry, const std::vector<ShortcutKey>& pressed,
                    ShortcutKey lastKey, bool useNew) {
    if (dynamic_cast<const HoldAction*>(entry.action) != nullptr) return allDown(entry.keys, pressed);
    if (keysWhere(entry.keys, true) != keysWhere(pressed, true)) return false;
    auto others = keysWhere(entry.keys, false);
    if (!useNew) return others == keysWhere(pressed, false);
    return others.size() == 1 && others[0] == lastKey;
}

}  // namespace

std::vector<const ShortcutAction*> ShortcutKeyBinding::lookupAction(
    const std::vector<ShortcutKey>& pressedKeys, ShortcutKey lastKey, bool useNew) const {
    std::vector<const ShortcutAction*> found;
    if (pressedKeys.empty()) return found;
    for (const auto& entry : entries_) {
        if (std::find(found.begin(), found.end(), entry.action) != found.end()) continue;
        if (bindingMatches(entry, pressedKeys, lastKey, useNew)) found.push_back(entry.action);
    }
    return found;
}

std::vector<const HoldAction*> ShortcutKeyBinding::reconcileHoldActions(
    const std::vector<ShortcutKey>& pressedKeys) const {
    std::vector<const HoldAction*> released;
    for (const auto& entry : entries_) {
        const auto* hold = dynamic_cast<const HoldAction*>(entry.action);
        if (hold == nullptr || !hold->isHeld() || allDown(entry.keys, pressedKeys)) continue;
        hold->release();
        released.push_back(hold);
    }
    return released;
}

const ShortcutKeyBinding& defaultKeyBinding() {
    using A = ShortcutActions;
    using K = ShortcutKey;
    static const ShortcutKeyBinding binding({
        {&A::shift(), {K::shift}},
        {&A::play(), {K::space}},
        {&A::cancel(), {K::escape}},
        {&A::quit(), {K::systemCmd, K::q}},
        {&A::closeTab(), {K::systemCmd, K::w}},
        {&A::reopenClosedTab(), {K::systemCmd, K::shift, K::t}},
        {&A::nextFileTab(), {K::ctrl, K::tab}},
        {&A::prevFileTab(), {K::ctrl, K::shift, K::tab}},
        {&A::copy(), {K::systemCmd, K::c}},
        {&A::cut(), {K::systemCmd, K::x}},
        {&A::paste(), {K::systemCmd, K::v}},
        {&A::duplicate(), {K::systemCmd, K::d}},
        {&A::copyStyles(), {K::systemCmd, K::alt, K::c}},
        {&A::pasteStyles(), {K::systemCmd, K::alt, K::v}},
    });
    return binding;
}

Shortcuts& Shortcuts::instance() {
    static Shortcuts shortcuts;
    return shortcuts;
}

int Shortcuts::addListener(Listener listener, int priority) {
    auto at = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const Registered& r) { return r.priority < priority; });
    int id = nextId_++;
    listeners_.insert(at, Registered{id, priority, std::make_shared<Listener>(std::move(listener))});
    return id;
}

void Shortcuts::removeListener(int id) {
    std::erase_if(listeners_, [&](const Registered& r) { return r.id == id; });
}

bool Shortcuts::dispatch(ShortcutKey key, bool isDown, bool isRepeat) {
    // A listener may add or remove listeners: walk a copy, skipping the removed.
    auto walked = listeners_;
    for (const auto& registered : walked) {
        bool present = std::any_of(listeners_.begin(), listeners_.end(),
                                   [&](const Registered& r) { return r.id == registered.id; });
        if (present && (*registered.listener)(key, isDown, isRepeat)) return true;
    }
    return false;
}

bool Shortcuts::handleCode(int code) {
    ShortcutKey key = shortcutKeyFromCode(code & ~(kRepeatFlag | kKeyUpFlag));
    if (key == ShortcutKey::unknown) return false;
    return dispatch(key, (code & kKeyUpFlag) == 0, (code & kRepeatFlag) != 0);
}

int Shortcuts::encode(ShortcutKey key, bool isDown, bool isRepeat) {
    return static_cast<int>(key) | (isDown ? 0 : kKeyUpFlag) | (isRepeat ? kRepeatFlag : 0);
}

}  // namespace kavo::shortcuts
