#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavo::utilities {

// The one kind of error the JSON readers raise for malformed or missing data.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of the wrong JSON kind where one kind is required (list elements, dates).
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text form of a decoded value: a string as itself, "null" for absent, else its JSON.
std::string jsonValueText(const nlohmann::json* value);

// Number conversions shared by the getters. A double outside the 64-bit range or not
// finite cannot become an integer and is a format error.
std::int64_t deserializeInt(const nlohmann::json* value,
                            std::optional<std::int64_t> fallback = std::nullopt);
double deserializeDouble(const nlohmann::json* value,
                         std::optional<double> defaultValue = std::nullopt);

// Parses an ISO-8601 date and time ("2024-05-01T10:20:30.123456Z", a space in place of T,
// an offset "+02:00"; without a zone the time is local). Throws FormatException.
std::chrono::system_clock::time_point parseIsoDateTime(std::string_view text);
// UTC ISO-8601 text with microseconds and "Z".
std::string formatIsoDateTimeUtc(std::chrono::system_clock::time_point time);

namespace json_detail {
template <typename T>
bool holds(const nlohmann::json& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.is_string();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_floating_point_v<T>) {
        return value.is_number();
    } else if constexpr (std::is_integral_v<T>) {
        return value.is_number_integer();
    } else {
        static_assert(sizeof(T) == 0, "unsupported JSON element type");
    }
}

template <typename T>
T as(const nlohmann::json& value, const char* what) {
    if (!holds<T>(value)) {
        throw JsonTypeError(std::string("Expected ") + what + " element, got " +
                            jsonValueText(&value));
    }
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else {
        return value.get<T>();
    }
}
}  // namespace json_detail

// Typed getters on a decoded JSON object. Absent keys and non-object values behave as
// absent values. The object must outlive the helper.
class DeserializeHelper {
public:
    explicit DeserializeHelper(const nlohmann::json& object) : object_(object) {}

    const nlohmann::json* find(std::string_view key) const;

    template <typename T>
    bool hasKeyOfType(std::string_view key) const {
        const auto* value = find(key);
        return value != nullptr && json_detail::holds<T>(*value);
    }

    std::string getString(std::string_view key) const;
    std::optional<std::string> getStringNullable(
        std::string_view key, std::optional<std::string> defaultValue = std::nullopt) const;

    std::int64_t getInt(std::string_view key, std::int64_t defaultValue = 0) const;
    std::int64_t getIntNotNull(std::string_view key) const;
    std::optional<std::int64_t> getIntNullable(std::string_view key) const;

    double getDouble(std::string_view key, double defaultValue = 0.0) const;
    std::optional<double> getDoubleNullable(std::string_view key) const;

    bool getBool(std::string_view key) const;
    std::optional<bool> getBoolNullable(std::string_view key) const;

    std::chrono::system_clock::time_point getDateTime(std::string_view key) const;
    std::optional<std::chrono::system_clock::time_point> getDateTimeNullable(
        std::string_view key) const;

    template <typename T>
    std::optional<std::vector<T>> getListNullable(std::string_view key) const {
        const auto* value = find(key);
        if (value == nullptr || !value->is_array()) return std::nullopt;
        std::vector<T> result;
        result.reserve(value->size());
        for (const auto& element : *value) result.push_back(json_detail::as<T>(element, "list"));
        return result;
    }

    template <typename T>
    std::vector<T> getList(std::string_view key) const {
        auto list = getListNullable<T>(key);
        if (!list) throw FormatException("Unable to retrieve list " + std::string(key));
        return std::move(*list);
    }

    // Keys of a decoded JSON object are always text.
    template <typename V>
    std::optional<std::map<std::string, V>> getOptionalMap(std::string_view key) const {
        const auto* value = find(key);
        if (value == nullptr || !value->is_object()) return std::nullopt;
        std::map<std::string, V> result;
        for (const auto& [name, element] : value->items()) {
            if (!json_detail::holds<V>(element)) return std::nullopt;
            result.emplace(name, json_detail::as<V>(element, "map"));
        }
        return result;
    }

    template <typename V>
    std::map<std::string, V> getMap(std::string_view key) const {
        auto map = getOptionalMap<V>(key);
        if (!map) throw FormatException("Unable to retrieve Map " + std::string(key));
        return std::move(*map);
    }

private:
    const nlohmann::json& object_;
};

// Decoders of JSON text.
class JsonCodecHelper {
public:
    // Malformed text and any top-level value other than an object are format errors.
    static nlohmann::json decodeMap(std::string_view text);
    static nlohmann::json decodeList(std::string_view text);

    template <typename T>
    static std::vector<T> decodeList(std::string_view text) {
        const auto list = decodeList(text);
        std::vector<T> result;
        result.reserve(list.size());
        for (const auto& element : list) result.push_back(json_detail::as<T>(element, "list"));
        return result;
    }
};

}  // namespace kavo::utilities
