#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/animation/interpolators.hpp"
#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/component/semantic_data.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "timeline_test_support.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"

namespace kavo::model {
namespace {

using timeline_test::nodeX;

class KeyFrameKindsTest : public ::testing::Test, public timeline_test::TimelineFixture {};

TEST(KeyFrameValuesTest, RoundingMixingAndColourBlends) {
    struct Round {
        double value;
        int64_t rounded;
    };
    for (const Round& r : {Round{-0.4, 0}, Round{0.0, 0}, Round{0.4, 0}, Round{2.5, 3},
                           Round{127.5, 128}, Round{std::nan(""), 0}}) {
        EXPECT_EQ(roundUint(r.value), r.rounded) << r.value;
    }
    EXPECT_DOUBLE_EQ(mixValue(2.0, 5.0, 0.5), 3.5);
    EXPECT_DOUBLE_EQ(mixValue(2.0, 5.0, 1.0), 5.0);
    EXPECT_EQ(lerpColor(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080);
    EXPECT_EQ(lerpColor(0x00FF0000, 0xFF0000FF, 1.0), 0xFF0000FF);
    EXPECT_EQ(lerpColor(0x00FF0000, 0xFF0000FF, 0.0), 0x00FF0000);
    EXPECT_EQ(lerpColor(0xFF000000, 0xFFFFFFFF, 2.0), 0xFFFFFFFF) << "channels stay in range";
    EXPECT_TRUE(isBlendingUintKey(118));
    EXPECT_FALSE(isBlendingUintKey(596));
}

TEST_F(KeyFrameKindsTest, NumberKeyFramesEaseThroughTheirInterpolator) {
    auto property = keyNodeX({{0, 0.0}, {60, 10.0}});
    auto first = std::static_pointer_cast<KeyFrameDouble>(property->keyframes()[0]);
    auto ease = file.addObject(std::make_shared<CubicEaseInterpolator>());
    first->setInterpolator(ease);
    EXPECT_EQ(first->interpolatorId(), ease->id());
    animation->apply(file, 0.25);
    EXPECT_NEAR(node->x(), 1.291619, 5e-7);

    auto elastic = file.addObject(std::make_shared<ElasticInterpolator>());
    first->setInterpolatorId(elastic->id());
    EXPECT_EQ(first->interpolator(), elastic.get());
    animation->apply(file, 0.5);
    EXPECT_NEAR(node->x(), 10.0 * elastic->transform(0.5), 1e-9);
    EXPECT_NEAR(first->valueAt(static_cast<const KeyFrameDouble&>(*property->keyframes()[1]), 0.5),
                10.0 * elastic->transform(0.5), 1e-9);
}

TEST_F(KeyFrameKindsTest, ValueAtIsNotClamped) {
    auto property = keyNodeX({{60, 0.0}, {120, 10.0}});
    const auto& a = static_cast<const KeyFrameDouble&>(*property->keyframes()[0]);
    const auto& b = static_cast<const KeyFrameDouble&>(*property->keyframes()[1]);
    EXPECT_DOUBLE_EQ(a.valueAt(b, 1.5), 5.0);
    EXPECT_DOUBLE_EQ(a.valueAt(b, 2.5), 15.0);
}

// Keyframes whose times coincide (a frame rate change not yet followed, a
// drag in progress) give the later value instead of NaN, and say so at
// most once in a while.
TEST_F(KeyFrameKindsTest, KeyFramesOnOneTimeNeverWriteNaN) {
    std::vector<utilities::LogRecord> records;
    const auto id = utilities::LogDispatch::addListener(
        [&](const utilities::LogRecord& record) { records.push_back(record); });
    auto property = keyNodeX({{0, 1.0}, {30, 5.0}});
    const auto& a = static_cast<const KeyFrameDouble&>(*property->keyframes()[0]);
    const auto& b = static_cast<const KeyFrameDouble&>(*property->keyframes()[1]);
    // Both detached copies sit at 0 s.
    KeyFrameDouble first;
    first.setValue(1.0);
    KeyFrameDouble second;
    second.setValue(5.0);
    for (int frame = 0; frame < 100; frame++) {
        first.applyInterpolation(*node, nodeX, 0.0, second, 1.0, nullptr);
        EXPECT_DOUBLE_EQ(node->x(), 5.0);
    }
    EXPECT_DOUBLE_EQ(first.valueAt(second, 0.0), 5.0);
    utilities::LogDispatch::removeListener(id);
    int reports = 0;
    for (const auto& record : records) {
        if (record.message.find("share a time") != std::string::npos) reports++;
        EXPECT_EQ(record.message.find("invalid double"), std::string::npos) << record.message;
    }
    EXPECT_LE(reports, 1);
    EXPECT_DOUBLE_EQ(a.valueAt(b, 0.25), 3.0);
}

TEST_F(KeyFrameKindsTest, ColourKeyFramesBlendAndMix) {
    auto colour = addComponent<SolidColor>();
    auto keyed = keyObject(*colour);
    auto property = keyProperty(*keyed, SolidColorBase::colorValuePropertyKey);
    addKeyFrame<KeyFrameColor>(*property, 0, int64_t{0xFF000000});
    addKeyFrame<KeyFrameColor>(*property, 60, int64_t{0xFFFFFFFF});
    file.cleanDirt();
    animation->apply(file, 0.5);
    EXPECT_EQ(colour->colorValue(), 0xFF808080);
    colour->setColorValue(0x00000000);
    colour->resetAnimated(SolidColorBase::colorValuePropertyKey);
    animation->apply(file, 1.0, 0.5);
    EXPECT_EQ(colour->colorValue(), 0x80808080);
}

TEST_F(KeyFrameKindsTest, HeldKindsWriteTheirValueUnblendedUntilTheNext) {
    auto semantic = addComponent<SemanticData>();
    auto property = keyProperty(*keyObject(*semantic), SemanticDataBase::labelPropertyKey);
    addKeyFrame<KeyFrameString>(*property, 0, std::string("first"));
    addKeyFrame<KeyFrameString>(*property, 60, std::string("second"));
    file.cleanDirt();
    ASSERT_TRUE(file.isHolding(*property));
    for (const auto& [time, label] : {std::pair{0.0, "first"}, std::pair{0.99, "first"},
                                      std::pair{1.0, "second"}, std::pair{2.0, "second"}}) {
        animation->apply(file, time, 0.25);
        EXPECT_EQ(semantic->label(), label) << time;
    }
}

TEST_F(KeyFrameKindsTest, AddedKeyFramesRepairTheirInterpolation) {
    auto elastic = file.addObject(std::make_shared<ElasticInterpolator>());
    auto value = file.addObject(std::make_shared<CubicValueInterpolator>());
    auto property = keyNodeX({});
    auto colour = addComponent<SolidColor>();
    auto colourProperty = keyProperty(*keyObject(*colour), SolidColorBase::colorValuePropertyKey);

    struct Case {
        std::string name;
        const KeyedProperty* property;
        bool number;
        KeyFrameInterpolation type;
        core::Id interpolator;
        KeyFrameInterpolation expectType;
        bool expectLinked;
    };
    const Case cases[] = {
        {"cubic naming an elastic", property.get(), true, KeyFrameInterpolation::cubic,
         elastic->id(), KeyFrameInterpolation::linear, true},
        {"cubic naming nothing", property.get(), true, KeyFrameInterpolation::cubic,
         core::Id(9, 9), KeyFrameInterpolation::linear, false},
        {"value curve on a number", property.get(), true, KeyFrameInterpolation::cubicValue,
         value->id(), KeyFrameInterpolation::cubicValue, true},
        {"elastic without one", property.get(), true, KeyFrameInterpolation::elastic,
         core::Id::zero, KeyFrameInterpolation::elastic, false},
        {"value curve on a colour", colourProperty.get(), false, KeyFrameInterpolation::linear,
         value->id(), KeyFrameInterpolation::linear, false},
    };
    int64_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<InterpolatingKeyFrame> keyframe;
        if (c.number) {
            keyframe = std::make_shared<KeyFrameDouble>();
        } else {
            keyframe = std::make_shared<KeyFrameColor>();
        }
        keyframe->setKeyedPropertyId(c.property->id());
        keyframe->setFrame(frame++);
        keyframe->setInterpolationType(static_cast<int64_t>(c.type));
        keyframe->setInterpolatorId(c.interpolator);
        file.addObject(keyframe);
        EXPECT_EQ(keyframe->interpolation(), c.expectType);
        EXPECT_EQ(keyframe->interpolator() != nullptr, c.expectLinked);
        if (!c.number) {
            EXPECT_EQ(keyframe->interpolatorId(), core::Id::zero);
        }
    }
    file.cleanDirt();
    EXPECT_NO_THROW(animation->apply(file, 0.5));
}

}  // namespace
}  // namespace kavo::model
