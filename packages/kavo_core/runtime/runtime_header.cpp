#include "kavo_core/runtime/runtime_header.hpp"

#include <array>
#include <map>
#include <vector>

#include "core/codec/wire_reading.hpp"
#include "kavo_core/context/field_types.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::model {

namespace {
constexpr std::array<char, 4> runtimeFingerprint = {'K', 'A', 'V', 'O'};

int narrowVersion(uint64_t value) {
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}
}  // namespace

KavoUnsupportedVersionException::KavoUnsupportedVersionException(int runtimeMajor_,
                                                                 int runtimeMinor_, int fileMajor_,
                                                                 int fileMinor_)
    : std::runtime_error("File contains version " + std::to_string(fileMajor_) + "." +
                         std::to_string(fileMinor_) + ". This runtime supports version " +
                         std::to_string(runtimeMajor_) + "." + std::to_string(runtimeMinor_)),
      runtimeMajor(runtimeMajor_),
      runtimeMinor(runtimeMinor_),
      fileMajor(fileMajor_),
      fileMinor(fileMinor_) {}

RuntimeHeader RuntimeHeader::read(native::BinaryReader& reader,
                                  std::optional<RuntimeVersion> expectedVersion) {
    for (char expected : runtimeFingerprint) {
        if (reader.readUint8() != static_cast<uint8_t>(expected)) {
            static const KavoFormatErrorException fingerprint("Fingerprint doesn't match.");
            throw fingerprint;
        }
    }
    RuntimeHeader header;
    header.version.major = narrowVersion(reader.readVarUint());
    header.version.minor = narrowVersion(reader.readVarUint());
    if (!expectedVersion) {
        if (header.version.major > writtenMajor) {
            throw KavoUnsupportedVersionException(writtenMajor, writtenMinor, header.version.major,
                                                  header.version.minor);
        }
    } else if (header.version.major != expectedVersion->major) {
        throw KavoUnsupportedVersionException(expectedVersion->major, expectedVersion->minor,
                                              header.version.major, header.version.minor);
    }
    if (header.version.major == 6) reader.readVarUint();
    reader.readVarUint();  // file id

    // Every listed key takes at least one byte and a quarter of a word, so a
    // list longer than the rest of the data is cut short by the reader's
    // range error instead of growing without bound.
    std::vector<core::PropertyKey> keys;
    while (true) {
        const int64_t key = core::readKey(reader, "Table of contents");
        if (key == 0) break;
        keys.push_back(static_cast<core::PropertyKey>(key));
    }
    if ((keys.size() + 3) / 4 * 4 > reader.remaining()) {
        throw KavoFormatErrorException("table of contents of " + std::to_string(keys.size()) +
                                       " keys runs past the end of the data");
    }
    int position = 8;
    uint32_t word = 0;
    for (core::PropertyKey key : keys) {
        if (position == 8) {
            word = reader.readUint32();
            position = 0;
        }
        header.propertyToFieldIndex[key] = static_cast<int>((word >> position) & 3);
        position += 2;
    }
    return header;
}

void RuntimeHeader::write(native::BinaryWriter& writer,
                          const core::PropertyToField& propertyToField, uint64_t fileId,
                          bool editorCopy) {
    for (char c : runtimeFingerprint) writer.writeUint8(static_cast<uint8_t>(c));
    writer.writeVarUint(writtenMajor);
    writer.writeVarUint(writtenMinor);
    writer.writeVarUint(fileId);

    std::vector<uint32_t> words;
    uint32_t word = 0;
    int position = 0;
    // Listed by key, so equal documents give equal bytes.
    std::map<core::PropertyKey, const core::AnyCoreFieldType*> sorted(propertyToField.begin(),
                                                                      propertyToField.end());
    for (const auto& [key, fieldType] : sorted) {
        if (!editorCopy && key < firstListedKey) continue;
        const int code = codeOfFieldType(fieldType);
        if (code < 0) {
            throw std::logic_error("No runtime field code for property key " + std::to_string(key));
        }
        writer.writeVarUint(key);
        word |= static_cast<uint32_t>(code) << position;
        position += 2;
        if (position == 8) {
            words.push_back(word);
            word = 0;
            position = 0;
        }
    }
    writer.writeVarUint(0);
    if (position != 0) words.push_back(word);
    for (uint32_t w : words) writer.writeUint32(w);
}

const core::AnyCoreFieldType* RuntimeHeader::fieldTypeOfCode(int code) {
    switch (code) {
        case 0:
            return &KavoUintType::instance();
        case 1:
            return &KavoStringType::instance();
        case 2:
            return &KavoDoubleType::instance();
        case 3:
            return &KavoColorType::instance();
        default:
            throw KavoFormatErrorException("unexpected field index " + std::to_string(code));
    }
}

int RuntimeHeader::codeOfFieldType(const core::AnyCoreFieldType* fieldType) {
    if (fieldType == &KavoUintType::instance() || fieldType == &KavoBoolType::instance() ||
        fieldType == &KavoIntType::instance()) {
        return 0;
    }
    if (fieldType == &KavoStringType::instance() || fieldType == &KavoBytesType::instance()) {
        return 1;
    }
    if (fieldType == &KavoDoubleType::instance()) return 2;
    if (fieldType == &KavoColorType::instance()) return 3;
    return -1;
}

core::PropertyToField RuntimeHeader::fieldTypes() const {
    core::PropertyToField result;
    for (const auto& [key, code] : propertyToFieldIndex) result[key] = fieldTypeOfCode(code);
    return result;
}

}  // namespace kavo::model
