#include "kavo_core/context/field_types.hpp"

#include "kavo_core/animation/key_frame_kinds.hpp"

namespace kavo::model {

namespace {

constexpr int64_t hold = 0;
constexpr int64_t linear = 1;

template <class KeyFrameClass>
std::shared_ptr<KeyFrameClass> interpolating(int64_t interpolation) {
    auto keyFrame = std::make_shared<KeyFrameClass>();
    keyFrame->setInterpolationType(interpolation);
    return keyFrame;
}

}  // namespace

// The singletons live as long as the process: tables hand out references.
#define KAVO_FIELD_INSTANCE(Type)                   \
    const Type& Type::instance() {                  \
        static const Type* const type = new Type(); \
        return *type;                               \
    }

KAVO_FIELD_INSTANCE(KavoBoolType)
KAVO_FIELD_INSTANCE(KavoBytesType)
KAVO_FIELD_INSTANCE(KavoCallbackType)
KAVO_FIELD_INSTANCE(KavoColorType)
KAVO_FIELD_INSTANCE(KavoDoubleType)
KAVO_FIELD_INSTANCE(KavoFractionalIndexType)
KAVO_FIELD_INSTANCE(KavoIdType)
KAVO_FIELD_INSTANCE(KavoIntType)
KAVO_FIELD_INSTANCE(KavoListIdType)
KAVO_FIELD_INSTANCE(KavoStringType)
KAVO_FIELD_INSTANCE(KavoUintType)
#undef KAVO_FIELD_INSTANCE

std::shared_ptr<KeyFrameBool> KavoBoolType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameBool>(hold);
}
std::shared_ptr<KeyFrameCallback> KavoCallbackType::makeKeyFrame(core::PropertyKey) const {
    return std::make_shared<KeyFrameCallback>();
}
std::shared_ptr<KeyFrameColor> KavoColorType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameColor>(linear);
}
std::shared_ptr<KeyFrameDouble> KavoDoubleType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameDouble>(linear);
}
std::shared_ptr<KeyFrameId> KavoIdType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameId>(hold);
}
std::shared_ptr<KeyFrameInt> KavoIntType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameInt>(hold);
}
std::shared_ptr<KeyFrameString> KavoStringType::makeKeyFrame(core::PropertyKey) const {
    return interpolating<KeyFrameString>(hold);
}
std::shared_ptr<KeyFrameUint> KavoUintType::makeKeyFrame(core::PropertyKey propertyKey) const {
    switch (propertyKey) {
        case 118:  // colour channels
        case 136:
        case 210:
        case 218:
        case 450:  // additive amounts
        case 452:
            return interpolating<KeyFrameUint>(linear);
        default:
            return interpolating<KeyFrameUint>(hold);
    }
}

const core::AnyCoreFieldType& fieldType(FieldKind kind) {
    switch (kind) {
        case FieldKind::boolean:
            return KavoBoolType::instance();
        case FieldKind::bytes:
            return KavoBytesType::instance();
        case FieldKind::callback:
            return KavoCallbackType::instance();
        case FieldKind::color:
            return KavoColorType::instance();
        case FieldKind::doubleValue:
            return KavoDoubleType::instance();
        case FieldKind::fractionalIndex:
            return KavoFractionalIndexType::instance();
        case FieldKind::id:
            return KavoIdType::instance();
        case FieldKind::intValue:
            return KavoIntType::instance();
        case FieldKind::listId:
            return KavoListIdType::instance();
        case FieldKind::string:
            return KavoStringType::instance();
        case FieldKind::uint:
            break;
    }
    return KavoUintType::instance();
}

}  // namespace kavo::model
