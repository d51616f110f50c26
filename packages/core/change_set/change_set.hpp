#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/change_set/change_value.hpp"
#include "core/store/core_value.hpp"
#include "core/store/id.hpp"

namespace kavo::native {
class BinaryWriter;
class BinaryReader;
}  // namespace kavo::native

namespace kavo::core {

// One property change: key 1 adds the object, key 2 removes it (both with the
// type key as a varuint value); any other key carries the property's value in
// its field type's collaboration form.
struct Change {
    int64_t key = 0;
    ChangeValue value;

    std::string toString() const;
};

struct ObjectChanges {
    Id objectId;
    std::vector<Change> changes;

    std::string toString() const;
};

// A numbered batch of property changes per object: the unit on the wire, on
// disk and in the local caches. Immutable once made (the receiving store may
// swap an object's change list for a filtered copy); shared by reference
// through shared_ptr. Any thread may read a finished change set.
class ChangeSet {
public:
    ChangeSet(int64_t id, std::vector<ObjectChanges> objects)
        : id_(id), objects_(std::move(objects)) {}

    int64_t id() const { return id_; }
    const std::vector<ObjectChanges>& objects() const { return objects_; }
    std::vector<ObjectChanges>& objects() { return objects_; }
    // The number of changes over all objects.
    size_t numProperties() const;

    // The number of bytes serialize writes.
    int64_t serializedSize() const;
    void serialize(native::BinaryWriter& writer) const;
    // Reads one change set; with `id` the number is not in the stream. Counts
    // and lengths are checked against the bytes left before anything is
    // allocated: bad bytes throw native::RangeError or native::FormatError.
    static std::shared_ptr<ChangeSet> deserialize(native::BinaryReader& reader,
                                                  std::optional<int64_t> id = std::nullopt);

    std::string toString() const;

private:
    int64_t id_;
    std::vector<ObjectChanges> objects_;
};

}  // namespace kavo::core
