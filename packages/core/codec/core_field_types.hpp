#pragma once

#include "core/codec/core_field_type.hpp"
#include "core/runtime/export_scope.hpp"

namespace kavo::core {

// The twelve codecs: the eleven property kinds and the runtime-only list of
// indices. Each has one shared instance; subclasses keep every encoding.
// Stateless; any thread.

// A kind whose collaboration form goes through a byte writer: both forms of
// the value take their bytes from writeCollab.
template <class T>
class WrittenFieldType : public CoreFieldType<T> {
public:
    Bytes serialize(const T& value) const override;
    ChangeValue serializeChange(const T& value) const override;

protected:
    virtual void writeCollab(native::BinaryWriter& writer, const T& value) const = 0;
};

class CoreBoolType : public CoreFieldType<bool> {
public:
    static const CoreBoolType& instance();
    std::string_view name() const override { return "bool"; }
    Bytes serialize(const bool& value) const override;
    ChangeValue serializeChange(const bool& value) const override;
    bool deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const bool& value) const override;
    bool runtimeDeserialize(native::BinaryReader& reader) const override;
};

// Collaboration form: the bytes themselves (the change frames them).
class CoreBytesType : public CoreFieldType<Bytes> {
public:
    static const CoreBytesType& instance();
    std::string_view name() const override { return "bytes"; }
    Bytes serialize(const Bytes& value) const override;
    ChangeValue serializeChange(const Bytes& value) const override;
    Bytes deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const Bytes& value) const override;
    Bytes runtimeDeserialize(native::BinaryReader& reader) const override;
};

// No bytes in collaboration; reading gives 0. No runtime form.
class CoreCallbackType : public CoreFieldType<int64_t> {
public:
    static const CoreCallbackType& instance();
    std::string_view name() const override { return "callback"; }
    Bytes serialize(const int64_t& value) const override;
    int64_t deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const override;
    int64_t runtimeDeserialize(native::BinaryReader& reader) const override;
};

// 32-bit ARGB: varuint in collaboration, 4 bytes in runtime files.
class CoreColorType : public WrittenFieldType<int64_t> {
public:
    static const CoreColorType& instance();
    std::string_view name() const override { return "color"; }
    int64_t deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const override;
    int64_t runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const int64_t& value) const override;
};

// Collaboration: a 4-byte single when that is exact, else 8 bytes; reading
// goes by the value's length (under 4 the legacy tenths, 4 or 8 a float, any
// other length a FormatError). Runtime: single.
class CoreDoubleType : public WrittenFieldType<double> {
public:
    static const CoreDoubleType& instance();
    std::string_view name() const override { return "double"; }
    using WrittenFieldType<double>::serialize;
    // A write whose scope asks for singles gets 4 bytes whatever the precision
    // lost; changes sent to collaborators never go through here.
    Bytes serialize(const double& value, const ExportScope& scope) const;
    double deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const double& value) const override;
    double runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const double& value) const override;
};

// Collaboration: varuint numerator, varuint denominator. No runtime form.
class CoreFractionalIndexType : public WrittenFieldType<fractional::FractionalIndex> {
public:
    static const CoreFractionalIndexType& instance();
    std::string_view name() const override { return "fractional index"; }
    fractional::FractionalIndex deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer,
                          const fractional::FractionalIndex& value) const override;
    fractional::FractionalIndex runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const fractional::FractionalIndex& value) const override;
};

// Collaboration: varuint client, varuint object. The exporter writes runtime
// indices through the uint codec; reading here consumes one varuint and gives
// the zero id for the importer's remapping to replace.
class CoreIdType : public WrittenFieldType<Id> {
public:
    static const CoreIdType& instance();
    std::string_view name() const override { return "id"; }
    Id deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const Id& value) const override;
    Id runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const Id& value) const override;
};

// 32-bit signed, zigzag varuint in both forms.
class CoreIntType : public WrittenFieldType<int64_t> {
public:
    static const CoreIntType& instance();
    std::string_view name() const override { return "int"; }
    int64_t deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const override;
    int64_t runtimeDeserialize(native::BinaryReader& reader) const override;

    static uint64_t zigzag(int64_t value);
    static int64_t unzigzag(uint64_t value);

protected:
    void writeCollab(native::BinaryWriter& writer, const int64_t& value) const override;
};

// Collaboration: varuint count, then each id. Runtime: read only (zero ids).
class CoreListIdType : public WrittenFieldType<IdList> {
public:
    static const CoreListIdType& instance();
    std::string_view name() const override { return "list of ids"; }
    IdList deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const IdList& value) const override;
    IdList runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const IdList& value) const override;
};

// The runtime form of a list of object indices; read only.
class CoreListUintType : public CoreFieldType<UintList> {
public:
    static const CoreListUintType& instance();
    std::string_view name() const override { return "list of uints"; }
    Bytes serialize(const UintList& value) const override;
    UintList deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const UintList& value) const override;
    UintList runtimeDeserialize(native::BinaryReader& reader) const override;
};

// Collaboration: UTF-8 without length (strict on reading). Runtime: length-prefixed.
class CoreStringType : public CoreFieldType<std::string> {
public:
    static const CoreStringType& instance();
    std::string_view name() const override { return "string"; }
    Bytes serialize(const std::string& value) const override;
    ChangeValue serializeChange(const std::string& value) const override;
    std::string deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const std::string& value) const override;
    std::string runtimeDeserialize(native::BinaryReader& reader) const override;
};

class CoreUintType : public WrittenFieldType<int64_t> {
public:
    static const CoreUintType& instance();
    std::string_view name() const override { return "uint"; }
    int64_t deserialize(native::BinaryReader& reader) const override;
    void runtimeSerialize(native::BinaryWriter& writer, const int64_t& value) const override;
    int64_t runtimeDeserialize(native::BinaryReader& reader) const override;

protected:
    void writeCollab(native::BinaryWriter& writer, const int64_t& value) const override;
};

}  // namespace kavo::core
