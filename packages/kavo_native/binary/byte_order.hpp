#pragma once

#include <bit>
#include <cstdint>

#include "kavo_native/binary/binary_errors.hpp"

namespace kavo::native {

// The writer and reader copy fixed-width values with one memcpy in the host's
// order and swap only when the stream's order differs.
constexpr bool isHostOrder(Endian endian) {
    return (endian == Endian::little) == (std::endian::native == std::endian::little);
}

constexpr uint8_t byteSwapped(uint8_t v) { return v; }
constexpr uint16_t byteSwapped(uint16_t v) { return __builtin_bswap16(v); }
constexpr uint32_t byteSwapped(uint32_t v) { return __builtin_bswap32(v); }
constexpr uint64_t byteSwapped(uint64_t v) { return __builtin_bswap64(v); }

// Stores v at any address. Unlike a memcpy into uint8_t storage, which may
// alias anything, a store of a non-character type cannot change the writer's
// own pointers, so the compiler keeps them in registers across a run of writes.
template <class U>
struct UnalignedOf;
template <>
struct UnalignedOf<uint16_t> {
    typedef uint16_t type __attribute__((aligned(1)));
};
template <>
struct UnalignedOf<uint32_t> {
    typedef uint32_t type __attribute__((aligned(1)));
};
template <>
struct UnalignedOf<uint64_t> {
    typedef uint64_t type __attribute__((aligned(1)));
};

template <class U>
inline void storeUnaligned(uint8_t* out, U v) {
    if constexpr (sizeof(U) == 1) {
        *out = v;
    } else {
        *reinterpret_cast<typename UnalignedOf<U>::type*>(out) = v;
    }
}

}  // namespace kavo::native
