#include <gtest/gtest.h>

#include "kavo_core/context/field_types.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/animation/key_frame_kinds.hpp"

namespace kavo::model {
namespace {

TEST(FieldTypeTest, CoreTypeAnswersOneSharedInstancePerKind) {
    const auto& definitions = *KavoCoreDefinitions::shared();
    for (int key : {0, 1, 2, 19, 1103, 1152, -1, -200, 480, 493}) {
        EXPECT_EQ(definitions.coreType(key), nullptr) << key;
    }
    EXPECT_EQ(definitions.coreType(13), &KavoDoubleType::instance());
    EXPECT_EQ(definitions.coreType(1024), &KavoDoubleType::instance());
    EXPECT_EQ(definitions.coreType(890), &KavoBytesType::instance());
    EXPECT_EQ(definitions.coreType(3), &KavoListIdType::instance());
    EXPECT_EQ(definitions.coreType(395), &KavoCallbackType::instance());
    // Bytes, fractional indices and lists of ids cannot be keyframed.
    for (int key : {890, 6, 3}) {
        EXPECT_EQ(dynamic_cast<const KeyFrameGenerator<KeyFrameDouble>*>(definitions.coreType(key)),
                  nullptr);
    }
}

TEST(FieldTypeTest, KeyFramesGetTheInterpolationOfTheirKind) {
    for (int key : {118, 136, 210, 218, 450, 452}) {
        EXPECT_EQ(KavoUintType::instance().makeKeyFrame(key)->interpolationType(), 1) << key;
    }
    for (int key : {117, 119, 451, 631}) {
        EXPECT_EQ(KavoUintType::instance().makeKeyFrame(key)->interpolationType(), 0) << key;
    }
    EXPECT_EQ(KavoDoubleType::instance().makeKeyFrame(4)->interpolationType(), 1);
    EXPECT_EQ(KavoColorType::instance().makeKeyFrame(4)->interpolationType(), 1);
    EXPECT_EQ(KavoBoolType::instance().makeKeyFrame(4)->interpolationType(), 0);
    auto callback = KavoCallbackType::instance().makeKeyFrame(395);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->frame(), 0);
    EXPECT_TRUE(callback->keyedPropertyId().isZero());
    EXPECT_EQ(callback->nullableContext(), nullptr);
}

}  // namespace
}  // namespace kavo::model
