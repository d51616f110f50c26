#pragma once

#include <memory>

#include "core/codec/core_field_types.hpp"
#include "kavo_core/definitions/property_definition.hpp"

namespace kavo::model {

class KeyFrameBool;
class KeyFrameCallback;
class KeyFrameColor;
class KeyFrameDouble;
class KeyFrameId;
class KeyFrameInt;
class KeyFrameString;
class KeyFrameUint;

// A field type whose properties can be keyframed: makes a new key frame of
// its kind, not yet added to any context.
template <class KeyFrameClass>
class KeyFrameGenerator {
public:
    virtual ~KeyFrameGenerator() = default;
    virtual std::shared_ptr<KeyFrameClass> makeKeyFrame(core::PropertyKey propertyKey) const = 0;
};

// The eleven model field types: the store's codecs, one shared instance
// each, and for eight of them the key frames of their kind.

class KavoBoolType final : public core::CoreBoolType, public KeyFrameGenerator<KeyFrameBool> {
public:
    static const KavoBoolType& instance();
    std::shared_ptr<KeyFrameBool> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoBytesType final : public core::CoreBytesType {
public:
    static const KavoBytesType& instance();
};

class KavoCallbackType final : public core::CoreCallbackType,
                               public KeyFrameGenerator<KeyFrameCallback> {
public:
    static const KavoCallbackType& instance();
    std::shared_ptr<KeyFrameCallback> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoColorType final : public core::CoreColorType, public KeyFrameGenerator<KeyFrameColor> {
public:
    static const KavoColorType& instance();
    std::shared_ptr<KeyFrameColor> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoDoubleType final : public core::CoreDoubleType, public KeyFrameGenerator<KeyFrameDouble> {
public:
    static const KavoDoubleType& instance();
    std::shared_ptr<KeyFrameDouble> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoFractionalIndexType final : public core::CoreFractionalIndexType {
public:
    static const KavoFractionalIndexType& instance();
};

class KavoIdType final : public core::CoreIdType, public KeyFrameGenerator<KeyFrameId> {
public:
    static const KavoIdType& instance();
    std::shared_ptr<KeyFrameId> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoIntType final : public core::CoreIntType, public KeyFrameGenerator<KeyFrameInt> {
public:
    static const KavoIntType& instance();
    std::shared_ptr<KeyFrameInt> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoListIdType final : public core::CoreListIdType {
public:
    static const KavoListIdType& instance();
};

class KavoStringType final : public core::CoreStringType, public KeyFrameGenerator<KeyFrameString> {
public:
    static const KavoStringType& instance();
    std::shared_ptr<KeyFrameString> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

class KavoUintType final : public core::CoreUintType, public KeyFrameGenerator<KeyFrameUint> {
public:
    static const KavoUintType& instance();
    // Linear for the colour channels and additive amounts, hold otherwise.
    std::shared_ptr<KeyFrameUint> makeKeyFrame(core::PropertyKey propertyKey) const override;
};

// The shared field type of a kind.
const core::AnyCoreFieldType& fieldType(FieldKind kind);

}  // namespace kavo::model
