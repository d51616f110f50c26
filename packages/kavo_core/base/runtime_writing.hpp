#pragma once

#include <optional>

#include "core/store/core.hpp"
#include "kavo_core/base/model_object.hpp"
#include "kavo_core/definitions/property_definition.hpp"

// The runtime and backup writing of the generated bases, through the model's
// field types.
namespace kavo::model::detail {

// An id goes out as the runtime index the converter gives it, with the uint
// field type; an id without one (-1) leaves the property out.
void writeRuntimeId(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                    core::RuntimeIdConverter& idConverter, core::PropertyKey key,
                    const core::Id& id);

// The runtime indices of the ids as varuints; ids without one are left out.
core::Bytes runtimeIdBytes(const core::IdList& ids, core::RuntimeIdConverter& idConverter);

// The runtime indices of a data-bind path as varuints. A path missing one of
// its ids would name another object, so an id without an index gives none:
// the key is left out, as an unmapped id property is, and a warning logged.
std::optional<core::Bytes> runtimePathBytes(const core::IdList& ids, core::RuntimeIdConverter& idConverter,
                             core::PropertyKey key);

// Puts the stored value, in its collaboration bytes, under its key in the
// snapshot record (after the keys already there). Doubles follow the scope's
// single-precision switch; it reaches only this write, never changes sent to
// collaborators meanwhile. An unset fractional index is left out.
void writeBackup(core::CoopFileObject& object, core::PropertyKey key, FieldKind kind,
                 const core::CoreValue& value, const core::ExportScope& scope);

// Whether the id names an object: one the object's context holds, or, for an
// object outside a context, any id but the empty one.
bool namesObject(const core::Core& self, const core::Id& id);

}  // namespace kavo::model::detail
