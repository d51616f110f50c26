#pragma once

#include <functional>

#include "utilities/logging/log_level.hpp"

namespace kavo::utilities {

struct LogRecord;

// The root of all named loggers: its level and the listeners that receive every record
// at or above it. Listeners are called on the logging thread, in registration order.
class LogDispatch {
public:
    using Listener = std::function<void(const LogRecord&)>;
    using ListenerId = int;

    static Level rootLevel();
    static void setRootLevel(Level level);

    static ListenerId addListener(Listener listener);
    static void removeListener(ListenerId id);

    static void dispatch(const LogRecord& record);
};

}  // namespace kavo::utilities
