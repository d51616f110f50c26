#include "editor/platform/system_cursor_channel.hpp"

#include <memory>

namespace kavo::editor {

void SystemCursorChannel::registerCursor(const std::string& name,
                                         const std::vector<std::uint8_t>& pngBytes, int hotX,
                                         int hotY, int width, int height) {
    channel_.invokeMethod("registerCursor",
                          ChannelValue::Map{{"name", name},
                                            {"pngBytes", ChannelValue::Bytes(pngBytes)},
                                            {"hotX", hotX},
                                            {"hotY", hotY},
                                            {"width", width},
                                            {"height", height}});
}

void SystemCursorChannel::activateCursor(const std::string& name) {
    channel_.invokeMethod("activateCursor", ChannelValue::Map{{"name", name}});
}

void SystemCursorChannel::resetCursor() {
    channel_.invokeMethod("resetCursor");
}

void SystemCursorChannel::hide() {
    channel_.invokeMethod("hide");
}

void SystemCursorChannel::show() {
    channel_.invokeMethod("show");
}

void useSystemCursorChannel(HostBridge& bridge) {
    ui::SystemCursorPlatform::setInstance(std::make_shared<SystemCursorChannel>(bridge));
}

}  // namespace kavo::editor
