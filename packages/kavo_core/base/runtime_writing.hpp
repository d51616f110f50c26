#pragma once

#include "core/store/core.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/definitions/property_definition.hpp"

// The runtime and backup writing of the generated bases, through the model's
// field types.
namespace kavo::model::detail {

// Writes one runtime property (key, then value) and notes its field type.
void writeRuntime(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                  core::PropertyKey key, FieldKind kind, const core::CoreValue& value);

// An id goes out as the runtime index the converter gives it, with the uint
// field type; an id without one (-1) leaves the property out.
void writeRuntimeId(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                    core::RuntimeIdConverter& idConverter, core::PropertyKey key,
                    const core::Id& id);

// The runtime indices of the ids as varuints; ids without one are left out.
core::Bytes runtimeIdBytes(const core::IdList& ids, core::RuntimeIdConverter& idConverter);

// The collaboration bytes of a stored value.
core::Bytes backupBytes(FieldKind kind, const core::CoreValue& value);

}  // namespace kavo::model::detail
