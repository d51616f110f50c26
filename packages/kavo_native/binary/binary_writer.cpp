#include "kavo_native/binary/binary_writer.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace kavo::native {

namespace {

uint8_t* resizedWriterStorage(uint8_t* data, size_t size) {
    auto* resized = static_cast<uint8_t*>(std::realloc(data, size));
    if (resized == nullptr) throw std::bad_alloc();
    return resized;
}

}  // namespace

BinaryWriter::BinaryWriter(int64_t alignment, Endian endian)
    : alignment_(std::max<int64_t>(alignment, 1)), endian_(endian) {
    data_ = resizedWriterStorage(nullptr, static_cast<size_t>(alignment_));
    cursor_ = data_;
    end_ = cursor_ + alignment_;
}

BinaryWriter::~BinaryWriter() { std::free(data_); }

BinaryWriter::BinaryWriter(BinaryWriter&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      alignment_(other.alignment_),
      endian_(other.endian_) {}

BinaryWriter& BinaryWriter::operator=(BinaryWriter&& other) noexcept {
    if (this == &other) return *this;
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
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
    // realloc keeps the written bytes and, for large buffers, often only
    // remaps pages instead of copying them. On failure nothing changes.
    const int64_t written = writeIndex();
    data_ = resizedWriterStorage(data_, static_cast<size_t>(next));
    cursor_ = data_ + written;
    end_ = data_ + next;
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
    cursor_ = data_ + index;
}

}  // namespace kavo::native
