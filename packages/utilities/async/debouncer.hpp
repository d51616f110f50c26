#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "utilities/async/debounce.hpp"

namespace kavo::utilities {

// A per-object debouncer run by its owner's frame loop: the owner supplies
// markNeedsAdvance() and calls debounceAll() every frame while needsDebounce.
// Entries keep their place when rescheduled. Owned by its owner; UI thread only.
class Debouncer {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit Debouncer(Clock now = [] { return std::chrono::system_clock::now(); });
    virtual ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    bool debounce(const DebounceCallback& callback,
                  std::chrono::milliseconds duration = std::chrono::milliseconds(0),
                  bool reset = false);
    // Calls, in table order, the callbacks due strictly before now; true unless
    // the table was empty.
    bool debounceAll();
    bool needsDebounce() const;
    bool cancelDebounce(const DebounceCallback& callback);
    void clearDebounce();
    bool debounceAccelerate(const DebounceCallback& callback);

protected:
    virtual void markNeedsAdvance() = 0;

private:
    struct Table;
    Clock now_;
    std::unique_ptr<Table> table_;
};

}  // namespace kavo::utilities
