#pragma once

namespace kavo::core {

// Who reports a keyed callback: a state-machine or animation controller, a
// panel, or nothing.
class CallbackReporter {
public:
    virtual ~CallbackReporter() = default;
};

// What accompanies a callback: the reporter and the delay in seconds since
// the key frame (0 when fired by hand).
struct CallbackData {
    CallbackReporter* reporter = nullptr;
    double delay = 0.0;
};

}  // namespace kavo::core
