#pragma once

#include <string>
#include <string_view>

#include "utilities/logging/log_level.hpp"

namespace kavo::utilities {

// Backend and logging configuration that logging, telemetry and the web sockets need,
// each read once from the environment.

// The editor's release version, sent with telemetry batches.
inline constexpr std::string_view kEditorVersion = "0.9.225";

// KAVO_ENVIRONMENT: "prod" (default), "preprod", "uat" or "development".
std::string kavoEnvironment();
bool isProd();

// LOG_LEVEL: root level; SEVERE in production, INFO otherwise.
Level logLevel();
// SENTRY_LEVEL: records at or above it go to the error reporter (default SEVERE).
Level sentryLogLevel();
// TELEMETRY_LEVEL: records at or above it go to the telemetry sender (default INFO).
Level telemetryLogLevel();

// TELEMETRY_HOST: scheme, host and optional port of the telemetry endpoint, no trailing "/".
std::string telemetryHost();

// SENTRY_DSN: the error reporter's key-bearing endpoint address. Empty by default:
// error reports stay off until one is configured.
std::string sentryDSN();
// DISABLE_SENTRY: true whenever the variable is set.
bool disableSentry();

// COOKIE_NAME: name of the backend's session cookie.
std::string cookieName();

// Log records are always printed to the console.
constexpr bool enableConsoleLog() {
    return true;
}

}  // namespace kavo::utilities
