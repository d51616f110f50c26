#pragma once

#include <memory>

#include "core/store/core.hpp"

namespace kavo::model {

// Follows the removal of the timeline an object plays, or of another object
// it refers to. A user's removal runs `cleared` on the owner; replayed and
// received changes bring the cleared id themselves, so they run nothing.
// Lives inside its owner. UI thread only.
class TimelineWatch {
public:
    using Cleared = void (*)(core::Core& owner);

    TimelineWatch() = default;
    TimelineWatch(const TimelineWatch&) = delete;
    TimelineWatch& operator=(const TimelineWatch&) = delete;
    ~TimelineWatch() { release(); }

    // Watches `timeline` instead of the one watched before (none: stops).
    void watch(core::Core& owner, core::Core* timeline, Cleared cleared);
    void release();

private:
    std::weak_ptr<core::Core> watched_;
    core::RemovedCallbackRef callback_;
};

}  // namespace kavo::model
