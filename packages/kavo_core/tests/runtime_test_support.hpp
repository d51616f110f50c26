// Reading back what the runtime writers wrote.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kavo_core/definitions/property_definition.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model::runtime_test {

// Skips one value of the given field type.
inline void skipValue(native::BinaryReader& reader, FieldKind kind) {
    switch (kind) {
        case FieldKind::boolean:
            reader.readUint8();
            break;
        case FieldKind::doubleValue:
            reader.readFloat32();
            break;
        case FieldKind::color:
            reader.readUint32();
            break;
        case FieldKind::string:
            reader.readString();
            break;
        case FieldKind::bytes:
            reader.read(reader.readVarUint());
            break;
        default:
            reader.readVarUint();
            break;
    }
}

// One record of a runtime file: its type, then each key with a varuint value.
inline void writeRecord(native::BinaryWriter& writer, int type,
                        const std::vector<std::pair<int, uint64_t>>& uints = {}) {
    writer.writeVarUint(static_cast<uint64_t>(type));
    for (const auto& [key, value] : uints) {
        writer.writeVarUint(static_cast<uint64_t>(key));
        writer.writeVarUint(value);
    }
    writer.writeVarUint(0);
}

}  // namespace kavo::model::runtime_test
