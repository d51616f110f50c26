#pragma once

#include <stdexcept>
#include <string>

namespace kavo::native {

// Reading past the data, or a value that does not fit its encoding.
class RangeError : public std::runtime_error {
public:
    explicit RangeError(const std::string& message) : std::runtime_error(message) {}
};

// Bytes that do not decode (malformed UTF-8, over-long varuint).
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

// A call that does not fit the object's state (too few bytes handed to write).
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string& message) : std::logic_error(message) {}
};

enum class Endian { little, big };

}  // namespace kavo::native
