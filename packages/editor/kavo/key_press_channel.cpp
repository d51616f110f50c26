#include "editor/kavo/key_press_channel.hpp"

#include <QGuiApplication>
#include <QKeyEvent>

#include "editor/kavo/error_policy.hpp"
#include "shortcuts/key_binding.hpp"
#include "shortcuts/shortcut_key.hpp"

namespace kavo::editor {

using shortcuts::ShortcutKey;

KeyPressChannel::KeyPressChannel(ResumeHandler onResume) : onResume_(std::move(onResume)) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyPressChannel::~KeyPressChannel() {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

ShortcutKey KeyPressChannel::physicalToKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Control: return ShortcutKey::systemCmd;
        case Qt::Key_Meta: return ShortcutKey::ctrl;
        case Qt::Key_Shift: return ShortcutKey::shift;
        case Qt::Key_Alt: return ShortcutKey::alt;
        case Qt::Key_Escape: return ShortcutKey::escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return ShortcutKey::tab;
        case Qt::Key_Space: return ShortcutKey::space;
        case Qt::Key_Return:
        case Qt::Key_Enter: return ShortcutKey::enter;
        case Qt::Key_Backspace: return ShortcutKey::backspace;
        case Qt::Key_Delete: return ShortcutKey::del;
        case Qt::Key_Left: return ShortcutKey::left;
        case Qt::Key_Right: return ShortcutKey::right;
        case Qt::Key_Up: return ShortcutKey::up;
        case Qt::Key_Down: return ShortcutKey::down;
        default: break;
    }
    // The toolkit's letter and digit codes are their upper-case characters, as ours are.
    return shortcuts::shortcutKeyFromCode(qtKey >= Qt::Key_0 && qtKey <= Qt::Key_Z ? qtKey : 0);
}

std::vector<ShortcutKey> KeyPressChannel::physicallyPressed() {
    std::vector<ShortcutKey> keys;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (held & Qt::ControlModifier) keys.push_back(ShortcutKey::systemCmd);
    if (held & Qt::MetaModifier) keys.push_back(ShortcutKey::ctrl);
    if (held & Qt::ShiftModifier) keys.push_back(ShortcutKey::shift);
    if (held & Qt::AltModifier) keys.push_back(ShortcutKey::alt);
    return keys;
}

bool KeyPressChannel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationStateChange && onResume_ &&
        QGuiApplication::applicationState() == Qt::ApplicationActive) {
        guarded([&] { onResume_(physicallyPressed()); });
        return false;
    }
    const bool press = event->type() == QEvent::KeyPress;
    // A key event travels from the window to its widgets: the window's copy is the one.
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWindowType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key repeats as release-press pairs; only the presses count, as repeats.
    if (!press && key->isAutoRepeat()) return false;
    ShortcutKey shortcut = physicalToKey(key->key());
    if (shortcut == ShortcutKey::unknown) return false;
    bool handled = false;
    guarded([&] {
        handled = shortcuts::Shortcuts::instance().handleCode(
            shortcuts::Shortcuts::encode(shortcut, press, key->isAutoRepeat()));
    });
    return handled;
}

}  // namespace kavo::editor
