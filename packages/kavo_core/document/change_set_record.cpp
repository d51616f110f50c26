#include "kavo_core/document/change_set_record.hpp"

#include <exception>

#include "core/change_set/change_set.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::model {

std::shared_ptr<core::ChangeSet> decodeChangeSetRecord(std::span<const uint8_t> bytes) {
    try {
        native::BinaryReader reader(bytes);
        const uint64_t kind = reader.readVarUint();
        const uint64_t version = reader.readVarUint();
        if (kind != 1 || version != 1) return nullptr;
        return core::ChangeSet::deserialize(reader);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace kavo::model
