#pragma once

#include <functional>
#include <string_view>

namespace kavo::native {

// Diagnostics of the native runtime: the debug log, not the named loggers.
void debugPrint(std::string_view message);

// Replaces where debug lines go (null restores standard error). Tests use it.
void setDebugPrintSink(std::function<void(std::string_view)> sink);

}  // namespace kavo::native
