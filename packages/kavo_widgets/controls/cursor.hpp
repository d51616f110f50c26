#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::ui {

class Cursor;

// One request on a Cursor's stack: a registered system cursor by name, or a
// view drawn at the pointer. The caller keeps it and removes it when its
// cursor should no longer apply; a request may outlive its Cursor (the cursor
// view went away), and removing it then does nothing.
class CursorInstance {
public:
    CursorInstance(Cursor& cursor, std::optional<std::string> cursorKey, ViewBuilder builder,
                   bool hideRequest);

    const std::optional<std::string>& cursorKey() const { return cursorKey_; }
    const ViewBuilder& builder() const { return builder_; }
    // Null once the request left its Cursor's stack or the Cursor is gone.
    Cursor* cursor() const { return cursor_; }
    bool isHideRequest() const { return hideRequest_; }

    void remove(bool update = true);

private:
    friend class Cursor;

    Cursor* cursor_;
    std::optional<std::string> cursorKey_;
    ViewBuilder builder_;
    bool hideRequest_;
};

// A stack of cursor requests of which the top one wins; tells the host what to
// show through the system cursor channel, sending only what changed. Listeners
// are notified after every update of the stack.
class Cursor : public utilities::ChangeNotifier {
public:
    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() override;

    std::shared_ptr<CursorInstance> withCursorKey(std::string key);
    std::shared_ptr<CursorInstance> withBuilder(ViewBuilder builder);
    // Hides the system cursor until the returned request is removed or another is pushed.
    std::shared_ptr<CursorInstance> hide();
    // Lifts a hide request that is on top.
    void show();
    bool isHidden() const;
    void remove(const CursorInstance& instance, bool update = true);

    const std::vector<std::shared_ptr<CursorInstance>>& instances() const { return instances_; }
    bool systemHidden() const { return systemHidden_; }
    const std::optional<std::string>& activeKey() const { return activeKey_; }

private:
    std::shared_ptr<CursorInstance> push(std::optional<std::string> key, ViewBuilder builder,
                                         bool hideRequest);
    void update();

    std::vector<std::shared_ptr<CursorInstance>> instances_;
    bool systemHidden_ = false;
    std::optional<std::string> activeKey_;
};

namespace detail {
// The inherited value CursorView provides.
struct CustomCursorValue {
    Cursor* cursor = nullptr;
    bool operator==(const CustomCursorValue&) const = default;
};
}  // namespace detail

// Gives descendants the Cursor of the nearest CursorView.
struct CustomCursor {
    static Cursor* of(View& from);
    static Cursor* find(const View& from);
};

// The host side of the system cursor: registers PNG cursors and switches,
// hides and shows the system cursor. The platform layer installs the channel
// client at start-up; tests install a recording fake.
class SystemCursorPlatform {
public:
    virtual ~SystemCursorPlatform() = default;
    virtual void registerCursor(const std::string& name, const std::vector<std::uint8_t>& pngBytes,
                                int hotX, int hotY, int width, int height) = 0;
    virtual void activateCursor(const std::string& name) = 0;
    virtual void resetCursor() = 0;
    virtual void hide() = 0;
    virtual void show() = 0;

    // The implementation in use; null until one is installed.
    static SystemCursorPlatform* instance();
    static void setInstance(std::shared_ptr<SystemCursorPlatform> platform);
};

// Free functions forwarding to the installed SystemCursorPlatform. Their
// completion is not observed; without a platform they log and do nothing.
namespace system_cursor {
void registerCursor(const std::string& name, const std::vector<std::uint8_t>& pngBytes, int hotX,
                    int hotY, int width, int height);
void activateCursor(const std::string& name);
void resetCursor();
void hide();
void show();
}  // namespace system_cursor

}  // namespace kavo::ui
