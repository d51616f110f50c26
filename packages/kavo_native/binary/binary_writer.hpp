#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kavo_native/binary/binary_errors.hpp"

namespace kavo::native {

// A growable little- (or big-) endian byte buffer with a write position.
// Capacity starts at max(alignment, 1) and doubles on demand. Spans handed out
// by uint8Buffer() stay valid until the next write that grows the buffer.
// Single-threaded; owned by the code that builds one format.
class BinaryWriter {
public:
    explicit BinaryWriter(int64_t alignment = 1024, Endian endian = Endian::little);

    void writeUint8(uint64_t v) {
        ensure(1);
        data_[writeIndex_++] = static_cast<uint8_t>(v);
    }
    void writeInt8(int64_t v) { writeUint8(static_cast<uint64_t>(v)); }
    void writeInt16(int64_t v) { writeFixed(static_cast<uint16_t>(v)); }
    void writeInt32(int64_t v) { writeFixed(static_cast<uint32_t>(v)); }
    void writeUint32(uint64_t v) { writeFixed(static_cast<uint32_t>(v)); }
    // Rounds to the nearest 32-bit float.
    void writeFloat32(double v) {
        float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        writeFixed(bits);
    }
    void writeFloat64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        writeFixed(bits);
    }
    // LEB128, lowest group first. Values of 2^56 and above throw RangeError, writing nothing.
    void writeVarUint(uint64_t v) {
        if (v >= (uint64_t{1} << 56)) throwVarUintTooLarge(v);
        // ceil(bit width / 7) bytes, at least one.
        const int64_t n = (std::bit_width(v | 1) + 6) / 7;
        ensure(n);
        uint8_t* out = data_.get() + writeIndex_;
        for (int64_t i = 0; i < n - 1; i++) {
            out[i] = static_cast<uint8_t>(v | 0x80);
            v >>= 7;
        }
        out[n - 1] = static_cast<uint8_t>(v);
        writeIndex_ += n;
    }
    // UTF-8 bytes, preceded by their count as a varuint when explicitLength.
    void writeString(std::string_view s, bool explicitLength = true);
    // Appends the first `length` bytes (default: all). Fewer bytes than
    // `length` throws StateError, after growing and before copying.
    void write(std::span<const uint8_t> bytes, std::optional<size_t> length = std::nullopt);

    // The written bytes 0 .. writeIndex - 1, sharing the writer's storage.
    std::span<const uint8_t> uint8Buffer() const {
        return {data_.get(), static_cast<size_t>(writeIndex_)};
    }
    // A copy of the written bytes.
    std::vector<uint8_t> toBytes() const { return {data_.get(), data_.get() + writeIndex_}; }
    int64_t maxSize() const { return capacity_; }
    int64_t writeIndex() const { return writeIndex_; }
    // Rewinds to reuse the writer; capacity and old bytes stay. Positions past
    // the written data throw RangeError.
    void setWriteIndex(int64_t index);
    Endian endian() const { return endian_; }

private:
    void ensure(int64_t n) {
        if (capacity_ >= writeIndex_ + n) return;
        grow(n);
    }
    void grow(int64_t n);
    [[noreturn]] static void throwVarUintTooLarge(uint64_t v);

    template <typename U>
    void writeFixed(U v) {
        ensure(sizeof(U));
        uint8_t* out = data_.get() + writeIndex_;
        for (size_t i = 0; i < sizeof(U); i++) {
            size_t shift = endian_ == Endian::little ? i : sizeof(U) - 1 - i;
            out[i] = static_cast<uint8_t>(v >> (8 * shift));
        }
        writeIndex_ += sizeof(U);
    }

    std::unique_ptr<uint8_t[]> data_;
    int64_t capacity_;
    int64_t writeIndex_ = 0;
    int64_t alignment_;
    Endian endian_;
};

}  // namespace kavo::native
