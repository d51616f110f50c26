#pragma once

#include <functional>

#include "utilities/async/debounce.hpp"

namespace kavo::utilities {

// Runs the callback once at the end of the current frame, however often it is
// asked for within the frame. UI thread only.
void frameDebounce(const DebounceCallback& callback);
void cancelFrameDebounce(const DebounceCallback& callback);

// How the end of a frame is reached: the view layer installs its frame
// scheduler (it must schedule a frame when none is pending and call `flush`
// after it). Without one, the flush runs on a zero timer of the timer source.
using FrameEndScheduler = std::function<void(std::function<void()> flush)>;
void setFrameEndScheduler(FrameEndScheduler scheduler);

}  // namespace kavo::utilities
