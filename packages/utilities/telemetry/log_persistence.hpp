#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kavo::utilities {

// The on-disk telemetry log: JSON Lines in "telemetry_logs.jsonl". Failures are printed
// to the console and never thrown; without a directory every operation does nothing.
class LogPersistence {
public:
    virtual ~LogPersistence() = default;

    virtual void initialize() = 0;
    // The object lines of the file; blank, non-object and malformed lines are skipped.
    virtual std::vector<nlohmann::json> load() = 0;
    virtual void appendLog(const nlohmann::json& map) = 0;
    // Deletes the file.
    virtual void clear() = 0;
    // Replaces the whole file with these lines (deletes it when there are none).
    virtual void replaceAll(const std::vector<nlohmann::json>& maps) = 0;
    // Lines written to the file as far as this object knows.
    virtual std::size_t lineCount() const = 0;

    // The platform's implementation for a directory (absent: nothing is persisted).
    static std::unique_ptr<LogPersistence> make(std::optional<std::string> directory);
};

inline constexpr const char* kTelemetryLogFileName = "telemetry_logs.jsonl";

class LogPersistenceNative final : public LogPersistence {
public:
    explicit LogPersistenceNative(std::optional<std::string> directory);

    void initialize() override;
    std::vector<nlohmann::json> load() override;
    void appendLog(const nlohmann::json& map) override;
    void clear() override;
    void replaceAll(const std::vector<nlohmann::json>& maps) override;
    std::size_t lineCount() const override { return lineCount_; }

    bool initialized() const { return initialized_; }
    // Path of the log file once initialised with a directory.
    const std::optional<std::string>& filePath() const { return file_; }

private:
    std::optional<std::string> directory_;
    std::optional<std::string> file_;
    bool initialized_ = false;
    std::size_t lineCount_ = 0;
};

std::unique_ptr<LogPersistence> makeLogPersistence(std::optional<std::string> directory);

// Prints one diagnostic line of the telemetry machinery to the console (never through the
// logging framework, which feeds telemetry itself).
void printTelemetryConsole(const std::string& line);

}  // namespace kavo::utilities
