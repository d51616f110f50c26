#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "utilities/logging/error_info.hpp"
#include "utilities/logging/log_level.hpp"

namespace kavo::utilities {

// A named logger. Loggers live for the whole process; keep a reference:
//   static auto& log = Logger::get("Core");
//   log.warning("Unknown key " + std::to_string(key));
// Records below the root level are discarded; the rest go to the root listeners
// (console, error reporter, telemetry once configureLogger has run). Any thread may log.
// Never put cookies, tokens or full URLs with query strings in a message (see log_redaction.hpp).
class Logger {
public:
    static Logger& get(std::string_view name);

    const std::string& name() const { return name_; }

    // Whether a record at this level passes the root level.
    static bool isLoggable(Level level);

    void log(Level level, std::string_view message, std::optional<ErrorInfo> error = std::nullopt,
             std::optional<std::string> stackTrace = std::nullopt) const;

    void fine(std::string_view message) const { log(Level::FINE, message); }
    void info(std::string_view message) const { log(Level::INFO, message); }
    void warning(std::string_view message) const { log(Level::WARNING, message); }
    void severe(std::string_view message) const { log(Level::SEVERE, message); }
    void shout(std::string_view message) const { log(Level::SHOUT, message); }

    // With an attached error; a stack trace marks it as an exception for the error reporter.
    void warning(std::string_view message, const std::exception& error,
                 std::optional<std::string> stackTrace = std::nullopt) const;
    void severe(std::string_view message, const std::exception& error,
                std::optional<std::string> stackTrace = std::nullopt) const;

    explicit Logger(std::string name) : name_(std::move(name)) {}
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    std::string name_;
};

}  // namespace kavo::utilities
