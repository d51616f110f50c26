#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utilities/logging/log_level.hpp"

namespace kavo::utilities {

// Process environment, read once per name and cached for the rest of the run.
// Safe to call from any thread.

// The cached value, else the environment's value, else defaultValue; whatever is
// returned the first time is what every later read returns.
std::string getVariable(std::string_view name, std::string_view defaultValue = {});

// True whenever the variable is present, whatever its value ("0" and "false" too).
// Only a true answer is cached, so a later read looks at the environment again.
bool getBoolVariable(std::string_view name, bool defaultValue);

// The value parsed as a decimal integer, else defaultValue; the answer's text is cached.
std::int64_t getIntVariable(std::string_view name, std::int64_t defaultValue);

// "all", "info" or "severe" (any case); anything else gives defaultLevel.
Level levelFromEnvironment(std::string_view text, Level defaultLevel);

}  // namespace kavo::utilities
