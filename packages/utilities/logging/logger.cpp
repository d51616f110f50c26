#include "utilities/logging/logger.hpp"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace kavo::utilities {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
    std::vector<std::pair<LogDispatch::ListenerId, std::shared_ptr<LogDispatch::Listener>>>
        listeners;
    LogDispatch::ListenerId nextId = 1;
    std::atomic<int> rootLevel{Level::INFO.value};
};

Registry& registry() {
    static Registry instance;
    return instance;
}

Level levelOfValue(int value) {
    for (const Level& level : {Level::ALL, Level::FINE, Level::INFO, Level::WARNING, Level::SEVERE,
                               Level::SHOUT, Level::OFF}) {
        if (level.value == value) return level;
    }
    return Level{"LEVEL", value};
}

// A listener that logs would otherwise recurse without end.
thread_local bool dispatching = false;

}  // namespace

Logger& Logger::get(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.loggers.find(name);
    if (found == r.loggers.end()) {
        found =
            r.loggers.emplace(std::string(name), std::make_unique<Logger>(std::string(name))).first;
    }
    return *found->second;
}

bool Logger::isLoggable(Level level) {
    return level.value >= LogDispatch::rootLevel().value;
}

void Logger::log(Level level, std::string_view message, std::optional<ErrorInfo> error,
                 std::optional<std::string> stackTrace) const {
    if (!isLoggable(level)) return;
    LogRecord record;
    record.level = level;
    record.message = std::string(message);
    record.loggerName = name_;
    record.error = std::move(error);
    record.stackTrace = std::move(stackTrace);
    LogDispatch::dispatch(record);
}

void Logger::warning(std::string_view message, const std::exception& error,
                     std::optional<std::string> stackTrace) const {
    log(Level::WARNING, message, ErrorInfo::from(error), std::move(stackTrace));
}

void Logger::severe(std::string_view message, const std::exception& error,
                    std::optional<std::string> stackTrace) const {
    log(Level::SEVERE, message, ErrorInfo::from(error), std::move(stackTrace));
}

Level LogDispatch::rootLevel() {
    return levelOfValue(registry().rootLevel.load());
}

void LogDispatch::setRootLevel(Level level) {
    registry().rootLevel.store(level.value);
}

LogDispatch::ListenerId LogDispatch::addListener(Listener listener) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const ListenerId id = r.nextId++;
    r.listeners.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void LogDispatch::removeListener(ListenerId id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.listeners, [id](const auto& entry) { return entry.first == id; });
}

void LogDispatch::dispatch(const LogRecord& record) {
    if (dispatching) return;
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        listeners.reserve(r.listeners.size());
        for (const auto& entry : r.listeners) listeners.push_back(entry.second);
    }
    dispatching = true;
    for (const auto& listener : listeners) {
        try {
            (*listener)(record);
        } catch (...) {
            // A failing listener must not take the caller down with it.
        }
    }
    dispatching = false;
}

}  // namespace kavo::utilities
