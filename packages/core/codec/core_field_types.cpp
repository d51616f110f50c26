#include "core/codec/core_field_types.hpp"

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/codec/wire_reading.hpp"
#include "kavo_native/binary/binary_reader.hpp"
#include "kavo_native/binary/binary_writer.hpp"

namespace kavo::core {

namespace {
// One writer per thread, rewound for each value, so that the value's bytes
// are its only allocation (none for a short change value). No codec writes a
// value while writing another.
template <class Result, class Write>
Result writtenCollab(Write&& write) {
    thread_local native::BinaryWriter writer(64);
    writer.setWriteIndex(0);
    write(writer);
    Result result = [&]() -> Result {
        if constexpr (std::is_same_v<Result, Bytes>) {
            return writer.toBytes();
        } else {
            return ChangeValue(writer.uint8Buffer());
        }
    }();
    // A rare large list does not keep its buffer for the thread's lifetime.
    if (writer.maxSize() > (int64_t{1} << 16)) writer = native::BinaryWriter(64);
    return result;
}

void writeCollabDouble(native::BinaryWriter& writer, double value, const ExportScope& scope) {
    if (scope.singleDoubles() || static_cast<double>(static_cast<float>(value)) == value) {
        writer.writeFloat32(value);
    } else {
        writer.writeFloat64(value);
    }
}

std::span<const uint8_t> rest(native::BinaryReader& reader) {
    return reader.readView(reader.remaining());
}

// Signed LEB128 (the legacy tenths form of doubles).
int64_t readSignedLeb128(native::BinaryReader& reader) {
    int64_t result = 0;
    unsigned shift = 0;
    uint8_t byte = 0;
    do {
        byte = reader.readUint8();
        if (shift < 64) result |= static_cast<int64_t>(static_cast<uint64_t>(byte & 0x7F) << shift);
        shift += 7;
    } while (byte & 0x80);
    if (shift < 64 && (byte & 0x40)) result |= static_cast<int64_t>(~uint64_t{0} << shift);
    return result;
}
}  // namespace

template <class T>
Bytes WrittenFieldType<T>::serialize(const T& value) const {
    return writtenCollab<Bytes>([&](native::BinaryWriter& w) { writeCollab(w, value); });
}
template <class T>
ChangeValue WrittenFieldType<T>::serializeChange(const T& value) const {
    return writtenCollab<ChangeValue>([&](native::BinaryWriter& w) { writeCollab(w, value); });
}
template class WrittenFieldType<int64_t>;
template class WrittenFieldType<double>;
template class WrittenFieldType<fractional::FractionalIndex>;
template class WrittenFieldType<Id>;
template class WrittenFieldType<IdList>;

void AnyCoreFieldType::writeRuntimePropertyValue(PropertyKey propertyKey,
                                                 native::BinaryWriter& writer,
                                                 const CoreValue& value,
                                                 PropertyToField& writtenKeys) const {
    writeKey(propertyKey, writer, writtenKeys);
    runtimeSerializeValue(writer, value);
}

void AnyCoreFieldType::writeKey(PropertyKey propertyKey, native::BinaryWriter& writer,
                                PropertyToField& writtenKeys) const {
    writtenKeys[propertyKey] = this;
    writer.writeVarUint(static_cast<uint64_t>(propertyKey));
}

void AnyCoreFieldType::wrongKind(const CoreValue& value) const {
    throw std::invalid_argument("The " + std::string(name()) +
                                " field type cannot encode the value " + toString(value));
}

// ---- bool ----
const CoreBoolType& CoreBoolType::instance() {
    static const CoreBoolType codec;
    return codec;
}
Bytes CoreBoolType::serialize(const bool& value) const {
    return serializeChange(value);
}
ChangeValue CoreBoolType::serializeChange(const bool& value) const {
    return {static_cast<uint8_t>(value ? 1 : 0)};
}
bool CoreBoolType::deserialize(native::BinaryReader& reader) const {
    return reader.readUint8() == 1;
}
void CoreBoolType::runtimeSerialize(native::BinaryWriter& writer, const bool& value) const {
    writer.writeUint8(value ? 1 : 0);
}
bool CoreBoolType::runtimeDeserialize(native::BinaryReader& reader) const {
    return reader.readUint8() == 1;
}

// ---- bytes ----
const CoreBytesType& CoreBytesType::instance() {
    static const CoreBytesType codec;
    return codec;
}
Bytes CoreBytesType::serialize(const Bytes& value) const {
    return value;
}
ChangeValue CoreBytesType::serializeChange(const Bytes& value) const {
    return value;
}
Bytes CoreBytesType::deserialize(native::BinaryReader& reader) const {
    return reader.read(reader.remaining());
}
void CoreBytesType::runtimeSerialize(native::BinaryWriter& writer, const Bytes& value) const {
    writer.writeVarUint(value.size());
    writer.write(value);
}
Bytes CoreBytesType::runtimeDeserialize(native::BinaryReader& reader) const {
    return reader.read(readBoundedCount(reader, 1, "Byte count"));
}

// ---- callback ----
const CoreCallbackType& CoreCallbackType::instance() {
    static const CoreCallbackType codec;
    return codec;
}
Bytes CoreCallbackType::serialize(const int64_t&) const {
    return {};
}
int64_t CoreCallbackType::deserialize(native::BinaryReader&) const {
    return 0;
}
void CoreCallbackType::runtimeSerialize(native::BinaryWriter&, const int64_t&) const {
    throw UnimplementedError("Callbacks have no runtime form (unimplemented)");
}
int64_t CoreCallbackType::runtimeDeserialize(native::BinaryReader&) const {
    throw UnimplementedError("Callbacks have no runtime form (unimplemented)");
}

// ---- colour ----
const CoreColorType& CoreColorType::instance() {
    static const CoreColorType codec;
    return codec;
}
void CoreColorType::writeCollab(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeVarUint(static_cast<uint32_t>(value));
}
int64_t CoreColorType::deserialize(native::BinaryReader& reader) const {
    // A colour is 32 bits; longer numbers from outside keep their low bits.
    return static_cast<uint32_t>(reader.readVarUint());
}
void CoreColorType::runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeUint32(static_cast<uint32_t>(value));
}
int64_t CoreColorType::runtimeDeserialize(native::BinaryReader& reader) const {
    return reader.readUint32();
}

// ---- double ----
const CoreDoubleType& CoreDoubleType::instance() {
    static const CoreDoubleType codec;
    return codec;
}
void CoreDoubleType::writeCollab(native::BinaryWriter& writer, const double& value) const {
    writeCollabDouble(writer, value, ExportScope());
}
Bytes CoreDoubleType::serialize(const double& value, const ExportScope& scope) const {
    return writtenCollab<Bytes>(
        [&](native::BinaryWriter& w) { writeCollabDouble(w, value, scope); });
}
double CoreDoubleType::deserialize(native::BinaryReader& reader) const {
    const size_t length = reader.remaining();
    if (length < 4) return static_cast<double>(readSignedLeb128(reader)) / 10;
    if (length == 4) return reader.readFloat32();
    if (length == 8) return reader.readFloat64();
    // Any other length is malformed: reading it as 0.0 would overwrite the
    // property with a value nobody sent.
    throw native::FormatError("Got a double with " + std::to_string(length) +
                              " bytes from Core.");
}
void CoreDoubleType::runtimeSerialize(native::BinaryWriter& writer, const double& value) const {
    writer.writeFloat32(value);
}
double CoreDoubleType::runtimeDeserialize(native::BinaryReader& reader) const {
    return reader.readFloat32();
}

// ---- fractional index ----
const CoreFractionalIndexType& CoreFractionalIndexType::instance() {
    static const CoreFractionalIndexType codec;
    return codec;
}
void CoreFractionalIndexType::writeCollab(native::BinaryWriter& writer,
                                          const fractional::FractionalIndex& value) const {
    writer.writeVarUint(static_cast<uint64_t>(value.numerator()));
    writer.writeVarUint(static_cast<uint64_t>(value.denominator()));
}
fractional::FractionalIndex CoreFractionalIndexType::deserialize(
    native::BinaryReader& reader) const {
    auto numerator = static_cast<int64_t>(reader.readVarUint());
    auto denominator = static_cast<int64_t>(reader.readVarUint());
    return {numerator, denominator};
}
void CoreFractionalIndexType::runtimeSerialize(native::BinaryWriter&,
                                               const fractional::FractionalIndex&) const {
    throw UnimplementedError("Fractional indices have no runtime form (unimplemented)");
}
fractional::FractionalIndex CoreFractionalIndexType::runtimeDeserialize(
    native::BinaryReader&) const {
    throw UnimplementedError("Fractional indices have no runtime form (unimplemented)");
}

// ---- id ----
const CoreIdType& CoreIdType::instance() {
    static const CoreIdType codec;
    return codec;
}
void CoreIdType::writeCollab(native::BinaryWriter& writer, const Id& value) const {
    value.serialize(writer);
}
Id CoreIdType::deserialize(native::BinaryReader& reader) const {
    return Id::deserialize(reader);
}
void CoreIdType::runtimeSerialize(native::BinaryWriter&, const Id&) const {
    throw UnimplementedError("Ids are written to runtime files as runtime indices (unimplemented)");
}
Id CoreIdType::runtimeDeserialize(native::BinaryReader& reader) const {
    reader.readVarUint();
    return Id::zero;
}

// ---- int ----
const CoreIntType& CoreIntType::instance() {
    static const CoreIntType codec;
    return codec;
}
uint64_t CoreIntType::zigzag(int64_t value) {
    const auto shifted = static_cast<uint64_t>(value) << 1;
    const auto sign = static_cast<uint64_t>(value >> 31);
    return (shifted ^ sign) & 0xFFFFFFFFu;
}
int64_t CoreIntType::unzigzag(uint64_t value) {
    // Only the 32 bits a writer can produce count.
    const uint32_t bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>((bits >> 1) ^ (0u - (bits & 1u)));
}
void CoreIntType::writeCollab(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeVarUint(zigzag(value));
}
int64_t CoreIntType::deserialize(native::BinaryReader& reader) const {
    return unzigzag(reader.readVarUint());
}
void CoreIntType::runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeVarUint(zigzag(value));
}
int64_t CoreIntType::runtimeDeserialize(native::BinaryReader& reader) const {
    return unzigzag(reader.readVarUint());
}

// ---- list of ids ----
const CoreListIdType& CoreListIdType::instance() {
    static const CoreListIdType codec;
    return codec;
}
void CoreListIdType::writeCollab(native::BinaryWriter& writer, const IdList& value) const {
    writer.reserveMore(8 * static_cast<int64_t>(value.size()) + 1);
    writer.writeVarUint(value.size());
    for (const Id& id : value) id.serialize(writer);
}
IdList CoreListIdType::deserialize(native::BinaryReader& reader) const {
    const size_t count = readBoundedCount(reader, 2, "Id list");
    IdList ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; i++) ids.push_back(Id::deserialize(reader));
    return ids;
}
void CoreListIdType::runtimeSerialize(native::BinaryWriter&, const IdList&) const {
    throw UnimplementedError("Lists of ids have no runtime writer (unimplemented)");
}
IdList CoreListIdType::runtimeDeserialize(native::BinaryReader& reader) const {
    const size_t count = readBoundedCount(reader, 1, "Id list");
    for (size_t i = 0; i < count; i++) reader.readVarUint();
    return IdList(count, Id::zero);
}

// ---- list of uints ----
const CoreListUintType& CoreListUintType::instance() {
    static const CoreListUintType codec;
    return codec;
}
Bytes CoreListUintType::serialize(const UintList&) const {
    throw UnimplementedError("Lists of uints have no collaboration form (unimplemented)");
}
UintList CoreListUintType::deserialize(native::BinaryReader&) const {
    throw UnimplementedError("Lists of uints have no collaboration form (unimplemented)");
}
void CoreListUintType::runtimeSerialize(native::BinaryWriter&, const UintList&) const {
    throw UnimplementedError("Lists of uints are read only (unimplemented)");
}
UintList CoreListUintType::runtimeDeserialize(native::BinaryReader& reader) const {
    const size_t count = readBoundedCount(reader, 1, "Uint list");
    UintList values;
    values.reserve(count);
    for (size_t i = 0; i < count; i++) values.push_back(static_cast<int64_t>(reader.readVarUint()));
    return values;
}

// ---- string ----
const CoreStringType& CoreStringType::instance() {
    static const CoreStringType codec;
    return codec;
}
Bytes CoreStringType::serialize(const std::string& value) const {
    return Bytes(reinterpret_cast<const uint8_t*>(value.data()),
                 reinterpret_cast<const uint8_t*>(value.data()) + value.size());
}
ChangeValue CoreStringType::serializeChange(const std::string& value) const {
    return std::span(reinterpret_cast<const uint8_t*>(value.data()), value.size());
}
std::string CoreStringType::deserialize(native::BinaryReader& reader) const {
    auto bytes = rest(reader);
    if (!native::isValidUtf8(bytes)) throw native::FormatError("Malformed UTF-8 in string value");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
void CoreStringType::runtimeSerialize(native::BinaryWriter& writer,
                                      const std::string& value) const {
    writer.writeString(value);
}
std::string CoreStringType::runtimeDeserialize(native::BinaryReader& reader) const {
    return reader.readString();
}

// ---- uint ----
const CoreUintType& CoreUintType::instance() {
    static const CoreUintType codec;
    return codec;
}
// "None" (-1, the default of keys such as a work area's start and end) is
// written as the 32-bit pattern of -1, 2^32 - 1, which reads back as -1 in
// every form; no other negative number is a uint.
namespace {
constexpr uint64_t uintNoneWritten = 0xFFFFFFFFu;

uint64_t uintToWritten(int64_t value) {
    if (value == -1) return uintNoneWritten;
    if (value < 0) {
        throw std::invalid_argument("The uint field type cannot encode the value " +
                                    std::to_string(value));
    }
    return static_cast<uint64_t>(value);
}

int64_t uintFromWritten(uint64_t written) {
    return written == uintNoneWritten ? -1 : static_cast<int64_t>(written);
}
}  // namespace

void CoreUintType::writeCollab(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeVarUint(uintToWritten(value));
}
int64_t CoreUintType::deserialize(native::BinaryReader& reader) const {
    return uintFromWritten(reader.readVarUint());
}
void CoreUintType::runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const {
    writer.writeVarUint(uintToWritten(value));
}
int64_t CoreUintType::runtimeDeserialize(native::BinaryReader& reader) const {
    return uintFromWritten(reader.readVarUint());
}

}  // namespace kavo::core
