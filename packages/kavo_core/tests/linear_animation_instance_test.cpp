#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/animation/linear_animation_instance.hpp"
#include "kavo_core/animation/event.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using timeline_test::RecordingReporter;

class LinearAnimationInstanceTest : public ::testing::Test,
                                    public timeline_test::TimelineFixture {};

// One step of an instance of a 60-frame, 60-fps timeline: its setup, the
// advance, and what the step left and reported. Callback windows are the
// (from, to, bounce) steps handed to the timeline's report.
struct AdvanceCase {
    std::string name;
    Loop loop = Loop::oneShot;
    double speed = 1.0;
    int64_t workStart = -1;  // a work area when not -1
    int64_t workEnd = -1;
    double time = 0.0;
    double advance = 0.0;
    double expectTime = 0.0;
    double expectSpilled = 0.0;
    double expectDirection = 1.0;
    bool expectResult = true;
    std::vector<double> expectCallbacks = {};  // elapsed times of the keyframes at 0, 0.5 and 1 s
    bool moves = true;                    // whether the step counts towards the total time
};

TEST_F(LinearAnimationInstanceTest, AdvanceTable) {
    auto event = addComponent<Event>();
    auto trigger = keyProperty(*keyObject(*event), EventBase::triggerPropertyKey);
    for (const int64_t frame : {0, 30, 60}) addValueless<KeyFrameCallback>(*trigger, frame);
    file.cleanDirt();

    const AdvanceCase cases[] = {
        {.name = "one-shot runs out", .time = 0.9, .advance = 0.2, .expectTime = 1.0,
         .expectSpilled = 0.1, .expectResult = false, .expectCallbacks = {0.1}},
        {.name = "one-shot lands on the end", .time = 0.8, .advance = 0.2, .expectTime = 1.0,
         .expectSpilled = 0.0, .expectResult = false, .expectCallbacks = {0.0}},
        {.name = "one-shot backwards", .speed = -1, .time = 0.1, .advance = 0.2,
         .expectTime = 0.0, .expectSpilled = 0.1, .expectResult = false, .expectCallbacks = {-0.1}},
        {.name = "loop wraps", .loop = Loop::loop, .time = 0.9, .advance = 0.2, .expectTime = 0.1,
         .expectSpilled = 0.1, .expectCallbacks = {0.1, 0.1}},
        {.name = "loop lands on the end", .loop = Loop::loop, .time = 0.8, .advance = 0.2,
         .expectTime = 0.0, .expectSpilled = 0.0, .expectCallbacks = {0.0}},
        {.name = "loop backwards", .loop = Loop::loop, .speed = -1, .time = 0.1, .advance = 0.2,
         .expectTime = 0.9, .expectSpilled = 0.1, .expectCallbacks = {-0.1, -0.1}},
        {.name = "loop in a work area", .loop = Loop::loop, .workStart = 30, .workEnd = 60,
         .time = 0.95, .advance = 0.1, .expectTime = 0.55, .expectSpilled = 0.05,
         .expectCallbacks = {0.05, 0.05}},
        {.name = "ping-pong bounces", .loop = Loop::pingPong, .time = 0.9, .advance = 0.2,
         .expectTime = 0.9, .expectSpilled = 0.1, .expectDirection = -1, .expectCallbacks = {0.1}},
        {.name = "ping-pong bounces twice", .loop = Loop::pingPong, .time = 0.0, .advance = 2.3,
         .expectTime = 0.3, .expectSpilled = 0.3, .expectDirection = 1,
         .expectCallbacks = {2.3, 1.8, 1.3, -0.3, -0.8, 0.3}},
        {.name = "zero step", .time = 0.4, .advance = 0.0, .expectTime = 0.4, .moves = false},
        {.name = "empty work area holds", .loop = Loop::loop, .workStart = 30, .workEnd = 30,
         .time = 0.5, .advance = 0.2, .expectTime = 0.5, .moves = false},
        {.name = "empty ping-pong range holds", .loop = Loop::pingPong, .workStart = 30,
         .workEnd = 30, .time = 0.5, .advance = 0.2, .expectTime = 0.5, .moves = false},
        {.name = "inverted work area holds", .loop = Loop::loop, .workStart = 40, .workEnd = 20,
         .time = 0.5, .advance = 0.2, .expectTime = 0.5, .moves = false},
        {.name = "empty one-shot range", .workStart = 30, .workEnd = 30, .time = 0.5,
         .advance = 0.2, .expectTime = 0.5, .expectResult = false, .moves = false},
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        animation->setLoop(c.loop);
        animation->setSpeed(c.speed);
        animation->setEnableWorkArea(c.workStart != -1);
        animation->setWorkStart(c.workStart);
        animation->setWorkEnd(c.workEnd);
        LinearAnimationInstance instance(animation);
        instance.setTime(c.time);
        const double totalBefore = instance.totalTime();
        RecordingReporter reporter;
        EXPECT_EQ(instance.advance(c.advance, &reporter), c.expectResult);
        EXPECT_NEAR(instance.time(), c.expectTime, 1e-9);
        EXPECT_NEAR(instance.spilledTime(), c.expectSpilled, 1e-9);
        EXPECT_EQ(instance.direction(), c.expectDirection);
        const auto elapsed = reporter.elapsed();
        ASSERT_EQ(elapsed.size(), c.expectCallbacks.size());
        for (std::size_t i = 0; i < elapsed.size(); i++) {
            EXPECT_NEAR(elapsed[i], c.expectCallbacks[i], 1e-9) << i;
        }
        EXPECT_NEAR(instance.totalTime(), totalBefore + (c.moves ? c.advance : 0.0), 1e-12);
        EXPECT_GE(instance.progress(), 0.0);
        EXPECT_LE(instance.progress(), 1.0 + 1e-12);
    }
}

TEST_F(LinearAnimationInstanceTest, StoppedOneShotSpillsNothingMore) {
    LinearAnimationInstance instance(animation);
    instance.setTime(0.9);
    EXPECT_FALSE(instance.advance(0.2));
    EXPECT_NEAR(instance.spilledTime(), 0.1, 1e-9);
    EXPECT_FALSE(instance.advance(0.2));
    EXPECT_DOUBLE_EQ(instance.time(), 1.0);
    EXPECT_DOUBLE_EQ(instance.spilledTime(), 0.0);
}

TEST_F(LinearAnimationInstanceTest, StartDirectionTimeAndProgress) {
    animation->setSpeed(-1);
    LinearAnimationInstance reversed(animation);
    EXPECT_DOUBLE_EQ(reversed.time(), 1.0) << "a reversed timeline starts at its end";
    EXPECT_DOUBLE_EQ(reversed.progress(), 0.0);
    animation->setSpeed(1);
    LinearAnimationInstance backwards(animation, -1.0);
    EXPECT_EQ(backwards.speedDirection(), -1);
    EXPECT_DOUBLE_EQ(backwards.time(), 1.0);
    EXPECT_DOUBLE_EQ(backwards.progress(), 1.0);

    LinearAnimationInstance instance(animation);
    instance.advance(0.25);
    instance.setTime(0.5);
    EXPECT_DOUBLE_EQ(instance.totalTime(), 0.5);
    EXPECT_DOUBLE_EQ(instance.lastTotalTime(), 0.25) << "the last step's length is kept";
    EXPECT_DOUBLE_EQ(instance.progress(), 0.5);

    animation->setEnableWorkArea(true);
    animation->setWorkStart(30);
    animation->setWorkEnd(30);
    EXPECT_DOUBLE_EQ(instance.progress(), 0.0) << "an empty range has no progress";
}

TEST_F(LinearAnimationInstanceTest, UnknownLoopModePlaysAsOneShot) {
    for (const int64_t stored : {int64_t{3}, int64_t{-1}, int64_t{1} << 40}) {
        animation->setLoopValue(stored);
        EXPECT_EQ(animation->loop(), Loop::oneShot);
        LinearAnimationInstance instance(animation);
        instance.setTime(0.9);
        EXPECT_FALSE(instance.advance(0.2));
        EXPECT_DOUBLE_EQ(instance.time(), 1.0);
        EXPECT_EQ(animation->loopValue(), stored) << "the stored value stays for the peers";
    }
}

TEST_F(LinearAnimationInstanceTest, AppliesItsTimeline) {
    keyNodeX({{0, 0.0}, {60, 10.0}});
    LinearAnimationInstance instance(animation);
    instance.advance(0.25);
    instance.apply(file);
    EXPECT_DOUBLE_EQ(node->x(), 2.5);
    instance.apply(file, 0.5);
    EXPECT_DOUBLE_EQ(node->x(), 2.5 * 0.5 + 2.5 * 0.5);
}

TEST_F(LinearAnimationInstanceTest, OutlivesItsRemovedTimeline) {
    keyNodeX({{0, 0.0}, {60, 10.0}});
    LinearAnimationInstance instance(animation);
    file.removeObject(*animation);
    file.cleanDirt();
    animation.reset();
    node->resetAnimated(timeline_test::nodeX);
    EXPECT_TRUE(instance.advance(0.5));
    EXPECT_NO_THROW(instance.apply(file));
    EXPECT_DOUBLE_EQ(node->x(), 0.0) << "a removed timeline keys nothing";
}

}  // namespace
}  // namespace kavo::model
