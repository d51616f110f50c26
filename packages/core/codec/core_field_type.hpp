#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/change_set/change_value.hpp"
#include "core/store/core_value.hpp"

namespace kavo::native {
class BinaryWriter;
class BinaryReader;
}  // namespace kavo::native

namespace kavo::core {

// An encoding this codec does not have.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The codec of one property kind, seen without its value type: what tables
// keyed by property key hand out. Codecs are stateless and shared; any thread.
class AnyCoreFieldType {
public:
    virtual ~AnyCoreFieldType() = default;

    // The kind's name, for messages ("bool", "double", ...).
    virtual std::string_view name() const = 0;

    // The collaboration form, as a fresh byte sequence. A value of another
    // kind throws std::invalid_argument.
    virtual Bytes serializeValue(const CoreValue& value) const = 0;
    // The same bytes as a change's value: no allocation for values of up to
    // 16 bytes, as a change set is made of hundreds of thousands of them.
    virtual ChangeValue serializeChangeValue(const CoreValue& value) const = 0;
    // Reads from a reader that spans exactly the value's bytes.
    virtual CoreValue deserializeValue(native::BinaryReader& reader) const = 0;
    virtual void runtimeSerializeValue(native::BinaryWriter& writer,
                                       const CoreValue& value) const = 0;
    virtual CoreValue runtimeDeserializeValue(native::BinaryReader& reader) const = 0;

    // One runtime property record: notes this codec under the key in
    // `writtenKeys`, writes the key as a varuint, then the value.
    void writeRuntimePropertyValue(PropertyKey propertyKey, native::BinaryWriter& writer,
                                   const CoreValue& value, PropertyToField& writtenKeys) const;

protected:
    void writeKey(PropertyKey propertyKey, native::BinaryWriter& writer,
                  PropertyToField& writtenKeys) const;
    [[noreturn]] void wrongKind(const CoreValue& value) const;
};

// The codec of one property kind with value type T. The document model
// subclasses each kind (adding keyframe construction) and keeps every
// encoding.
template <class T>
class CoreFieldType : public AnyCoreFieldType {
public:
    using Value = T;

    virtual Bytes serialize(const T& value) const = 0;
    // Kinds with a cheaper way to the same bytes override this.
    virtual ChangeValue serializeChange(const T& value) const { return serialize(value); }
    virtual T deserialize(native::BinaryReader& reader) const = 0;
    virtual void runtimeSerialize(native::BinaryWriter& writer, const T& value) const = 0;
    virtual T runtimeDeserialize(native::BinaryReader& reader) const = 0;

    void writeRuntimeProperty(PropertyKey propertyKey, native::BinaryWriter& writer, const T& value,
                              PropertyToField& writtenKeys) const {
        writeKey(propertyKey, writer, writtenKeys);
        runtimeSerialize(writer, value);
    }

    Bytes serializeValue(const CoreValue& value) const override { return serialize(as(value)); }
    ChangeValue serializeChangeValue(const CoreValue& value) const override {
        return serializeChange(as(value));
    }
    CoreValue deserializeValue(native::BinaryReader& reader) const override {
        return CoreValue(deserialize(reader));
    }
    void runtimeSerializeValue(native::BinaryWriter& writer,
                               const CoreValue& value) const override {
        runtimeSerialize(writer, as(value));
    }
    CoreValue runtimeDeserializeValue(native::BinaryReader& reader) const override {
        return CoreValue(runtimeDeserialize(reader));
    }

private:
    const T& as(const CoreValue& value) const {
        const T* typed = std::get_if<T>(&value);
        if (typed == nullptr) wrongKind(value);
        return *typed;
    }
};

}  // namespace kavo::core
