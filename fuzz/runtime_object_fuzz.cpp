// Objects of a runtime file read into a detached store: any bytes give
// objects or a typed error. The file's property table here declares one key
// per field type, so every runtime reader is reached through the object loop.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "core/codec/core_field_types.hpp"
#include "core/store/no_op_context.hpp"
#include "kavo_native/binary/binary_reader.hpp"

using namespace kavo::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PropertyToField declared{
        {1, &CoreBoolType::instance()},     {2, &CoreBytesType::instance()},
        {3, &CoreCallbackType::instance()}, {4, &CoreColorType::instance()},
        {5, &CoreDoubleType::instance()},   {6, &CoreFractionalIndexType::instance()},
        {7, &CoreIdType::instance()},       {8, &CoreIntType::instance()},
        {9, &CoreListIdType::instance()},   {10, &CoreListUintType::instance()},
        {11, &CoreStringType::instance()},  {12, &CoreUintType::instance()},
    };
    NoOpContext context;
    kavo::native::BinaryReader reader(std::span<const uint8_t>(data, size));
    try {
        while (!reader.isEOF()) CoreContext::readRuntimeObject(context, reader, declared);
    } catch (const std::runtime_error&) {
    } catch (const UnimplementedError&) {
    }
    return 0;
}
