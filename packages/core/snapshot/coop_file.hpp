#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/store/id.hpp"
#include "core/store/linked_map.hpp"

namespace kavo::native {
class BinaryReader;
class BinaryWriter;
}  // namespace kavo::native

namespace kavo::core {

class ChangeSet;
class CoreContext;
struct ObjectChanges;

// A snapshot that cannot be read: wrong version, counts or lengths past the end.
// Streams cut short fail with the byte streams' RangeError.
class CoopFileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record with an integer key written as a varuint.
class Entity {
public:
    explicit Entity(int64_t key = 0) : key(key) {}
    virtual ~Entity() = default;

    virtual void serialize(native::BinaryWriter& writer) const;

    int64_t key;
};

// One property of a snapshot object: the key and the value in collaboration form.
class ObjectProperty : public Entity {
public:
    ObjectProperty(int64_t key = 0, std::vector<uint8_t> data = {})
        : Entity(key), data(std::move(data)) {}

    void serialize(native::BinaryWriter& writer) const override;

    std::vector<uint8_t> data;
};

// One object of a snapshot; `key` is its type key.
class CoopFileObject : public Entity {
public:
    CoopFileObject(int64_t typeKey = 0, Id objectId = {}) : Entity(typeKey), objectId(objectId) {}

    void serialize(native::BinaryWriter& writer) const override { serialize(writer, true); }
    // sorted: properties in ascending key order (version 7), else insertion order.
    void serialize(native::BinaryWriter& writer, bool sorted) const;
    static CoopFileObject deserialize(native::BinaryReader& reader);

    void addProperty(ObjectProperty property) {
        int64_t propertyKey = property.key;
        properties.insertOrAssign(propertyKey, std::move(property));
    }
    // One change per property, in map order.
    ObjectChanges toObjectPropertyChanges() const;

    Id objectId;
    LinkedMap<int64_t, ObjectProperty> properties;
};

// What an object kind implements to put its exported properties into a snapshot
// (the generated bases, base class first).
class BackupWritable {
public:
    virtual ~BackupWritable() = default;
    virtual void writeBackupProperties(CoopFileObject& object) const = 0;
};

// A whole document frozen as its objects and their property values (.rev).
// Versions 4 to 7 are read; 7 (sorted) and 6 (insertion order) are written.
class CoopFile {
public:
    static constexpr int64_t currentVersion = 7;
    static constexpr int64_t defaultServerChangeId = 32;

    CoopFile() = default;

    // Every object of the store, with the properties each kind exports.
    static CoopFile fromCore(const CoreContext& document, int64_t fileId);

    void serialize(native::BinaryWriter& writer) const;
    void serializeAsV6(native::BinaryWriter& writer) const;
    std::vector<uint8_t> toBytes() const;
    static CoopFile deserialize(native::BinaryReader& reader);
    static CoopFile fromBytes(std::span<const uint8_t> bytes);
    static std::string readExtension(native::BinaryReader& reader);

    // Whether the bytes start like a snapshot (looks at 64 bytes at most).
    static bool isCoopFile(std::span<const uint8_t> bytes);
    // The server change id from the header, without reading the objects.
    static std::optional<int64_t> peekServerChangeId(std::span<const uint8_t> bytes);

    // The change set that recreates the document: every addition first, then
    // every object's properties; numbered by the server change id (at least 32).
    std::shared_ptr<ChangeSet> toChangeSet() const;

    void addObject(CoopFileObject object) {
        Id id = object.objectId;
        objects.insertOrAssign(id, std::move(object));
    }

    int64_t headerNumber = 1;
    int64_t fileId = 1;
    int64_t serverChangeId = defaultServerChangeId;
    std::string extension = "ART";
    LinkedMap<Id, CoopFileObject> objects;

private:
    void serializeVersion(native::BinaryWriter& writer, int64_t version, bool sorted) const;
};

}  // namespace kavo::core
