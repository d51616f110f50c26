#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace kavo::shortcuts {
enum class ShortcutKey : int;
}

namespace kavo::editor {

// The host's key-press channel: an application-wide event filter that turns the toolkit's
// key events into shortcut key codes for the app-wide listener list. Control plays the
// command key and Super the control key. Keys a listener acted on go no further.
class KeyPressChannel : public QObject {
public:
    using ResumeHandler = std::function<void(const std::vector<shortcuts::ShortcutKey>& pressed)>;

    // `onResume` runs when the application becomes active again, with the keys held then.
    explicit KeyPressChannel(ResumeHandler onResume = {});
    ~KeyPressChannel() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The shortcut key of a toolkit key; unknown when it has none.
    static shortcuts::ShortcutKey physicalToKey(int qtKey);
    // What the platform still reports as held on resume: only the modifiers, so every other
    // key counts as released.
    static std::vector<shortcuts::ShortcutKey> physicallyPressed();

private:
    ResumeHandler onResume_;
};

}  // namespace kavo::editor
