#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "core/store/core_value.hpp"

namespace kavo::core {

// The bytes of one change's value. Values of up to 16 bytes (numbers, ids,
// colours, short names: nearly all of them) are kept inline, so that reading
// a change set allocates per change only for longer values. Reads like a
// byte vector and converts to one.
class ChangeValue {
public:
    using value_type = uint8_t;
    using const_iterator = const uint8_t*;
    using iterator = const_iterator;
    static constexpr size_t kInlineBytes = 16;

    ChangeValue() = default;
    ChangeValue(std::span<const uint8_t> bytes)  // NOLINT(google-explicit-constructor)
        : size_(bytes.size()) {
        if (isInline()) {
            copyInline(bytes.data());
        } else {
            copyToHeap(bytes);
        }
    }
    ChangeValue(const Bytes& bytes)               // NOLINT(google-explicit-constructor)
        : ChangeValue(std::span<const uint8_t>(bytes)) {}
    ChangeValue(std::initializer_list<uint8_t> bytes)
        : ChangeValue(std::span<const uint8_t>(bytes.begin(), bytes.size())) {}
    ChangeValue(const ChangeValue& other) : ChangeValue(other.bytes()) {}
    ChangeValue(ChangeValue&& other) noexcept : size_(other.size_) {
        if (isInline()) {
            copyInline(other.inline_);
        } else {
            heap_ = other.heap_;
        }
        other.size_ = 0;
    }
    ChangeValue& operator=(const ChangeValue& other);
    ChangeValue& operator=(ChangeValue&& other) noexcept;
    ~ChangeValue() {
        if (!isInline()) delete[] heap_;
    }

    const uint8_t* data() const { return isInline() ? inline_ : heap_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    uint8_t operator[](size_t i) const { return data()[i]; }

    std::span<const uint8_t> bytes() const { return {data(), size_}; }
    operator std::span<const uint8_t>() const { return bytes(); }  // NOLINT
    operator Bytes() const { return {begin(), end()}; }            // NOLINT

    friend bool operator==(const ChangeValue& a, const ChangeValue& b) {
        return std::ranges::equal(a.bytes(), b.bytes());
    }
    friend bool operator==(const ChangeValue& a, const Bytes& b) {
        return std::ranges::equal(a.bytes(), b);
    }

private:
    bool isInline() const { return size_ <= kInlineBytes; }
    // Up to 16 bytes as at most two overlapping word copies: cheaper than a
    // call to memcpy for the few bytes of a typical value.
    void copyInline(const uint8_t* in) {
        const size_t n = size_;
        if (n >= 8) {
            copyWord<uint64_t>(in, 0);
            copyWord<uint64_t>(in, n - 8);
        } else if (n >= 4) {
            copyWord<uint32_t>(in, 0);
            copyWord<uint32_t>(in, n - 4);
        } else if (n > 0) {
            inline_[0] = in[0];
            inline_[n / 2] = in[n / 2];
            inline_[n - 1] = in[n - 1];
        }
    }
    template <class Word>
    void copyWord(const uint8_t* in, size_t at) {
        Word word;
        std::memcpy(&word, in + at, sizeof(Word));
        std::memcpy(inline_ + at, &word, sizeof(Word));
    }
    void copyToHeap(std::span<const uint8_t> bytes);
    void release();

    size_t size_ = 0;
    union {
        uint8_t inline_[kInlineBytes];
        uint8_t* heap_;
    };
};

}  // namespace kavo::core
