#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/platform/host_bridge.hpp"

namespace kavo::editor::testing {

// A turn-by-turn event loop for bridges under test.
class ManualLoop {
public:
    HostBridge::Poster poster() {
        return [this](std::function<void()> work) { queue_.push_back(std::move(work)); };
    }
    // Runs everything queued, including work queued while running.
    void run() {
        while (!queue_.empty()) {
            auto work = std::move(queue_.front());
            queue_.pop_front();
            work();
        }
    }
    std::size_t pending() const { return queue_.size(); }

private:
    std::deque<std::function<void()>> queue_;
};

// A host that records every call on one channel and answers success.
class RecordingHost {
public:
    RecordingHost(HostBridge& bridge, const std::string& channel) {
        bridge.setHostMethodHandler(channel, [this](const MethodCall& call, MethodReply reply) {
            calls.push_back(call);
            reply(MethodResponse::success());
        });
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
    std::vector<MethodCall> calls;
};

}  // namespace kavo::editor::testing
