#include "kavo_native/binary/binary_writer.hpp"

#include <algorithm>

namespace kavo::native {

BinaryWriter::BinaryWriter(int64_t alignment, Endian endian)
    : capacity_(std::max<int64_t>(alignment, 1)),
      alignment_(std::max<int64_t>(alignment, 1)),
      endian_(endian) {
    data_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity_));
}

void BinaryWriter::grow(int64_t n) {
    int64_t next = std::max(capacity_ * 2, alignment_);
    while (next < writeIndex_ + n) next *= 2;
    auto bigger = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(next));
    std::memcpy(bigger.get(), data_.get(), static_cast<size_t>(writeIndex_));
    data_ = std::move(bigger);
    capacity_ = next;
}

void BinaryWriter::throwVarUintTooLarge(uint64_t v) {
    throw RangeError("VarUint value " + std::to_string(v) + " needs more than 8 bytes");
}

void BinaryWriter::writeString(std::string_view s, bool explicitLength) {
    if (explicitLength) writeVarUint(s.size());
    write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

void BinaryWriter::write(std::span<const uint8_t> bytes, std::optional<size_t> length) {
    size_t count = length.value_or(bytes.size());
    ensure(static_cast<int64_t>(count));
    if (bytes.size() < count) throw StateError("Too few elements");
    if (count == 0) return;
    std::memcpy(data_.get() + writeIndex_, bytes.data(), count);
    writeIndex_ += static_cast<int64_t>(count);
}

void BinaryWriter::setWriteIndex(int64_t index) {
    if (index < 0 || index > writeIndex_) {
        throw RangeError("writeIndex " + std::to_string(index) + " outside 0.." +
                         std::to_string(writeIndex_));
    }
    writeIndex_ = index;
}

}  // namespace kavo::native
