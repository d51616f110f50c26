#include "kavo_core/viewmodel/serialized_view_model_instance.hpp"

#include <stdexcept>
#include <string>

#include "core/codec/core_field_type.hpp"
#include "core/runtime/runtime_id_converter.hpp"
#include "core/store/core_context.hpp"
#include "kavo_core/runtime/runtime_importer.hpp"
#include "kavo_core/viewmodel/view_model_instance.hpp"
#include "kavo_core/viewmodel/view_model_instance_value.hpp"
#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {

namespace {

class SerializedInstanceNoHooks final : public core::RuntimeObjectHooks {
public:
    void onWriteStart(native::BinaryWriter&, core::PropertyToField&, core::RuntimeIdConverter&,
                      const core::Core&) override {}
    void onWriteEnd(native::BinaryWriter&, core::PropertyToField&, core::RuntimeIdConverter&,
                    const core::Core&) override {}
};

[[noreturn]] void throwNotAnInstance(const std::string& message, std::size_t offset,
                                     std::size_t record) {
    throw RuntimeImportError(message, offset, record);
}

}  // namespace

std::vector<uint8_t> writeSerializedViewModelInstance(const ViewModelInstance& instance,
                                                      core::RuntimeIdConverter& idConverter) {
    native::BinaryWriter writer;
    core::PropertyToField written;
    SerializedInstanceNoHooks hooks;
    instance.writeRuntime(writer, written, idConverter, hooks);
    for (const auto& value : instance.propertyValues()) {
        value->writeRuntime(writer, written, idConverter, hooks);
    }
    return writer.toBytes();
}

SerializedViewModelInstance readSerializedViewModelInstance(core::CoreContext& context,
                                                            std::span<const uint8_t> bytes) {
    // Every record is read before anything is added: the store only changes
    // once the whole of the bytes decoded.
    native::BinaryReader reader(bytes);
    SerializedViewModelInstance out;
    std::size_t record = 0;
    std::size_t recordStart = 0;
    try {
        while (!reader.isEOF()) {
            recordStart = reader.readIndex();
            ++record;
            auto object = core::CoreContext::readRuntimeObject(context, reader, {}, {});
            if (record == 1) {
                out.instance = std::dynamic_pointer_cast<ViewModelInstance>(object);
                if (!out.instance) {
                    throwNotAnInstance("expected a view-model instance record first", 0, record);
                }
                continue;
            }
            auto value = std::dynamic_pointer_cast<ViewModelInstanceValue>(object);
            if (!value) {
                throwNotAnInstance("a serialized instance holds only the instance and its values",
                                   recordStart, record);
            }
            out.values.push_back(std::move(value));
        }
    } catch (const RuntimeImportError&) {
        throw;
    } catch (const std::runtime_error& error) {
        // Reading past the bytes, malformed values, keys this build lacks.
        throwNotAnInstance(error.what(), recordStart, record);
    } catch (const core::UnimplementedError& error) {
        // A key whose value has no runtime form.
        throwNotAnInstance(error.what(), recordStart, record);
    }
    if (!out.instance) throwNotAnInstance("expected a view-model instance record first", 0, 1);
    context.batchSync([&] {
        context.addObject(out.instance);
        for (const auto& value : out.values) context.addObject(value);
    });
    return out;
}

}  // namespace kavo::model
