#pragma once

#include <cstdint>
#include <vector>

namespace kavo::model {

// The byte form of a brush stroke's number lists: a LEB128 count, then that
// many little-endian float32 values. Depends on nothing but the standard
// library, so decoders of outside bytes (and their fuzz targets) take it alone.
std::vector<uint8_t> encodeF32(const std::vector<double>& values);

// Empty bytes, an unreadable count, a count larger than the bytes hold, or a
// value that is not finite all give an empty list; bytes after the last
// counted value are ignored. Non-finite values never leave the decoder: they
// would reach step counts and integer conversions downstream.
std::vector<double> decodeF32(const std::vector<uint8_t>& bytes);

}  // namespace kavo::model
