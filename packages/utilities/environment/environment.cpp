#include "utilities/environment/environment.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace kavo::utilities {
namespace {

struct EnvironmentCache {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
};

EnvironmentCache& cache() {
    static EnvironmentCache instance;
    return instance;
}

std::optional<std::string> readEnvironment(std::string_view name) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) {
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    std::int64_t result = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, result);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return result;
}

}  // namespace

std::string getVariable(std::string_view name, std::string_view defaultValue) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto found = c.values.find(name); found != c.values.end()) return found->second;
    std::string value = readEnvironment(name).value_or(std::string(defaultValue));
    c.values.emplace(std::string(name), value);
    return value;
}

bool getBoolVariable(std::string_view name, bool defaultValue) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    if (c.values.contains(name)) return true;
    if (readEnvironment(name)) {
        c.values.emplace(std::string(name), std::string());
        return true;
    }
    return defaultValue;
}

std::int64_t getIntVariable(std::string_view name, std::int64_t defaultValue) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto found = c.values.find(name); found != c.values.end()) {
        return parseInt(found->second).value_or(defaultValue);
    }
    std::int64_t result = defaultValue;
    if (auto text = readEnvironment(name)) result = parseInt(*text).value_or(defaultValue);
    c.values.emplace(std::string(name), std::to_string(result));
    return result;
}

Level levelFromEnvironment(std::string_view text, Level defaultLevel) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (lower == "all") return Level::ALL;
    if (lower == "info") return Level::INFO;
    if (lower == "severe") return Level::SEVERE;
    return defaultLevel;
}

}  // namespace kavo::utilities
