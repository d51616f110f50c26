#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavo::model {

// The byte form of a mesh's triangle list: one LEB128 varint per corner,
// three per triangle, no count or terminator. Depends on nothing but the
// standard library, so the fuzz target of outside bytes takes it alone.
std::vector<uint8_t> encodeTriangleIndices(const std::vector<uint16_t>& indices);

// Nothing for bytes that end inside a varint, a varint longer than a 64-bit
// value needs, or a value that does not fit 16 bits (wrapping it would name
// another vertex). Empty bytes are the empty list.
std::optional<std::vector<uint16_t>> decodeTriangleIndices(const std::vector<uint8_t>& bytes);

// Whole triangles, each corner naming one of `vertexCount` vertices.
bool areTriangleIndicesValid(const std::vector<uint16_t>& indices, std::size_t vertexCount);

}  // namespace kavo::model
