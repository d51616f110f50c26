#include "core/snapshot/coop_file.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/change_set/change_set.hpp"
#include "core/codec/wire_reading.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

namespace {

constexpr int64_t oldestVersion = 4;
constexpr int64_t firstVersionWithExtension = 6;
constexpr std::size_t recogniseBytes = 64;

// Smallest encodings: an object is a type key, two id numbers and a property
// count; a property is a key and a length.
constexpr std::size_t minObjectBytes = 4;
constexpr std::size_t minPropertyBytes = 2;

int64_t readVersion(native::BinaryReader& reader) {
    auto version = reader.readVarUint();
    if (version < static_cast<uint64_t>(oldestVersion) ||
        version > static_cast<uint64_t>(CoopFile::currentVersion)) {
        throw CoopFileFormatError("Incorrect file version: expecting " +
                                  std::to_string(CoopFile::currentVersion) + ", but received " +
                                  std::to_string(version));
    }
    return static_cast<int64_t>(version);
}

struct Header {
    int64_t version = 0;
    int64_t headerNumber = 0;
    int64_t fileId = 0;
    int64_t serverChangeId = 0;
    std::string extension = "ART";
};

Header readHeader(native::BinaryReader& reader) {
    Header header;
    header.version = readVersion(reader);
    header.headerNumber = static_cast<int64_t>(reader.readVarUint());
    if (header.version == oldestVersion) reader.readVarUint();
    header.fileId = static_cast<int64_t>(reader.readVarUint());
    header.serverChangeId = static_cast<int64_t>(reader.readVarUint());
    if (header.version >= firstVersionWithExtension)
        header.extension = CoopFile::readExtension(reader);
    return header;
}

// The extension's three characters as the one-byte codes they are stored as.
std::array<uint8_t, 3> latin1Extension(const std::string& extension) {
    std::array<uint8_t, 3> codes{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < extension.size(); i++) {
        auto byte = static_cast<uint8_t>(extension[i]);
        uint32_t code = byte;
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < extension.size()) {
            code = ((byte & 0x1F) << 6) | (static_cast<uint8_t>(extension[++i]) & 0x3F);
        } else if (byte >= 0x80) {
            code = 0x100;
        }
        if (code > 0xFF || count == codes.size()) {
            throw std::invalid_argument("A snapshot extension is 3 one-byte characters, not \"" +
                                        extension + "\"");
        }
        codes[count++] = static_cast<uint8_t>(code);
    }
    if (count != codes.size()) {
        throw std::invalid_argument("A snapshot extension is 3 one-byte characters, not \"" +
                                    extension + "\"");
    }
    return codes;
}

}  // namespace

void Entity::serialize(native::BinaryWriter& writer) const {
    writer.writeVarUint(static_cast<uint64_t>(key));
}

void ObjectProperty::serialize(native::BinaryWriter& writer) const {
    Entity::serialize(writer);
    writer.writeVarUint(data.size());
    writer.write(data);
}

void CoopFileObject::serialize(native::BinaryWriter& writer, bool sorted) const {
    Entity::serialize(writer);
    objectId.serialize(writer);
    writer.writeVarUint(properties.size());
    if (!sorted) {
        for (const auto& [propertyKey, property] : properties) property.serialize(writer);
        return;
    }
    std::vector<const ObjectProperty*> ordered;
    ordered.reserve(properties.size());
    for (const auto& entry : properties) ordered.push_back(&entry.second);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->key < b->key; });
    for (const auto* property : ordered) property->serialize(writer);
}

CoopFileObject CoopFileObject::deserialize(native::BinaryReader& reader) {
    CoopFileObject object(readKey(reader, "Type"));
    object.objectId = Id::deserialize(reader);
    const std::size_t count = readBoundedCount(reader, minPropertyBytes, "Property count");
    for (std::size_t i = 0; i < count; i++) {
        auto propertyKey = readKey(reader, "Property");
        const std::size_t length = readBoundedCount(reader, 1, "Property value length");
        // A repeated key keeps its first place and the last value.
        object.addProperty(ObjectProperty(propertyKey, reader.read(length)));
    }
    return object;
}

ObjectChanges CoopFileObject::toObjectPropertyChanges() const {
    ObjectChanges changes;
    changes.objectId = objectId;
    changes.changes.reserve(properties.size());
    for (const auto& [propertyKey, property] : properties) {
        changes.changes.push_back(Change{static_cast<PropertyKey>(propertyKey), property.data});
    }
    return changes;
}

void CoopFile::serializeVersion(native::BinaryWriter& writer, int64_t version, bool sorted) const {
    auto extensionBytes = latin1Extension(extension);
    writer.writeVarUint(static_cast<uint64_t>(version));
    writer.writeVarUint(static_cast<uint64_t>(headerNumber));
    writer.writeVarUint(static_cast<uint64_t>(fileId));
    writer.writeVarUint(static_cast<uint64_t>(serverChangeId));
    for (uint8_t byte : extensionBytes) writer.writeUint8(byte);
    writer.writeVarUint(objects.size());
    if (!sorted) {
        for (const auto& [id, object] : objects) object.serialize(writer, false);
        return;
    }
    std::vector<const CoopFileObject*> ordered;
    ordered.reserve(objects.size());
    for (const auto& entry : objects) ordered.push_back(&entry.second);
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        if (a->objectId.client() != b->objectId.client())
            return a->objectId.client() < b->objectId.client();
        return a->objectId.object() < b->objectId.object();
    });
    for (const auto* object : ordered) object->serialize(writer, true);
}

void CoopFile::serialize(native::BinaryWriter& writer) const {
    serializeVersion(writer, currentVersion, true);
}

void CoopFile::serializeAsV6(native::BinaryWriter& writer) const {
    serializeVersion(writer, 6, false);
}

std::vector<uint8_t> CoopFile::toBytes() const {
    native::BinaryWriter writer;
    serialize(writer);
    return writer.toBytes();
}

CoopFile CoopFile::deserialize(native::BinaryReader& reader) {
    Header header = readHeader(reader);
    CoopFile file;
    file.headerNumber = header.headerNumber;
    file.fileId = header.fileId;
    file.serverChangeId = header.serverChangeId;
    file.extension = std::move(header.extension);
    const std::size_t count = readBoundedCount(reader, minObjectBytes, "Object count");
    for (std::size_t i = 0; i < count; i++) file.addObject(CoopFileObject::deserialize(reader));
    return file;
}

CoopFile CoopFile::fromBytes(std::span<const uint8_t> bytes) {
    native::BinaryReader reader(bytes);
    return deserialize(reader);
}

std::string CoopFile::readExtension(native::BinaryReader& reader) {
    auto bytes = reader.readView(3);
    // One character per byte (Latin-1), kept valid UTF-8 whatever the bytes are.
    std::string text;
    for (uint8_t byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

bool CoopFile::isCoopFile(std::span<const uint8_t> bytes) {
    try {
        native::BinaryReader reader(bytes.first(std::min(bytes.size(), recogniseBytes)));
        Header header = readHeader(reader);
        return header.version < firstVersionWithExtension || header.extension == "ART";
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<int64_t> CoopFile::peekServerChangeId(std::span<const uint8_t> bytes) {
    try {
        native::BinaryReader reader(bytes.first(std::min(bytes.size(), recogniseBytes)));
        return readHeader(reader).serverChangeId;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<ChangeSet> CoopFile::toChangeSet() const {
    std::vector<ObjectChanges> changes;
    changes.reserve(objects.size() * 2);
    for (const auto& [id, object] : objects) {
        native::BinaryWriter typeKey(4);
        typeKey.writeVarUint(static_cast<uint64_t>(object.key));
        ObjectChanges addition;
        addition.objectId = id;
        addition.changes.push_back(Change{addedPropertyKey, typeKey.toBytes()});
        changes.push_back(std::move(addition));
    }
    for (const auto& [id, object] : objects) changes.push_back(object.toObjectPropertyChanges());
    int64_t number = std::max(serverChangeId, defaultServerChangeId);
    return std::make_shared<ChangeSet>(number, std::move(changes));
}

}  // namespace kavo::core
