#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::native {

class BinaryReader;

enum class ConsoleEntryType : uint8_t { print, error };

// One console line of a script machine.
struct ConsoleEntry {
    ConsoleEntryType type = ConsoleEntryType::print;
    std::string scriptName;
    int lineNumber = 0;
    std::vector<std::string> parts;

    bool operator==(const ConsoleEntry&) const = default;
};

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string decodeUtf8Lenient(std::span<const uint8_t> bytes);

// Appends every complete entry from the reader's position to its end. A
// truncated entry or an unknown type byte ends reading quietly; script names
// and parts never fail to decode. True when at least one entry was appended.
bool readConsoleEntries(BinaryReader& reader, std::vector<ConsoleEntry>& out);

}  // namespace kavo::native
