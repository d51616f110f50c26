// View-model instances that the runtime library hands back as bytes: the
// instance's runtime records (the instance, then its values), written with
// the objects' own runtime writers and read back with the runtime importer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kavo::core {
class CoreContext;
class RuntimeIdConverter;
}  // namespace kavo::core

namespace kavo::model {

class ViewModelInstance;
class ViewModelInstanceValue;

struct SerializedViewModelInstance {
    std::shared_ptr<ViewModelInstance> instance;
    // In the order of the records.
    std::vector<std::shared_ptr<ViewModelInstanceValue>> values;
};

// The records of the instance and of its values, in value order.
std::vector<uint8_t> writeSerializedViewModelInstance(const ViewModelInstance& instance,
                                                      core::RuntimeIdConverter& idConverter);

// Reads the records with the bounds-checked reader, then adds them to the
// context (a store of the caller's) in one batch. Bytes that do not decode,
// or that hold anything but one instance followed by its values, throw
// RuntimeImportError and leave the context as it was.
SerializedViewModelInstance readSerializedViewModelInstance(core::CoreContext& context,
                                                            std::span<const uint8_t> bytes);

}  // namespace kavo::model
