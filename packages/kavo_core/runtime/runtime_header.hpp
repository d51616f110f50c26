#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/store/core_value.hpp"

namespace kavo::native {
class BinaryReader;
class BinaryWriter;
}  // namespace kavo::native

namespace kavo::model {

// A runtime file that is not one, or whose table of contents is broken.
class KavoFormatErrorException : public std::runtime_error {
public:
    explicit KavoFormatErrorException(const std::string& message)
        : std::runtime_error(message), message(message) {}
    std::string message;
};

// A runtime file of a version this build does not read.
class KavoUnsupportedVersionException : public std::runtime_error {
public:
    KavoUnsupportedVersionException(int runtimeMajor, int runtimeMinor, int fileMajor,
                                    int fileMinor);
    int runtimeMajor;
    int runtimeMinor;
    int fileMajor;
    int fileMinor;
};

struct RuntimeVersion {
    int major = 0;
    int minor = 0;
};

// The version and table of contents at the start of a runtime file.
struct RuntimeHeader {
    static constexpr int writtenMajor = 7;
    static constexpr int writtenMinor = 4;
    // Keys below this are left out of the table of contents of an export.
    static constexpr core::PropertyKey firstListedKey = 160;

    RuntimeVersion version;
    // Property key -> field code 0-3 (varuint, string/bytes, float32, uint32).
    std::unordered_map<core::PropertyKey, int> propertyToFieldIndex;

    // Reads the header and leaves the reader at the first record. Without an
    // expected version any major up to 7 passes; with one the major must match.
    static RuntimeHeader read(native::BinaryReader& reader,
                              std::optional<RuntimeVersion> expectedVersion = std::nullopt);

    // Writes the header with the table of contents of the written keys (keys
    // below 160 only for editor copies). A key of a field type with no code
    // fails the write.
    static void write(native::BinaryWriter& writer, const core::PropertyToField& propertyToField,
                      uint64_t fileId, bool editorCopy = false);

    // The field type a reader skips a value of the code with; unknown codes
    // throw KavoFormatErrorException("unexpected field index N").
    static const core::AnyCoreFieldType* fieldTypeOfCode(int code);
    // The code of a field type, -1 when it has none.
    static int codeOfFieldType(const core::AnyCoreFieldType* fieldType);
    // The table of contents as the field types the object reader needs.
    core::PropertyToField fieldTypes() const;
};

}  // namespace kavo::model
