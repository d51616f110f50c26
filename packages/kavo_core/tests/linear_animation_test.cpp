#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "timeline_test_support.hpp"

namespace kavo::model {
namespace {

using timeline_test::nodeX;

class LinearAnimationTest : public ::testing::Test, public timeline_test::TimelineFixture {};

TEST_F(LinearAnimationTest, PlayRangeInSeconds) {
    struct Case {
        int64_t fps;
        bool workArea;
        int64_t workStart;
        int64_t workEnd;
        double speed;
        double start;
        double end;
        double startTime;
        int64_t normalized;
    };
    const Case cases[] = {
        {60, false, -1, -1, 1, 0.0, 1.0, 0.0, 60},
        {24, true, 12, 48, 1, 0.5, 2.0, 0.5, 90},
        {60, true, -1, 30, 1, -1.0 / 60, 0.5, -1.0 / 60, 31},
        {60, false, -1, -1, -2, 0.0, 1.0, 1.0, 30},
        {60, false, -1, -1, 0, 0.0, 1.0, 0.0, 60},
    };
    for (const Case& c : cases) {
        animation->setFps(c.fps);
        animation->setEnableWorkArea(c.workArea);
        animation->setWorkStart(c.workStart);
        animation->setWorkEnd(c.workEnd);
        animation->setSpeed(c.speed);
        EXPECT_DOUBLE_EQ(animation->startSeconds(), c.start);
        EXPECT_DOUBLE_EQ(animation->endSeconds(), c.end);
        EXPECT_DOUBLE_EQ(animation->startTime(), c.startTime);
        EXPECT_EQ(animation->normalizedDuration(), c.normalized);
    }
}

// Every time of a timeline divides by its frame rate: a rate below one is
// refused by every setter, and one that slipped in reads as one.
TEST_F(LinearAnimationTest, FrameRateBelowOneIsRefused) {
    animation->setFps(0);
    EXPECT_EQ(animation->fps(), 60);
    animation->setFps(-5);
    EXPECT_EQ(animation->fps(), 60);
    EXPECT_TRUE(animation->setPropertyCore(LinearAnimationBase::fpsPropertyKey, int64_t{0}));
    EXPECT_EQ(animation->fps(), 60);
    animation->setFps(1);
    EXPECT_EQ(animation->fps(), 1);

    KavoCoreContext::setUint(*animation, LinearAnimationBase::fpsPropertyKey, 0);
    EXPECT_EQ(animation->playFps(), 1);
    EXPECT_TRUE(std::isfinite(animation->endSeconds()));
}

TEST_F(LinearAnimationTest, DisplayOptionsSetOnlyTheirOwnBits) {
    animation->setGraphType(GraphType::speed);
    animation->setTagDisplay(TimelineTagDisplay::collapsed);
    EXPECT_EQ(animation->displayOptions(), 0x22);
    animation->setWorkAreaLocked(true);
    EXPECT_EQ(animation->displayOptions(), 0xA2);
    animation->setTimecodeDisplayMode(TimecodeDisplayMode::frames);
    animation->setHierarchySortMode(AnimationHierarchySortMode::custom);
    EXPECT_EQ(animation->displayOptions(), 0xAE);
    EXPECT_EQ(animation->tagDisplay(), TimelineTagDisplay::collapsed);
    EXPECT_EQ(animation->graphType(), GraphType::speed);
    EXPECT_EQ(animation->hierarchySortMode(), AnimationHierarchySortMode::custom);
    EXPECT_EQ(animation->timecodeDisplayMode(), TimecodeDisplayMode::frames);
    EXPECT_TRUE(animation->workAreaLocked());
    animation->setWorkAreaLocked(false);
    EXPECT_EQ(animation->displayOptions(), 0x2E);

    // Field values no view names, as a file or a peer may hold them.
    animation->setDisplayOptions(0x3 | 0x10 | 0x40);
    EXPECT_EQ(animation->tagDisplay(), TimelineTagDisplay::hidden);
    EXPECT_EQ(animation->hierarchySortMode(), AnimationHierarchySortMode::hierarchy);
    EXPECT_EQ(animation->graphType(), GraphType::value);
}

TEST_F(LinearAnimationTest, QuantizeSnapsTheTimeDownToAFrame) {
    keyNodeX({{0, 0.0}, {24, 24.0}});
    animation->setFps(24);
    // Keyframe times follow a frame-rate change only when they are recomputed.
    for (const auto& keyframe : animation->getKeyed(node->id())->getKeyed(nodeX)->keyframes()) {
        keyframe->updateSeconds();
    }
    animation->setQuantize(true);
    animation->apply(file, 0.51);
    EXPECT_DOUBLE_EQ(node->x(), 12.0);
    animation->setQuantize(false);
    animation->apply(file, 0.51);
    EXPECT_NEAR(node->x(), 12.24, 1e-9);
}

TEST_F(LinearAnimationTest, MakeKeyedAndRemoveObjectKeys) {
    auto keyed = animation->makeKeyed(*node);
    EXPECT_EQ(animation->getKeyed(node->id()), keyed.get());
    auto property = keyed->makeKeyed(nodeX);
    EXPECT_EQ(keyed->getKeyed(nodeX), property.get());
    addKeyFrame<KeyFrameDouble>(*property, 0, 1.0);
    addKeyFrame<KeyFrameDouble>(*property, 10, 2.0);
    file.cleanDirt();
    EXPECT_FALSE(animation->removeObjectKeys(artboard->id()));
    EXPECT_TRUE(animation->removeObjectKeys(node->id()));
    file.cleanDirt();
    EXPECT_FALSE(animation->isObjectKeyed(node->id()));
    EXPECT_FALSE(file.isHolding(*keyed));
}

TEST_F(LinearAnimationTest, KeyFrameEditsNotifyOnceADebounce) {
    int changed = 0;
    int values = 0;
    auto a = animation->keyframesChanged().listen([&] { ++changed; });
    auto b = animation->keyframeValuesChanged().listen([&] { ++values; });
    auto property = keyNodeX({{0, 1.0}, {30, 2.0}});
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(changed, 1);
    auto keyframe = std::static_pointer_cast<KeyFrameDouble>(property->keyframes()[0]);
    keyframe->setValue(3.0);
    keyframe->setValue(4.0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(values, 1);
}

TEST_F(LinearAnimationTest, RemovingTheTimelineRemovesItsKeys) {
    auto property = keyNodeX({{0, 1.0}});
    auto keyframe = property->keyframes()[0];
    file.removeObject(*animation);
    file.cleanDirt();
    EXPECT_FALSE(file.isHolding(*property));
    EXPECT_FALSE(file.isHolding(*keyframe));
}

TEST_F(LinearAnimationTest, KeyedObjectOfAnotherArtboardIsDropped) {
    auto otherBoard = file.addObject(std::make_shared<Artboard>());
    auto stranger = std::make_shared<Node>();
    stranger->setParentId(otherBoard->id());
    file.addObject(stranger);
    auto keyed = keyObject(*stranger);
    EXPECT_FALSE(file.isHolding(*keyed));
    auto own = keyObject(*artboard);
    EXPECT_TRUE(file.isHolding(*own)) << "the artboard itself can be keyed";
}

// A listener of an animated value that edits the timeline while it is
// applied stops the walk with a checked error.
TEST_F(LinearAnimationTest, TimelineChangedWhileAppliedIsACheckedError) {
    auto property = keyNodeX({{0, 1.0}});
    auto other = addComponent<Node>();
    auto otherKeyed = keyObject(*other);
    addKeyFrame<KeyFrameDouble>(*keyProperty(*otherKeyed, nodeX), 0, 2.0);
    file.cleanDirt();
    auto listener = std::make_shared<const core::PropertyListener>(
        [&](const core::CoreValue&, const core::CoreValue&) {
            if (file.isHolding(*otherKeyed)) file.removeObject(*otherKeyed);
        });
    node->addListener(nodeX, listener);
    EXPECT_THROW(animation->apply(file, 0.0), fractional::ConcurrentModificationError);
    node->removeListener(nodeX, listener);
    EXPECT_NO_THROW(animation->apply(file, 0.0));
}

}  // namespace
}  // namespace kavo::model
