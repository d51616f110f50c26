#include "kavo_core/base/runtime_writing.hpp"

#include <string>

#include "core/runtime/runtime_id_converter.hpp"
#include "core/store/core_context.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_native/binary/binary_writer.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model::detail {

void writeRuntimeId(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                    core::RuntimeIdConverter& idConverter, core::PropertyKey key,
                    const core::Id& id) {
    const int64_t index = idConverter.from(id, key);
    if (index == -1) return;
    KavoUintType::instance().writeRuntimeProperty(key, writer, index, propertyToField);
}

core::Bytes runtimeIdBytes(const core::IdList& ids, core::RuntimeIdConverter& idConverter) {
    native::BinaryWriter writer(16);
    for (const auto& id : ids) {
        const int64_t index = idConverter.from(id);
        // -1 has no varuint form: an id without a runtime index is dropped.
        if (index >= 0) writer.writeVarUint(static_cast<uint64_t>(index));
    }
    return writer.toBytes();
}

std::optional<core::Bytes> runtimePathBytes(const core::IdList& ids,
                                            core::RuntimeIdConverter& idConverter,
                                            core::PropertyKey key) {
    native::BinaryWriter writer(16);
    for (const auto& id : ids) {
        const int64_t index = idConverter.from(id);
        if (index < 0) {
            utilities::Logger::get("RuntimeWriting")
                .warning("Left out the data-bind path of property " + std::to_string(key) +
                         ": object " + id.toString() + " has no runtime index");
            return std::nullopt;
        }
        writer.writeVarUint(static_cast<uint64_t>(index));
    }
    return writer.toBytes();
}

void writeBackup(core::CoopFileObject& object, core::PropertyKey key, FieldKind kind,
                 const core::CoreValue& value, const core::ExportScope& scope) {
    if (kind == FieldKind::fractionalIndex &&
        !std::get<fractional::FractionalIndex>(value).isValid()) {
        // An unset order has no collaboration form (its numerator is -1); the
        // reader keeps the same unset default without it.
        return;
    }
    if (kind == FieldKind::doubleValue) {
        object.addProperty(core::ObjectProperty(
            key, KavoDoubleType::instance().serialize(std::get<double>(value), scope)));
        return;
    }
    object.addProperty(core::ObjectProperty(key, fieldType(kind).serializeValue(value)));
}

bool namesObject(const core::Core& self, const core::Id& id) {
    if (id.isZero()) return false;
    const core::CoreContext* context = self.nullableContext();
    return context == nullptr || context->has(id);
}

}  // namespace kavo::model::detail
