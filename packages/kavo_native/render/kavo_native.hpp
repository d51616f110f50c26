#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavo::utilities {
class TimerSource;
}

namespace kavo::native {

class KavoNativeChannel;
class KavoNativeFFI;
class NativeRuntime;

// The one-time start of the native runtime. Every caller shares the first
// initialisation; callers that come while it runs get the same outcome.
class KavoNative {
public:
    KavoNative(NativeRuntime& runtime, KavoNativeChannel& channel, utilities::TimerSource& timers);
    ~KavoNative();

    // The process-wide one, over NativeRuntime::instance(); the host sets it up.
    static KavoNative& process(KavoNativeChannel& channel, utilities::TimerSource& timers);

    void init(std::function<void(bool)> done);
    bool isAvailable() const { return available_; }
    // Throws std::logic_error before init has made the instance.
    KavoNativeFFI& instance() const;

    // Runs once the runtime is ready (the text engine starts here).
    std::function<void()> onReady;

private:
    NativeRuntime& runtime_;
    KavoNativeChannel& channel_;
    utilities::TimerSource& timers_;
    std::unique_ptr<KavoNativeFFI> instance_;
    bool available_ = false;
    bool started_ = false;
    std::optional<bool> outcome_;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace kavo::native
