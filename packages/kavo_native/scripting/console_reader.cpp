#include "kavo_native/scripting/console_reader.hpp"

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::native {

namespace {

constexpr const char* kConsoleReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at bytes[i], 0 when it is malformed.
std::size_t consoleSequenceLength(std::span<const uint8_t> b, std::size_t i) {
    const uint8_t lead = b[i];
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > b.size()) return 0;
    if (b[i + 1] < lo || b[i + 1] > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((b[i + k] & 0xC0) != 0x80) return 0;
    }
    return n;
}

std::string consoleText(BinaryReader& reader, uint64_t length) {
    return decodeUtf8Lenient(reader.readView(length));
}

}  // namespace

std::string decodeUtf8Lenient(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = consoleSequenceLength(bytes, i);
        if (n == 0) {
            out += kConsoleReplacement;
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
        i += n;
    }
    return out;
}

bool readConsoleEntries(BinaryReader& reader, std::vector<ConsoleEntry>& out) {
    bool appended = false;
    while (!reader.isEOF()) {
        ConsoleEntry entry;
        uint8_t type = 0;
        try {
            type = reader.readUint8();
            entry.scriptName = consoleText(reader, reader.readVarUint());
            const uint64_t line = reader.readVarUint();
            entry.lineNumber = line > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(line);
            for (uint64_t length = reader.readVarUint(); length != 0;
                 length = reader.readVarUint()) {
                entry.parts.push_back(consoleText(reader, length));
            }
        } catch (const RangeError&) {
            break;  // truncated entry
        } catch (const FormatError&) {
            break;  // over-long varuint: nothing after it can be framed
        }
        if (type > 1) break;
        entry.type = static_cast<ConsoleEntryType>(type);
        out.push_back(std::move(entry));
        appended = true;
    }
    return appended;
}

}  // namespace kavo::native
