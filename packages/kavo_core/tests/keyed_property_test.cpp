#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavo_core/context/kavo_core_context.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/shapes/paint/solid_color.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using timeline_test::nodeX;
using timeline_test::RecordingReporter;

class KeyedPropertyTest : public ::testing::Test, public timeline_test::TimelineFixture {
protected:
    std::optional<KeyState> xKeyState() const { return KavoCoreContext::getKeyState(*node, nodeX); }
    std::vector<int64_t> frames(const KeyedProperty& property) const {
        std::vector<int64_t> result;
        for (const auto& keyframe : property.keyframes()) result.push_back(keyframe->frame());
        return result;
    }
};

TEST_F(KeyedPropertyTest, AppliesAndMarksTheKeyStateAtEveryKindOfTime) {
    auto property = keyNodeX({{0, 0.0}, {30, 10.0}, {60, 20.0}});
    struct Case {
        double time;
        double x;
        KeyState state;
    };
    const Case cases[] = {
        {-0.1, 0.0, KeyState::interpolated},  // before the first: the first's value
        {0.0, 0.0, KeyState::keyframe},
        {0.0005, 0.01, KeyState::interpolated},  // near the keyframe before: still between
        {0.4995, 9.99, KeyState::keyframe},      // within 1/1200 s of the next keyframe
        {0.25, 5.0, KeyState::interpolated},
        {0.5, 10.0, KeyState::keyframe},
        {0.75, 15.0, KeyState::interpolated},
        {1.5, 20.0, KeyState::interpolated},  // after the last: the last's value
    };
    for (const Case& c : cases) {
        animation->apply(file, c.time);
        EXPECT_NEAR(node->x(), c.x, 1e-9) << c.time;
        EXPECT_EQ(xKeyState(), c.state) << c.time;
    }
    EXPECT_DOUBLE_EQ(node->xCore(), 0.0) << "applying never stores";
}

TEST_F(KeyedPropertyTest, MixBlendsWithTheShownValueAndHoldKeepsTheValue) {
    auto property = keyNodeX({{0, 0.0}, {60, 10.0}});
    node->setX(2.0);
    animation->apply(file, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(node->x(), 3.5);

    auto& first = static_cast<KeyFrameDouble&>(*property->keyframes()[0]);
    first.setInterpolation(KeyFrameInterpolation::hold);
    animation->apply(file, 0.5);
    EXPECT_DOUBLE_EQ(node->x(), 0.0);

    first.setInterpolationType(9);  // a type this build does not know holds
    EXPECT_EQ(first.interpolation(), KeyFrameInterpolation::hold);
    node->resetAnimated(nodeX);
    animation->apply(file, 0.5);
    EXPECT_DOUBLE_EQ(node->x(), 0.0);
}

TEST_F(KeyedPropertyTest, ClosestFrameIndex) {
    auto property = keyNodeX({{0, 0.0}, {30, 1.0}, {60, 2.0}});
    struct Case {
        double seconds;
        int offset;
        int index;
    };
    const Case cases[] = {{-1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {0.2, 0, 1}, {0.5, 0, 1},
                          {0.5, 1, 2}, {0.7, 0, 2}, {1.0, 0, 2}, {1.0, 1, 3}, {1.2, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(property->closestFrameIndex(c.seconds, c.offset), c.index)
            << c.seconds << " +" << c.offset;
    }
}

// Keyframes on one frame merge to the one with the greatest id, whatever
// order they arrived or moved in, so two peers merging the same run keep
// the same keyframe.
TEST_F(KeyedPropertyTest, SameFrameKeyFramesMergeToTheGreatestIdInAnyOrder) {
    auto property = keyNodeX({});
    auto early = addKeyFrame<KeyFrameDouble>(*property, 20, 1.0);
    auto late = addKeyFrame<KeyFrameDouble>(*property, 10, 2.0);
    auto other = addKeyFrame<KeyFrameDouble>(*property, 30, 3.0);
    file.cleanDirt();
    ASSERT_EQ(frames(*property), (std::vector<int64_t>{10, 20, 30}));

    early->setFrame(10);  // the smaller id moves onto the greater one
    file.cleanDirt();
    EXPECT_EQ(frames(*property), (std::vector<int64_t>{10, 30}));
    EXPECT_FALSE(file.isHolding(*early));
    EXPECT_TRUE(file.isHolding(*late));

    auto newer = addKeyFrame<KeyFrameDouble>(*property, 5, 4.0);
    file.cleanDirt();
    late->setFrame(5);  // now the greater id moves onto a smaller one... of a newer id
    file.cleanDirt();
    EXPECT_TRUE(file.isHolding(*newer));
    EXPECT_FALSE(file.isHolding(*late));
    EXPECT_TRUE(file.isHolding(*other));
}

TEST_F(KeyedPropertyTest, SuppressedValidationSortsTiesByIdAndKeepsThem) {
    auto property = keyNodeX({});
    property->setSuppressValidation(true);
    auto a = addKeyFrame<KeyFrameDouble>(*property, 10, 1.0);
    auto b = addKeyFrame<KeyFrameDouble>(*property, 20, 2.0);
    auto c = addKeyFrame<KeyFrameDouble>(*property, 10, 3.0);
    file.cleanDirt();
    b->setFrame(10);
    file.cleanDirt();
    ASSERT_EQ(property->keyframes().size(), 3u);
    EXPECT_EQ(property->keyframes()[0], a);
    EXPECT_EQ(property->keyframes()[1], b);
    EXPECT_EQ(property->keyframes()[2], c);
}

TEST_F(KeyedPropertyTest, KeysTheTargetCannotTakeAreDroppedOnAdd) {
    auto keyed = keyObject(*node);
    auto colour = keyProperty(*keyed, SolidColorBase::colorValuePropertyKey);
    EXPECT_FALSE(file.isHolding(*colour)) << "a node has no colour";
    auto unknown = keyProperty(*keyed, 99999);
    EXPECT_FALSE(file.isHolding(*unknown));

    auto x = keyProperty(*keyed, nodeX);
    ASSERT_TRUE(file.isHolding(*x));
    auto wrongKind = addKeyFrame<KeyFrameColor>(*x, 0, int64_t{0xFF00FF00});
    EXPECT_FALSE(file.isHolding(*wrongKind)) << "a colour keyframe cannot key a number";
    auto callback = addValueless<KeyFrameCallback>(*x, 0);
    EXPECT_FALSE(file.isHolding(*callback));
    EXPECT_TRUE(x->keyframes().empty());
}

// A peer, a file or an edit can point a keyed part at something else after
// it joined; applying then skips what no longer fits instead of throwing.
TEST_F(KeyedPropertyTest, ReTargetedPartsAreSkippedWhenApplied) {
    auto property = keyNodeX({{0, 1.0}, {60, 2.0}});
    auto other = addComponent<Node>();
    auto otherKeyed = keyObject(*other);
    auto otherProperty = keyProperty(*otherKeyed, timeline_test::nodeY);
    addKeyFrame<KeyFrameDouble>(*otherProperty, 0, 7.0);
    file.cleanDirt();

    auto event = addComponent<Event>();
    auto keyed = std::static_pointer_cast<KeyedObject>(
        animation->getKeyed(node->id())->shared_from_this());
    keyed->setObjectId(event->id());  // an event has no x
    EXPECT_NO_THROW(animation->apply(file, 0.5));
    EXPECT_DOUBLE_EQ(other->y(), 7.0) << "the rest of the timeline still plays";
    EXPECT_EQ(animation->getKeyed(event->id()), keyed.get());

    keyed->setObjectId(node->id());
    property->setPropertyKey(SolidColorBase::colorValuePropertyKey);
    EXPECT_NO_THROW(animation->apply(file, 0.5));
    EXPECT_DOUBLE_EQ(node->x(), 0.0);

    // A keyframe moved to a property of another kind stays out of it.
    property->setPropertyKey(nodeX);
    auto colourTarget = addComponent<SolidColor>();
    auto colourKeyed = keyObject(*colourTarget);
    auto colour = keyProperty(*colourKeyed, SolidColorBase::colorValuePropertyKey);
    addKeyFrame<KeyFrameColor>(*colour, 0, int64_t{0xFF112233});
    file.cleanDirt();
    auto moved = property->keyframes()[0];
    moved->setKeyedPropertyId(colour->id());
    file.cleanDirt();
    EXPECT_EQ(colour->keyframes().size(), 1u);
    EXPECT_NO_THROW(animation->apply(file, 0.0));
    EXPECT_EQ(colourTarget->colorValue(), 0xFF112233);
}

TEST_F(KeyedPropertyTest, RemovalsCascadeBothWays) {
    auto property = keyNodeX({{0, 1.0}, {30, 2.0}});
    auto keyed = std::static_pointer_cast<KeyedObject>(
        animation->getKeyed(node->id())->shared_from_this());
    auto first = property->keyframes()[0];
    auto second = property->keyframes()[1];

    file.removeObject(*first);
    file.cleanDirt();
    EXPECT_TRUE(file.isHolding(*property));
    file.removeObject(*second);
    file.cleanDirt();
    EXPECT_FALSE(file.isHolding(*property)) << "an emptied keyed property goes";
    EXPECT_FALSE(file.isHolding(*keyed)) << "and its emptied keyed object with it";
    EXPECT_FALSE(animation->isObjectKeyed(node->id()));

    auto again = keyNodeX({{0, 1.0}});
    auto keyframe = again->keyframes()[0];
    file.removeObject(*node);
    file.cleanDirt();
    EXPECT_FALSE(file.isHolding(*again)) << "the animated object takes its keys along";
    EXPECT_FALSE(file.isHolding(*keyframe));
    EXPECT_TRUE(animation->keyedObjects().empty());
}

TEST_F(KeyedPropertyTest, SecondKeyedPropertyForAKeyIsRefused) {
    auto property = keyNodeX({{0, 1.0}});
    auto keyed = animation->getKeyed(node->id());
    auto duplicate = keyProperty(*keyed, nodeX);
    EXPECT_FALSE(file.isHolding(*duplicate));
    EXPECT_EQ(keyed->getKeyed(nodeX), property.get());
    auto second = keyObject(*node);
    EXPECT_FALSE(file.isHolding(*second)) << "one keyed object per target";
}

TEST_F(KeyedPropertyTest, CallbackKeyFramesReportTheStepsTheyFallIn) {
    auto event = addComponent<Event>();
    auto keyed = keyObject(*event);
    auto trigger = keyProperty(*keyed, EventBase::triggerPropertyKey);
    for (const int64_t frame : {0, 30, 60}) addValueless<KeyFrameCallback>(*trigger, frame);
    file.cleanDirt();
    auto number = keyProperty(*keyed, 9999);  // refused: no such key
    EXPECT_FALSE(file.isHolding(*number));

    struct Case {
        double from;
        double to;
        int speedDirection;
        bool fromPong;
        std::vector<double> elapsed;
    };
    const Case cases[] = {
        {0.0, 0.5, 1, false, {0.5, 0.0}},   // from the start frame: its keyframe too
        {0.5, 1.0, 1, false, {0.0}},
        {1.0, 0.5, 1, false, {0.0}},        // backward, not from the start frame
        {1.0, 0.5, -1, false, {0.0, -0.5}}, // backward from the start frame (the end)
        {0.0, 0.2, 1, true, {}},            // a bounce off the start frame
        {0.0, 0.2, 1, false, {0.2}},
        {0.3, 0.3, 1, false, {}},
        {0.2, 3.0, 1, false, {2.5, 2.0}},   // past the last keyframe
    };
    for (const Case& c : cases) {
        RecordingReporter reporter;
        animation->reportKeyedCallbacks(reporter, c.speedDirection, c.from, c.to, c.fromPong);
        EXPECT_EQ(reporter.elapsed(), c.elapsed) << c.from << " -> " << c.to;
        for (const auto& report : reporter.reports) {
            EXPECT_EQ(report.objectId, event->id());
            EXPECT_EQ(report.key, EventBase::triggerPropertyKey);
        }
    }
    animation->apply(file, 0.5);
    EXPECT_EQ(KavoCoreContext::getKeyState(*event, EventBase::triggerPropertyKey), KeyState::keyframe);
    animation->apply(file, 0.7);
    EXPECT_EQ(KavoCoreContext::getKeyState(*event, EventBase::triggerPropertyKey),
              KeyState::interpolated);
}

}  // namespace
}  // namespace kavo::model
