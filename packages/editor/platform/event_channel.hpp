#pragma once

#include <functional>
#include <string>

#include "editor/platform/host_bridge.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

// The application's end of a named event channel from the host. The host is
// asked to start sending when the first listener arrives and to stop when the
// last one leaves.
class EventChannel {
public:
    explicit EventChannel(std::string name, HostBridge& bridge = HostBridge::instance())
        : name_(std::move(name)), bridge_(bridge) {}

    const std::string& name() const { return name_; }

    // Releasing the subscription stops listening.
    [[nodiscard]] utilities::Subscription listen(
        std::function<void(const ChannelValue&)> onEvent,
        std::function<void(const std::string& code, const std::string& message)> onError = {},
        std::function<void()> onDone = {}) {
        const auto id =
            bridge_.listen(name_, std::move(onEvent), std::move(onError), std::move(onDone));
        HostBridge* bridge = &bridge_;
        return utilities::Subscription([bridge, alive = bridge_.lifetime(), id] {
            if (!alive.expired()) bridge->cancel(id);
        });
    }

private:
    std::string name_;
    HostBridge& bridge_;
};

}  // namespace kavo::editor
