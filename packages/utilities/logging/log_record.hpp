#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "utilities/logging/error_info.hpp"
#include "utilities/logging/log_level.hpp"

namespace kavo::utilities {

// One record produced by a named logger.
struct LogRecord {
    Level level = Level::INFO;
    std::string message;
    std::string loggerName;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
    std::optional<ErrorInfo> error;
    std::optional<std::string> stackTrace;
};

}  // namespace kavo::utilities
