#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kavo::native {
class BinaryWriter;
class BinaryReader;
}  // namespace kavo::native

namespace kavo::core {

// Identity of a stored object: the collaboration client that made it and a
// sequence number within that client. Immutable value; any thread.
class Id {
public:
    constexpr Id() = default;
    constexpr Id(int64_t client, int64_t object) : client_(client), object_(object) {}

    static const Id zero;

    constexpr int64_t client() const { return client_; }
    constexpr int64_t object() const { return object_; }
    constexpr bool isZero() const { return client_ == 0 && object_ == 0; }

    constexpr Id next() const { return Id(client_, object_ + 1); }

    // Collaboration and persistence form: two varuints, client then object.
    void serialize(native::BinaryWriter& writer) const;
    static Id deserialize(native::BinaryReader& reader);

    nlohmann::json toJson() const;
    static Id fromJson(const nlohmann::json& json);
    std::string toString() const;

    // Splits at every "-": the first part is the client, the second the object.
    // Throws std::invalid_argument for a part that is not an integer and
    // std::out_of_range when the text has no "-".
    static Id fromString(std::string_view text);

    constexpr bool operator==(const Id&) const = default;

    std::size_t hash() const;

private:
    int64_t client_ = 0;
    int64_t object_ = 0;
};

struct IdHash {
    std::size_t operator()(const Id& id) const { return id.hash(); }
};

}  // namespace kavo::core

template <>
struct std::hash<kavo::core::Id> {
    std::size_t operator()(const kavo::core::Id& id) const { return id.hash(); }
};
