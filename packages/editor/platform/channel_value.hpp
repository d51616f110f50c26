#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kavo::editor {

// A value crossing a method or event channel: what the standard method codec
// carries (null, bool, integer, double, string, bytes, list, string-keyed map).
class ChannelValue {
public:
    using Bytes = std::vector<std::uint8_t>;
    using List = std::vector<ChannelValue>;
    using Map = std::map<std::string, ChannelValue>;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool v) : value_(v) {}
    ChannelValue(int v) : value_(static_cast<std::int64_t>(v)) {}
    ChannelValue(std::int64_t v) : value_(v) {}
    ChannelValue(double v) : value_(v) {}
    ChannelValue(const char* v) : value_(std::string(v)) {}
    ChannelValue(std::string v) : value_(std::move(v)) {}
    ChannelValue(Bytes v) : value_(std::move(v)) {}
    ChannelValue(List v) : value_(std::move(v)) {}
    ChannelValue(Map v) : value_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }
    // Null when the value is not of that type.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }
    // The entry of a map value; null when this is no map or has no such key.
    const ChannelValue* find(const std::string& key) const;

    bool operator==(const ChannelValue& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Map> value_;
};

inline const ChannelValue* ChannelValue::find(const std::string& key) const {
    const auto* map = get<Map>();
    if (map == nullptr) return nullptr;
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

struct MethodCall {
    std::string method;
    ChannelValue arguments;
};

// The answer to a method call: a value, an error, or "not implemented" when
// nothing answers the channel or the method.
struct MethodResponse {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    ChannelValue value;
    std::string errorCode;
    std::string errorMessage;

    static MethodResponse success(ChannelValue v = {}) {
        return {Kind::success, std::move(v), {}, {}};
    }
    static MethodResponse error(std::string code, std::string message, ChannelValue details = {}) {
        return {Kind::error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResponse notImplemented() { return {}; }
    bool ok() const { return kind == Kind::success; }
};

}  // namespace kavo::editor
