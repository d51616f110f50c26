#include "utilities/json/deserialize_helper.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace kavo::utilities {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::int64_t parseIntText(std::string_view raw) {
    std::string_view text = trim(raw);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    std::int64_t result = 0;
    auto [end, ec] = std::from_chars(first, last, result);
    if (first == last || ec != std::errc() || end != last) {
        throw FormatException("Invalid integer: " + std::string(raw));
    }
    return result;
}

double parseDoubleText(std::string_view raw) {
    std::string_view text = trim(raw);
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity" || text == "+Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    double result = 0;
    auto [end, ec] = std::from_chars(first, last, result, std::chars_format::general);
    if (first == last || ec != std::errc() || end != last) {
        throw FormatException("Invalid double: " + std::string(raw));
    }
    return result;
}

// Digits at text[pos, pos + count), advancing pos.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char ch = text[pos + i];
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    pos += count;
    out = value;
    return true;
}

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::string jsonValueText(const nlohmann::json* value) {
    if (value == nullptr || value->is_null()) return "null";
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::int64_t deserializeInt(const nlohmann::json* value, std::optional<std::int64_t> fallback) {
    if (value != nullptr) {
        if (value->is_number_integer()) {
            if (value->is_number_unsigned() &&
                value->get<std::uint64_t>() >
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw FormatException("Unable to convert to int " + jsonValueText(value));
            }
            return value->get<std::int64_t>();
        }
        if (value->is_number_float()) {
            const double d = std::trunc(value->get<double>());
            // 2^63 is exactly representable; anything at or beyond it does not fit.
            if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
                throw FormatException("Unable to convert to int " + jsonValueText(value));
            }
            return static_cast<std::int64_t>(d);
        }
        if (value->is_string()) return parseIntText(value->get_ref<const std::string&>());
    }
    if (fallback) return *fallback;
    throw FormatException("Unable to convert to int " + jsonValueText(value));
}

double deserializeDouble(const nlohmann::json* value, std::optional<double> defaultValue) {
    if (value != nullptr) {
        if (value->is_number()) return value->get<double>();
        if (value->is_string()) return parseDoubleText(value->get_ref<const std::string&>());
    }
    if (defaultValue) return *defaultValue;
    throw FormatException("Unable to convert to double " + jsonValueText(value));
}

std::chrono::system_clock::time_point parseIsoDateTime(std::string_view text) {
    const auto fail = [&]() -> std::chrono::system_clock::time_point {
        throw FormatException("Invalid date format " + std::string(text));
    };
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year)) return fail();
    const bool dashes = pos < text.size() && text[pos] == '-';
    if (dashes) ++pos;
    if (!readDigits(text, pos, 2, month)) return fail();
    if (dashes && (pos >= text.size() || text[pos++] != '-')) return fail();
    if (!readDigits(text, pos, 2, day)) return fail();
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return fail();

    std::int64_t micros = 0;
    bool hasZone = false;
    std::int64_t offsetMinutes = 0;
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return fail();
        ++pos;
        if (!readDigits(text, pos, 2, hour)) return fail();
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!readDigits(text, pos, 2, minute)) return fail();
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            if (!readDigits(text, pos, 2, second)) return fail();
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                int digits = 0;
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    if (digits < 6) micros = micros * 10 + (text[pos] - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return fail();
                for (int i = digits; i < 6; ++i) micros *= 10;
            }
        }
        if (hour > 24 || minute > 59 || second > 59 ||
            (hour == 24 && (minute || second || micros))) {
            return fail();
        }
        if (pos < text.size()) {
            hasZone = true;
            const char sign = text[pos++];
            if (sign == 'Z' || sign == 'z') {
                offsetMinutes = 0;
            } else if (sign == '+' || sign == '-') {
                int oh = 0, om = 0;
                if (!readDigits(text, pos, 2, oh)) return fail();
                if (pos < text.size() && text[pos] == ':') ++pos;
                if (pos < text.size() && !readDigits(text, pos, 2, om)) return fail();
                if (oh > 23 || om > 59) return fail();
                offsetMinutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
            } else {
                return fail();
            }
        }
        if (pos != text.size()) return fail();
    }

    std::int64_t epochSeconds = 0;
    if (hasZone) {
        epochSeconds =
            daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
            hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    } else {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        // -1 is also one second before 1970; only an untouched weekday means failure.
        local.tm_wday = -1;
        const std::time_t t = std::mktime(&local);
        if (t == static_cast<std::time_t>(-1) && local.tm_wday == -1) return fail();
        epochSeconds = static_cast<std::int64_t>(t);
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(epochSeconds) + std::chrono::microseconds(micros)));
}

std::string formatIsoDateTimeUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(time.time_since_epoch()).count();
    std::int64_t secs = us / 1000000;
    std::int64_t frac = us % 1000000;
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    std::int64_t days = secs / 86400;
    std::int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // civil_from_days
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    char buffer[64];
    const int ms = static_cast<int>(frac / 1000);
    const int extra = static_cast<int>(frac % 1000);
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d",
                          static_cast<long long>(y), m, d, static_cast<int>(rem / 3600),
                          static_cast<int>(rem % 3600 / 60), static_cast<int>(rem % 60), ms);
    std::string result(buffer, static_cast<std::size_t>(n));
    if (extra != 0) {
        n = std::snprintf(buffer, sizeof buffer, "%03d", extra);
        result.append(buffer, static_cast<std::size_t>(n));
    }
    result += 'Z';
    return result;
}

const nlohmann::json* DeserializeHelper::find(std::string_view key) const {
    if (!object_.is_object()) return nullptr;
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
}

std::string DeserializeHelper::getString(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr || value->is_null()) {
        throw FormatException("Unable to retrieve string " + std::string(key));
    }
    return jsonValueText(value);
}

std::optional<std::string> DeserializeHelper::getStringNullable(
    std::string_view key, std::optional<std::string> defaultValue) const {
    const auto* value = find(key);
    if (value != nullptr && value->is_string()) return value->get<std::string>();
    return defaultValue;
}

std::int64_t DeserializeHelper::getInt(std::string_view key, std::int64_t defaultValue) const {
    return deserializeInt(find(key), defaultValue);
}

std::int64_t DeserializeHelper::getIntNotNull(std::string_view key) const {
    return deserializeInt(find(key));
}

std::optional<std::int64_t> DeserializeHelper::getIntNullable(std::string_view key) const {
    try {
        return deserializeInt(find(key));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

double DeserializeHelper::getDouble(std::string_view key, double defaultValue) const {
    return deserializeDouble(find(key), defaultValue);
}

std::optional<double> DeserializeHelper::getDoubleNullable(std::string_view key) const {
    try {
        return deserializeDouble(find(key));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

bool DeserializeHelper::getBool(std::string_view key) const {
    const auto* value = find(key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<bool> DeserializeHelper::getBoolNullable(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    throw FormatException("Unable to convert to bool " + jsonValueText(value));
}

std::chrono::system_clock::time_point DeserializeHelper::getDateTime(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr || !value->is_string()) {
        throw JsonTypeError("Expected a date text for " + std::string(key) + ", got " +
                            jsonValueText(value));
    }
    return parseIsoDateTime(value->get_ref<const std::string&>());
}

std::optional<std::chrono::system_clock::time_point> DeserializeHelper::getDateTimeNullable(
    std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return getDateTime(key);
}

namespace {
nlohmann::json parseJsonText(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(e.what());
    }
}
}  // namespace

nlohmann::json JsonCodecHelper::decodeMap(std::string_view text) {
    nlohmann::json decoded = parseJsonText(text);
    if (!decoded.is_object())
        throw FormatException("JSON data is not a map " + jsonValueText(&decoded));
    return decoded;
}

nlohmann::json JsonCodecHelper::decodeList(std::string_view text) {
    nlohmann::json decoded = parseJsonText(text);
    if (!decoded.is_array()) {
        throw FormatException("JSON data is not a list " + jsonValueText(&decoded));
    }
    return decoded;
}

}  // namespace kavo::utilities
