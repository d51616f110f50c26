#include "core/runtime/runtime_id_converter.hpp"
#include "core/store/core.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

namespace {
class NoConversion final : public RuntimeIdConverter {
public:
    int64_t from(const Id&, PropertyKey) override {
        throw UnsupportedOperationError("Should never call _NoConversion.from");
    }
    int64_t fromString(const std::string&) override {
        throw UnsupportedOperationError("Should never call _NoConversion.fromString");
    }
    int64_t fromLibraryString(const std::string&) override {
        throw UnsupportedOperationError("Should never call _NoConversion.fromLibraryString");
    }
    void add(const Id&, int64_t, PropertyKey) override {}
};
}  // namespace

RuntimeIdConverter& RuntimeIdConverter::none() {
    static NoConversion instance;
    return instance;
}

void Core::writeRuntime(native::BinaryWriter& writer, PropertyToField& propertyToField,
                        RuntimeIdConverter& idConverter, RuntimeObjectHooks& hooks,
                        const ExportScope& scope) const {
    hooks.onWriteStart(writer, propertyToField, idConverter, *this);
    writeCoreType(writer);
    writeRuntimeProperties(writer, propertyToField, idConverter, scope);
    writer.writeVarUint(0);
    hooks.onWriteEnd(writer, propertyToField, idConverter, *this);
}

void Core::writeCoreType(native::BinaryWriter& writer) const {
    writer.writeVarUint(static_cast<uint64_t>(coreType()));
}

void Core::writeRuntimeProperties(native::BinaryWriter&, PropertyToField&, RuntimeIdConverter&,
                                  const ExportScope&) const {}

}  // namespace kavo::core
