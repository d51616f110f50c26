#pragma once

#include "editor/platform/method_channel.hpp"
#include "kavo_widgets/controls/cursor.hpp"

namespace kavo::editor {

// The channel on which the application asks the host for system cursors.
inline constexpr const char* kCursorChannelName = "kavo/cursor";

// The application's cursor platform: each request becomes a method call on the
// cursor channel; completions are not observed.
class SystemCursorChannel : public ui::SystemCursorPlatform {
public:
    explicit SystemCursorChannel(HostBridge& bridge = HostBridge::instance())
        : channel_(kCursorChannelName, bridge) {}

    void registerCursor(const std::string& name, const std::vector<std::uint8_t>& pngBytes,
                        int hotX, int hotY, int width, int height) override;
    void activateCursor(const std::string& name) override;
    void resetCursor() override;
    void hide() override;
    void show() override;

private:
    MethodChannel channel_;
};

// Makes the cursor channel the cursor platform of the view layer.
void useSystemCursorChannel(HostBridge& bridge = HostBridge::instance());

}  // namespace kavo::editor
