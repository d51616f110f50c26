#include "core/codec/core_field_type.hpp"
#include "core/codec/wire_reading.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/runtime/runtime_remap.hpp"
#include "core/store/core_context.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::core {

namespace {
[[noreturn]] void unsupportedKey(uint64_t key) {
    throw UnsupportedOperationError("Unsupported property key " + std::to_string(key) +
                                    ". A new runtime is likely necessary to play this file.");
}
}  // namespace

std::shared_ptr<Core> CoreContext::readRuntimeObject(CoreContext& context,
                                                     native::BinaryReader& reader,
                                                     const PropertyToField& propertyToField,
                                                     std::span<RuntimeRemap* const> remaps) {
    const uint64_t typeKey = reader.readVarUint();
    std::shared_ptr<Core> object =
        isKeyInRange(typeKey) ? context.makeCoreInstance(static_cast<TypeKey>(typeKey)) : nullptr;

    while (true) {
        const uint64_t rawKey = reader.readVarUint();
        if (rawKey == 0) break;
        if (!isKeyInRange(rawKey)) unsupportedKey(rawKey);
        const auto key = static_cast<PropertyKey>(rawKey);
        const AnyCoreFieldType* fieldType = context.coreType(key);

        if (fieldType == nullptr || !object) {
            if (fieldType == nullptr) {
                auto declared = propertyToField.find(key);
                if (declared == propertyToField.end() || declared->second == nullptr)
                    unsupportedKey(rawKey);
                fieldType = declared->second;
            }
            fieldType->runtimeDeserializeValue(reader);
            continue;
        }

        bool taken = false;
        for (RuntimeRemap* remap : remaps) {
            if (remap != nullptr && remap->fieldType() == fieldType &&
                remap->add(*object, key, reader)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            context.setObjectPropertyCore(*object, key, fieldType->runtimeDeserializeValue(reader));
    }
    return object;
}

void CoreContext::throwUnexpectedRuntimeType(const Core& object) {
    throw native::FormatError("Runtime object of type " + std::to_string(object.coreType()) +
                              " is not of the expected kind");
}

}  // namespace kavo::core
