#include "core/store/id.hpp"

#include <charconv>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "fractional/szudzik.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

const Id Id::zero{};

void Id::serialize(native::BinaryWriter& writer) const {
    writer.writeVarUint(static_cast<uint64_t>(client_));
    writer.writeVarUint(static_cast<uint64_t>(object_));
}

Id Id::deserialize(native::BinaryReader& reader) {
    auto client = static_cast<int64_t>(reader.readVarUint());
    auto object = static_cast<int64_t>(reader.readVarUint());
    return Id(client, object);
}

nlohmann::json Id::toJson() const {
    return nlohmann::json{{"client", client_}, {"object", object_}};
}

Id Id::fromJson(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("client") || !json.contains("object") ||
        !json["client"].is_number_integer() || !json["object"].is_number_integer()) {
        throw std::invalid_argument("Id JSON needs integer \"client\" and \"object\": " +
                                    json.dump());
    }
    return Id(json["client"].get<int64_t>(), json["object"].get<int64_t>());
}

std::string Id::toString() const {
    return std::to_string(client_) + "-" + std::to_string(object_);
}

namespace {
int64_t parsePart(std::string_view part, std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
        throw std::invalid_argument("Invalid id \"" + std::string(text) + "\": \"" +
                                    std::string(part) + "\" is not an integer");
    }
    return value;
}
}  // namespace

Id Id::fromString(std::string_view text) {
    auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        throw std::out_of_range("Invalid id \"" + std::string(text) + "\": no \"-\" separator");
    }
    std::string_view first = text.substr(0, dash);
    std::string_view rest = text.substr(dash + 1);
    std::string_view second = rest.substr(0, rest.find('-'));
    return Id(parsePart(first, text), parsePart(second, text));
}

std::size_t Id::hash() const {
    return static_cast<std::size_t>(fractional::szudzik(client_, object_));
}

}  // namespace kavo::core
