#pragma once

#include <map>
#include <optional>
#include <string>

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include "editor/platform/host_bridge.hpp"

namespace kavo::editor {

// The desktop host's side of the cursor channel: keeps the registered PNG
// cursors and sets them on the window. Hiding is independent of the active
// cursor: showing again brings back whichever cursor is active. A cursor
// activated before its registration arrives shows once it is registered.
class DesktopCursorHost {
public:
    DesktopCursorHost(HostBridge& bridge, QWidget& window);
    DesktopCursorHost(const DesktopCursorHost&) = delete;
    DesktopCursorHost& operator=(const DesktopCursorHost&) = delete;
    ~DesktopCursorHost();

    bool hidden() const { return hidden_; }
    const std::optional<std::string>& activeName() const { return activeName_; }
    bool isRegistered(const std::string& name) const { return cursors_.count(name) != 0; }

private:
    void handle(const MethodCall& call, const MethodReply& reply);
    void apply();

    HostBridge& bridge_;
    QPointer<QWidget> window_;
    std::map<std::string, QCursor> cursors_;
    std::optional<std::string> activeName_;
    bool hidden_ = false;
};

}  // namespace kavo::editor
