#include "utilities/environment/configuration.hpp"

#include "utilities/environment/environment.hpp"

namespace kavo::utilities {

std::string kavoEnvironment() {
    return getVariable("KAVO_ENVIRONMENT", "prod");
}

bool isProd() {
    return kavoEnvironment() == "prod";
}

Level logLevel() {
    return levelFromEnvironment(getVariable("LOG_LEVEL"), isProd() ? Level::SEVERE : Level::INFO);
}

Level sentryLogLevel() {
    return levelFromEnvironment(getVariable("SENTRY_LEVEL"), Level::SEVERE);
}

Level telemetryLogLevel() {
    return levelFromEnvironment(getVariable("TELEMETRY_LEVEL"), Level::INFO);
}

std::string telemetryHost() {
    std::string host = getVariable("TELEMETRY_HOST", "http://127.0.0.1:7340");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::string sentryDSN() {
    return getVariable("SENTRY_DSN");
}

bool disableSentry() {
    return getBoolVariable("DISABLE_SENTRY", false);
}

std::string cookieName() {
    return getVariable("COOKIE_NAME", "_vantor_prod");
}

}  // namespace kavo::utilities
