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
#include "kavo_native/binary/byte_order.hpp"

namespace kavo::native {

// A growable little- (or big-) endian byte buffer with a write position.
// Capacity starts at max(alignment, 1) and doubles on demand. Spans handed out
// by uint8Buffer() stay valid until the next write that grows the buffer.
// Single-threaded; owned by the code that builds one format.
class BinaryWriter {
public:
    explicit BinaryWriter(int64_t alignment = 1024, Endian endian = Endian::little);
    // A moved-from writer is empty, with no capacity; it grows again on use.
    BinaryWriter(BinaryWriter&& other) noexcept;
    BinaryWriter& operator=(BinaryWriter&& other) noexcept;
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;
    ~BinaryWriter();

    void writeUint8(uint64_t v) {
        uint8_t* out = reserve(1);
        *out = static_cast<uint8_t>(v);
        cursor_ = out + 1;
    }
    void writeInt8(int64_t v) { writeUint8(static_cast<uint64_t>(v)); }
    void writeInt16(int64_t v) { writeFixed(static_cast<uint16_t>(v)); }
    void writeInt32(int64_t v) { writeFixed(static_cast<uint32_t>(v)); }
    void writeUint32(uint64_t v) { writeFixed(static_cast<uint32_t>(v)); }
    // Rounds to the nearest 32-bit float.
    void writeFloat32(double v) { writeFixed(std::bit_cast<uint32_t>(static_cast<float>(v))); }
    void writeFloat64(double v) { writeFixed(std::bit_cast<uint64_t>(v)); }
    // LEB128, lowest group first. Values of 2^56 and above throw RangeError, writing nothing.
    void writeVarUint(uint64_t v) {
        if constexpr (std::endian::native == std::endian::little) {
            // With 8 bytes of room the value goes out as one word; the bytes
            // past the ones it needs are scratch beyond writeIndex. Keys,
            // counts and lengths mostly take one or two bytes.
            if (end_ - cursor_ >= 8 && v < (uint64_t{1} << 56)) {
                uint64_t word;
                size_t n;
                if (v < 0x4000) [[likely]] {
                    // Without a branch: a second byte takes the high group
                    // and the first gets its continuation bit.
                    const uint64_t two = v >= 0x80 ? 1 : 0;
                    word = v + (v & ~uint64_t{0x7F}) + (two << 7);
                    n = 1 + two;
                } else {
                    n = varUintLength(v);
                    word = spreadVarUintGroups(v) | (kContinuationBits >> (64 - 8 * n));
                }
                uint8_t* out = cursor_;
                storeUnaligned(out, word);
                cursor_ = out + n;
                return;
            }
        }
        cursor_ = writeVarUintNearEnd(v);
    }
    // The bytes writeVarUint(v) takes: ceil(bit width / 7), at least one.
    static size_t varUintLength(uint64_t v) {
        // x * 9 / 64 rounds up like x / 7 for every width a varuint may have.
        return (static_cast<size_t>(std::bit_width(v | 1)) * 9 + 63) / 64;
    }
    // UTF-8 bytes, preceded by their count as a varuint when explicitLength.
    void writeString(std::string_view s, bool explicitLength = true);
    // Appends the first `length` bytes (default: all). Fewer bytes than
    // `length` throws StateError, after growing and before copying.
    void write(std::span<const uint8_t> bytes, std::optional<size_t> length = std::nullopt);

    // Grows once so that the next `n` bytes need no growth (a caller that
    // knows its size up front). The write position and the written bytes stay.
    void reserveMore(int64_t n) {
        if (n > 0) reserve(static_cast<size_t>(n));
    }

    // The written bytes 0 .. writeIndex - 1, sharing the writer's storage.
    std::span<const uint8_t> uint8Buffer() const {
        return {data_, static_cast<size_t>(writeIndex())};
    }
    // A copy of the written bytes.
    std::vector<uint8_t> toBytes() const { return {data_, cursor_}; }
    int64_t maxSize() const { return end_ - data_; }
    int64_t writeIndex() const { return cursor_ - data_; }
    // Rewinds to reuse the writer; capacity and old bytes stay. Positions past
    // the written data throw RangeError.
    void setWriteIndex(int64_t index);
    Endian endian() const { return endian_; }

private:
    // 0x80 on bytes 0..6: shifted right, it marks all but the last of n bytes.
    static constexpr uint64_t kContinuationBits = 0x0080808080808080u;

    // The eight 7-bit groups of v, one a byte, lowest first.
    // Halving three times: 28-bit halves to 32-bit lanes, 14-bit quarters
    // to 16-bit lanes, 7-bit groups to bytes.
    static constexpr uint64_t spreadVarUintGroups(uint64_t v) {
        v = (v & 0x000000000FFFFFFFu) | (v & 0x00FFFFFFF0000000u) << 4;
        v = (v & 0x00003FFF00003FFFu) | (v & 0x0FFFC0000FFFC000u) << 2;
        return (v & 0x007F007F007F007Fu) | (v & 0x3F803F803F803F80u) << 1;
    }
    // Grows exactly as far as the value needs. Like grow, it hands back the
    // new write position, so that inlined callers keep it in a register.
    uint8_t* writeVarUintNearEnd(uint64_t v);

    // The write position, with room for n bytes after it.
    uint8_t* reserve(size_t n) {
        if (static_cast<size_t>(end_ - cursor_) < n) [[unlikely]] return grow(n);
        return cursor_;
    }
    // Returns the (moved) write position.
    uint8_t* grow(size_t n);
    [[noreturn]] static void throwVarUintTooLarge(uint64_t v);

    template <typename U>
    void writeFixed(U v) {
        if (!isHostOrder(endian_)) v = byteSwapped(v);
        uint8_t* out = reserve(sizeof(U));
        storeUnaligned(out, v);
        cursor_ = out + sizeof(U);
    }

    // malloc storage, so that growing can extend it in place (realloc).
    uint8_t* data_ = nullptr;
    uint8_t* cursor_ = nullptr;  // data_ + writeIndex
    uint8_t* end_ = nullptr;     // data_ + capacity
    int64_t alignment_;
    Endian endian_;
};

}  // namespace kavo::native
