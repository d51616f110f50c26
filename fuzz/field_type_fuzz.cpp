// Both decoders of one field type (KAVO_FUZZ_CODEC) over any bytes: each
// gives a value or a typed error; collaboration values that decode must
// encode and decode to the same value again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "core/codec/core_field_types.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace {
bool isNaN(const kavo::core::CoreValue& value) {
    const double* d = std::get_if<double>(&value);
    return d != nullptr && std::isnan(*d);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kavo::core::AnyCoreFieldType& codec = kavo::core::KAVO_FUZZ_CODEC::instance();
    std::span<const uint8_t> bytes(data, size);

    try {
        kavo::native::BinaryReader reader(bytes);
        kavo::core::CoreValue value = codec.deserializeValue(reader);
        kavo::core::Bytes encoded;
        try {
            encoded = codec.serializeValue(value);
        } catch (const std::exception&) {
            encoded.clear();  // values the writers refuse (huge varuints, no collaboration form)
            value = kavo::core::CoreValue{};
        }
        if (!encoded.empty() && !isNaN(value)) {
            kavo::native::BinaryReader again(encoded);
            if (codec.deserializeValue(again) != value) std::abort();
        }
    } catch (const std::runtime_error&) {
    } catch (const kavo::core::UnimplementedError&) {
    }

    try {
        kavo::native::BinaryReader reader(bytes);
        while (!reader.isEOF()) codec.runtimeDeserializeValue(reader);
    } catch (const std::runtime_error&) {
    } catch (const kavo::core::UnimplementedError&) {
    }
    return 0;
}
