#include "core/codec/wire_reading.hpp"

#include <string>

#include "kavo_native/binary/binary_errors.hpp"

namespace kavo::core {

void throwCountPastTheEnd(uint64_t count, std::size_t offset, std::size_t remaining,
                          std::string_view what) {
    throw native::RangeError(std::string(what) + " " + std::to_string(count) + " at offset " +
                             std::to_string(offset) + " exceeds the " +
                             std::to_string(remaining) + " bytes left");
}

void throwKeyOutOfRange(uint64_t key, std::size_t offset, std::string_view what) {
    throw native::FormatError(std::string(what) + " key " + std::to_string(key) + " at offset " +
                              std::to_string(offset) + " is out of range");
}

}  // namespace kavo::core
