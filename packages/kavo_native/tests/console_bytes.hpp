// Console entries in the machine's byte format, for reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::native::testing {

inline std::vector<uint8_t> consoleEntry(uint8_t type, const std::string& name, uint64_t line,
                                         const std::vector<std::string>& parts) {
    BinaryWriter w;
    w.writeUint8(type);
    w.writeString(name);
    w.writeVarUint(line);
    for (const auto& p : parts) w.writeString(p);
    w.writeVarUint(0);
    return w.toBytes();
}

}  // namespace kavo::native::testing
