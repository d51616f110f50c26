#include "kavo_native/binary/binary_writer.hpp"

#include <algorithm>
#include <utility>

namespace kavo::native {

BinaryWriter::BinaryWriter(int64_t alignment, Endian endian)
    : alignment_(std::max<int64_t>(alignment, 1)), endian_(endian) {
    data_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(alignment_));
    cursor_ = data_.get();
    end_ = cursor_ + alignment_;
}

BinaryWriter::BinaryWriter(BinaryWriter&& other) noexcept
    : data_(std::move(other.data_)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      alignment_(other.alignment_),
      endian_(other.endian_) {}

BinaryWriter& BinaryWriter::operator=(BinaryWriter&& other) noexcept {
    data_ = std::move(other.data_);
    cursor_ = std::exchange(other.cursor_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    alignment_ = other.alignment_;
    endian_ = other.endian_;
    return *this;
}

uint8_t* BinaryWriter::grow(size_t n) {
    const int64_t needed = writeIndex() + static_cast<int64_t>(n);
    int64_t next = std::max(maxSize() * 2, alignment_);
    while (next < needed) next *= 2;
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(next));
    const int64_t written = writeIndex();
    if (written > 0) std::memcpy(bigger.get(), data_.get(), static_cast<size_t>(written));
    data_ = std::move(bigger);
    cursor_ = data_.get() + written;
    end_ = data_.get() + next;
    return cursor_;
}

void BinaryWriter::throwVarUintTooLarge(uint64_t v) {
    throw RangeError("VarUint value " + std::to_string(v) + " needs more than 8 bytes");
}

uint8_t* BinaryWriter::writeVarUintNearEnd(uint64_t v) {
    if (v >= (uint64_t{1} << 56)) throwVarUintTooLarge(v);
    const size_t n = varUintLength(v);
    uint8_t* out = reserve(n);
    for (size_t i = 0; i + 1 < n; i++) {
        out[i] = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    out[n - 1] = static_cast<uint8_t>(v);
    return out + n;
}

void BinaryWriter::writeString(std::string_view s, bool explicitLength) {
    if (explicitLength) writeVarUint(s.size());
    write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

void BinaryWriter::write(std::span<const uint8_t> bytes, std::optional<size_t> length) {
    const size_t count = length.value_or(bytes.size());
    uint8_t* out = reserve(count);
    if (bytes.size() < count) throw StateError("Too few elements");
    if (count == 0) return;
    std::memcpy(out, bytes.data(), count);
    cursor_ = out + count;
}

void BinaryWriter::setWriteIndex(int64_t index) {
    if (index < 0 || index > writeIndex()) {
        throw RangeError("writeIndex " + std::to_string(index) + " outside 0.." +
                         std::to_string(writeIndex()));
    }
    cursor_ = data_.get() + index;
}

}  // namespace kavo::native
