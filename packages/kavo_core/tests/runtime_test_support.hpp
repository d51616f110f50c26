// Reading back what the runtime writers wrote.
#pragma once

#include "kavo_core/definitions/property_definition.hpp"
#include "kavo_native/binary/binary_reader.hpp"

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

}  // namespace kavo::model::runtime_test
