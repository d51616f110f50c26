#include "core/change_set/change_set.hpp"

#include <cstring>

#include "core/codec/wire_reading.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

void ChangeValue::copyToHeap(std::span<const uint8_t> bytes) {
    heap_ = new uint8_t[size_];
    std::memcpy(heap_, bytes.data(), size_);
}

ChangeValue& ChangeValue::operator=(const ChangeValue& other) {
    if (this != &other) *this = ChangeValue(other);
    return *this;
}

ChangeValue& ChangeValue::operator=(ChangeValue&& other) noexcept {
    if (this == &other) return *this;
    release();
    size_ = other.size_;
    if (isInline()) {
        copyInline(other.inline_);
    } else {
        heap_ = other.heap_;
    }
    other.size_ = 0;
    return *this;
}

void ChangeValue::release() {
    if (!isInline()) delete[] heap_;
    size_ = 0;
}

std::string Change::toString() const {
    return "Change(" + std::to_string(key) + ", len: " + std::to_string(value.size()) + ")";
}

std::string ObjectChanges::toString() const {
    std::string text = "ObjectChanges(" + objectId.toString() + ", changes: [";
    for (size_t i = 0; i < changes.size(); i++) text += (i ? ", " : "") + changes[i].toString();
    return text + "])";
}

std::string ChangeSet::toString() const {
    std::string text = "ChangeSet(" + std::to_string(id_) + ", objects: [";
    for (size_t i = 0; i < objects_.size(); i++) text += (i ? ", " : "") + objects_[i].toString();
    return text + "])";
}

size_t ChangeSet::numProperties() const {
    size_t count = 0;
    for (const auto& object : objects_) count += object.changes.size();
    return count;
}

int64_t ChangeSet::serializedSize() const {
    const auto length = [](int64_t v) {
        return native::BinaryWriter::varUintLength(static_cast<uint64_t>(v));
    };
    size_t size = length(id_) + length(static_cast<int64_t>(objects_.size()));
    for (const auto& object : objects_) {
        size += length(object.objectId.client()) + length(object.objectId.object()) +
                length(static_cast<int64_t>(object.changes.size()));
        for (const auto& change : object.changes) {
            size += length(change.key) + length(static_cast<int64_t>(change.value.size())) +
                    change.value.size();
        }
    }
    return static_cast<int64_t>(size);
}

void ChangeSet::serialize(native::BinaryWriter& writer) const {
    // One growth at most, however many changes follow.
    writer.reserveMore(serializedSize());
    writer.writeVarUint(static_cast<uint64_t>(id_));
    writer.writeVarUint(objects_.size());
    for (const auto& object : objects_) {
        object.objectId.serialize(writer);
        writer.writeVarUint(object.changes.size());
        for (const auto& change : object.changes) {
            writer.writeVarUint(static_cast<uint64_t>(change.key));
            writer.writeVarUint(change.value.size());
            writer.write(change.value);
        }
    }
}

std::shared_ptr<ChangeSet> ChangeSet::deserialize(native::BinaryReader& reader,
                                                  std::optional<int64_t> id) {
    const int64_t number = id ? *id : static_cast<int64_t>(reader.readVarUint());
    // An object takes at least 3 bytes (client, object, change count), a change 2 (key, length).
    const size_t objectCount = readBoundedCount(reader, 3, "Change set object count");
    std::vector<ObjectChanges> objects;
    objects.reserve(objectCount);
    for (size_t i = 0; i < objectCount; i++) {
        ObjectChanges object;
        object.objectId = Id::deserialize(reader);
        const size_t changeCount = readBoundedCount(reader, 2, "Change set change count");
        object.changes.reserve(changeCount);
        for (size_t j = 0; j < changeCount; j++) {
            const int64_t key = readKey(reader, "Change set property");
            const size_t length = readBoundedCount(reader, 1, "Change value length");
            // Braces: clang 14 has no parenthesised aggregate initialisation.
            object.changes.push_back(Change{key, reader.readView(length)});
        }
        objects.push_back(std::move(object));
    }
    return std::make_shared<ChangeSet>(number, std::move(objects));
}

}  // namespace kavo::core
