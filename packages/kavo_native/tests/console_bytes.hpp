// Console entries in the machine's byte format, for reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavo::native::testing {

inline void consoleVarUint(std::vector<uint8_t>& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v != 0) b |= 0x80;
        out.push_back(b);
    } while (v != 0);
}

inline std::vector<uint8_t> consoleEntry(uint8_t type, const std::string& name, uint64_t line,
                                         const std::vector<std::string>& parts) {
    std::vector<uint8_t> out{type};
    consoleVarUint(out, name.size());
    out.insert(out.end(), name.begin(), name.end());
    consoleVarUint(out, line);
    for (const auto& p : parts) {
        consoleVarUint(out, p.size());
        out.insert(out.end(), p.begin(), p.end());
    }
    consoleVarUint(out, 0);
    return out;
}

}  // namespace kavo::native::testing
