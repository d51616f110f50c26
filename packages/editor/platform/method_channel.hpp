#pragma once

#include <string>

#include "editor/platform/host_bridge.hpp"

namespace kavo::editor {

// The application's end of a named method channel to the host.
class MethodChannel {
public:
    explicit MethodChannel(std::string name, HostBridge& bridge = HostBridge::instance())
        : name_(std::move(name)), bridge_(bridge) {}

    const std::string& name() const { return name_; }

    // The reply arrives on a later turn of the event loop; "not implemented"
    // when the host answers nothing on this channel.
    void invokeMethod(std::string method, ChannelValue arguments = {}, MethodReply onReply = {}) {
        bridge_.invokeHostMethod(name_, MethodCall{std::move(method), std::move(arguments)},
                                 std::move(onReply));
    }
    // Answers the host's calls on this channel; an empty handler removes it.
    void setMethodCallHandler(MethodHandler handler) {
        bridge_.setApplicationMethodHandler(name_, std::move(handler));
    }

private:
    std::string name_;
    HostBridge& bridge_;
};

}  // namespace kavo::editor
