#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/binary/byte_order.hpp"

namespace kavo::native {

// A cursor over bytes it does not own (the caller keeps them alive). Every read
// is bounds-checked: reading past the end throws RangeError and, for
// fixed-width values, leaves readIndex unchanged. Single-threaded.
class BinaryReader {
public:
    explicit BinaryReader(std::span<const uint8_t> data, Endian endian = Endian::little)
        : data_(data), endian_(endian) {}
    static BinaryReader fromList(std::span<const uint8_t> bytes) { return BinaryReader(bytes); }

    uint8_t readUint8() { return readFixed<uint8_t>(); }
    int8_t readInt8() { return static_cast<int8_t>(readFixed<uint8_t>()); }
    uint16_t readUint16() { return readFixed<uint16_t>(); }
    int16_t readInt16() { return static_cast<int16_t>(readFixed<uint16_t>()); }
    uint32_t readUint32() { return readFixed<uint32_t>(); }
    int32_t readInt32() { return static_cast<int32_t>(readFixed<uint32_t>()); }
    double readFloat32() { return std::bit_cast<float>(readFixed<uint32_t>()); }
    double readFloat64() { return std::bit_cast<double>(readFixed<uint64_t>()); }

    // One LEB128 value. Running out of data throws RangeError; a value longer
    // than 10 bytes (more than any 64-bit value needs) throws FormatError.
    uint64_t readVarUint() {
        // Keys, counts and lengths mostly take one or two bytes.
        const size_t at = readIndex_;
        if (at < size()) {
            const uint8_t* in = data_.data() + at;
            if (in[0] < 0x80) {
                readIndex_ = at + 1;
                return in[0];
            }
            if (at + 1 < size() && in[1] < 0x80) {
                readIndex_ = at + 2;
                return (in[0] & uint64_t{0x7F}) | uint64_t{in[1]} << 7;
            }
        }
        return readVarUintSlow();
    }

    // With explicitLength the byte count comes first as a varuint; without it
    // the whole data is the string. Malformed UTF-8 throws FormatError.
    std::string readString(bool explicitLength = true);

    // The next `length` bytes as an independent copy.
    std::vector<uint8_t> read(uint64_t length);
    // The next `length` bytes as a view of the reader's data.
    std::span<const uint8_t> readView(uint64_t length) {
        if (length > remaining()) throwOutOfRange(length);
        const std::span<const uint8_t> view = data_.subspan(readIndex_, static_cast<size_t>(length));
        readIndex_ += static_cast<size_t>(length);
        return view;
    }

    bool isEOF() const { return readIndex_ >= size(); }
    size_t size() const { return data_.size(); }
    // Bytes left between readIndex and the end (0 when past it).
    size_t remaining() const { return isEOF() ? 0 : size() - readIndex_; }
    size_t readIndex() const { return readIndex_; }
    void setReadIndex(size_t index) { readIndex_ = index; }
    Endian endian() const { return endian_; }

private:
    uint64_t readVarUintSlow();
    [[noreturn]] void throwOutOfRange(uint64_t width) const;

    template <typename U>
    U readFixed() {
        if (readIndex_ > size() || size() - readIndex_ < sizeof(U)) throwOutOfRange(sizeof(U));
        U v;
        std::memcpy(&v, data_.data() + readIndex_, sizeof(U));
        readIndex_ += sizeof(U);
        return isHostOrder(endian_) ? v : byteSwapped(v);
    }

    std::span<const uint8_t> data_;
    size_t readIndex_ = 0;
    Endian endian_;
};

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::span<const uint8_t> bytes);

}  // namespace kavo::native
