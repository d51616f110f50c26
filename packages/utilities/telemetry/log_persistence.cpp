#include "utilities/telemetry/log_persistence.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace kavo::utilities {
namespace {

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

void printTelemetryConsole(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::unique_ptr<LogPersistence> LogPersistence::make(std::optional<std::string> directory) {
    return makeLogPersistence(std::move(directory));
}

std::unique_ptr<LogPersistence> makeLogPersistence(std::optional<std::string> directory) {
    return std::make_unique<LogPersistenceNative>(std::move(directory));
}

LogPersistenceNative::LogPersistenceNative(std::optional<std::string> directory)
    : directory_(std::move(directory)) {}

void LogPersistenceNative::initialize() {
    if (initialized_) return;
    if (!directory_ || directory_->empty()) {
        initialized_ = true;
        return;
    }
    try {
        std::filesystem::create_directories(*directory_);
        file_ = (std::filesystem::path(*directory_) / kTelemetryLogFileName).string();
        // Count what a previous run left, so the size cap holds across restarts.
        std::ifstream in(*file_);
        std::string line;
        while (std::getline(in, line)) {
            if (!blank(line)) ++lineCount_;
        }
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("LogPersistence: Failed to initialize: ") + e.what());
        file_.reset();
    }
    initialized_ = true;
}

std::vector<nlohmann::json> LogPersistenceNative::load() {
    std::vector<nlohmann::json> result;
    if (!file_) return result;
    try {
        std::error_code ec;
        if (!std::filesystem::exists(*file_, ec) || std::filesystem::file_size(*file_, ec) == 0) {
            return result;
        }
        std::ifstream in(*file_, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + *file_);
        std::string line;
        while (std::getline(in, line)) {
            if (blank(line)) continue;
            try {
                auto decoded = nlohmann::json::parse(line);
                if (decoded.is_object()) result.push_back(std::move(decoded));
            } catch (const nlohmann::json::exception& e) {
                printTelemetryConsole(std::string("LogPersistence: Skipping malformed log line: ") +
                                      e.what());
            }
        }
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("LogPersistence: Failed to load logs: ") + e.what());
        result.clear();
    }
    return result;
}

void LogPersistenceNative::appendLog(const nlohmann::json& map) {
    if (!file_) return;
    try {
        std::ofstream out(*file_, std::ios::binary | std::ios::app);
        if (!out) throw std::runtime_error("cannot open " + *file_);
        out << map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        out.flush();
        if (!out) throw std::runtime_error("write failed");
        ++lineCount_;
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("LogPersistence: Failed to append log: ") + e.what());
    }
}

void LogPersistenceNative::clear() {
    lineCount_ = 0;
    if (!file_) return;
    std::error_code ec;
    std::filesystem::remove(*file_, ec);
    if (ec) printTelemetryConsole("LogPersistence: Failed to clear logs: " + ec.message());
}

void LogPersistenceNative::replaceAll(const std::vector<nlohmann::json>& maps) {
    if (!file_) return;
    if (maps.empty()) {
        clear();
        return;
    }
    // Write beside the file and rename, so a crash leaves either the old or the new log.
    const std::string temporary = *file_ + ".tmp";
    try {
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot open " + temporary);
            for (const auto& map : maps) {
                out << map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
            }
            out.flush();
            if (!out) throw std::runtime_error("write failed");
        }
        std::filesystem::rename(temporary, *file_);
        lineCount_ = maps.size();
    } catch (const std::exception& e) {
        printTelemetryConsole(std::string("LogPersistence: Failed to rewrite logs: ") + e.what());
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
    }
}

}  // namespace kavo::utilities
