#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

namespace kavo::utilities {

// A debounced callback is identified by the shared object: schedule the same
// reference again to move or keep its pending call. Owners cancel their
// entries in dispose. All on the UI thread's event loop (see timer_source.hpp).
using DebounceCallback = std::shared_ptr<const std::function<void()>>;
using AsyncDebounceCallback = std::shared_ptr<const std::function<QCoro::Task<void>()>>;

inline DebounceCallback makeDebounceCallback(std::function<void()> callback) {
    return std::make_shared<const std::function<void()>>(std::move(callback));
}

// Starts (or restarts, when `reset`) a one-shot timer that calls the callback.
// With reset false an already pending call is kept and the answer is false.
bool debounce(const DebounceCallback& callback,
              std::chrono::milliseconds duration = std::chrono::milliseconds(15),
              bool reset = true);
// debounce for asynchronous callbacks (15 ms, reset), on a table of its own; always true.
bool asyncDebounce(const AsyncDebounceCallback& callback);
void cancelDebounce(const DebounceCallback& callback);
void cancelAsyncDebounce(const AsyncDebounceCallback& callback);
bool isDebounceScheduled(const DebounceCallback& callback);
// Runs a pending callback now; false (and no call) when none is pending.
bool debounceAccelerate(const DebounceCallback& callback);
// From inside a debounced callback: calls at once; otherwise on a zero timer.
void nextBounce(const DebounceCallback& callback);

}  // namespace kavo::utilities
