#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::native {

namespace {
constexpr int kMaxVarUintBytes = 10;
}

void BinaryReader::throwOutOfRange(uint64_t width) const {
    throw RangeError("Index out of range: reading " + std::to_string(width) + " bytes at " +
                     std::to_string(readIndex_) + " of " + std::to_string(size()));
}

uint64_t BinaryReader::readVarUintSlow() {
    uint64_t result = 0;
    unsigned shift = 0;
    int count = 0;
    while (readIndex_ < size()) {
        uint8_t byte = data_[readIndex_++];
        if (shift < 64) result |= static_cast<uint64_t>(byte & 0x7F) << shift;
        shift += 7;
        if (byte < 0x80) return result;
        if (++count == kMaxVarUintBytes) {
            throw FormatError(
                "VarUint longer than 10 bytes (readIndex: " + std::to_string(readIndex_) + ")");
        }
    }
    throw RangeError("Unexpected end of buffer while reading VarUint (readIndex: " +
                     std::to_string(readIndex_) + ", length: " + std::to_string(size()) + ")");
}

std::string BinaryReader::readString(bool explicitLength) {
    uint64_t length = explicitLength ? readVarUint() : size();
    if (length == 0) return {};
    std::span<const uint8_t> bytes = readView(length);
    if (!isValidUtf8(bytes)) throw FormatError("Malformed UTF-8 in string");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> BinaryReader::read(uint64_t length) {
    std::span<const uint8_t> view = readView(length);
    return {view.begin(), view.end()};
}

bool isValidUtf8(std::span<const uint8_t> bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        uint8_t b = bytes[i];
        if (b < 0x80) {
            i++;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; k++) {
            uint8_t c = bytes[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace kavo::native
