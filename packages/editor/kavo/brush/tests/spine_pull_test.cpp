#include "editor/kavo/brush/spine_pull.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/draw_tool_settings.hpp"
#include "editor/kavo/brush/spine_structure.hpp"
#include "kavo_core/shapes/brush_spine.hpp"
#include "kavo_core/shapes/float_list_codec.hpp"

namespace kavo::editor {
namespace {

using testing::length;
using testing::straightCubic;

double angleOf(Vec2D a, Vec2D b) { return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y); }

void expectNear(Vec2D actual, Vec2D expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class SpinePullTest : public ::testing::Test {
protected:
    std::optional<SpinePullSession> grab(const Segments& segments, Vec2D point) {
        record.setSpineBytes(model::encodeF32(segmentsToSpine(segments)));
        record.setWidthBytes(model::encodeF32({0, 5, 100, 5}));
        return SpinePullSession::tryGrab(record, point, settings);
    }
    DrawToolSettings settings{nullptr};
    model::BrushSpine record;
};

Segments straightThree() {
    return {straightCubic({0, 0}, {100, 0}), straightCubic({100, 0}, {200, 0}), straightCubic({200, 0}, {300, 0})};
}

TEST_F(SpinePullTest, InvalidRecordsCannotBeGrabbed) {
    record.setSpineBytes(model::encodeF32(segmentsToSpine(straightThree())));
    EXPECT_FALSE(SpinePullSession::tryGrab(record, {0, 0}, settings));
    record.setWidthBytes(model::encodeF32({0, 5}));
    record.setSpineBytes(model::encodeF32({1, 2, 3}));
    EXPECT_FALSE(SpinePullSession::tryGrab(record, {0, 0}, settings));
}

TEST_F(SpinePullTest, WorkedExampleOfAStraightSpine) {
    auto pull = grab(straightThree(), {150, 1});
    ASSERT_TRUE(pull);
    EXPECT_EQ(pull->grab().segment, 1);
    EXPECT_EQ(pull->grab().t, 0.5);
    pull->update({150, 11});
    const Segments& s = pull->segments();
    expectNear(s[0].p0, {0, 0});
    expectNear(s[2].p3, {300, 0});
    expectNear(s[1].p0, {100, 2.5});
    expectNear(s[1].p3, {200, 2.5});
    // Compared with the stored (float32) spine.
    expectNear(s[1].c1, pull->baseSegments()[1].c1 + Vec2D{0, 12.5});
    expectNear(s[1].c2, pull->baseSegments()[1].c2 + Vec2D{0, 12.5});
    expectNear(s[1].pointAt(0.5), {150, 10});
    // The outer segments' inner handles stay in line with the middle one.
    EXPECT_NEAR(angleOf(s[0].p3 - s[0].c2, s[1].c1 - s[1].p0), 0, 1e-9);
    EXPECT_NEAR(angleOf(s[2].c1 - s[2].p0, s[1].p3 - s[1].c2), 0, 1e-9);
    // Updates start from the grab each time.
    pull->update({150, 31});
    pull->update({150, 11});
    EXPECT_EQ(pull->segments(), s);
}

TEST(SpineSpanTest, SpreadGapAndBounds) {
    EXPECT_EQ(SpineSpan::resolve(false, {}, 20, 40, 25).spread, 20);
    EXPECT_EQ(SpineSpan::resolve(false, {}, 150, 300, 25).spread, 75);
    // A corner 50 before the grab bounds that side only.
    const auto bounded = SpineSpan::resolve(false, {50}, 100, 300, 100);
    EXPECT_EQ(bounded.lowBound, 50);
    EXPECT_EQ(bounded.highBound, INFINITY);
    EXPECT_EQ(bounded.weightAt(50), 0);
    EXPECT_DOUBLE_EQ(bounded.weightAt(75), 0.5);
    EXPECT_GT(bounded.weightAt(390), 0);
    EXPECT_EQ(bounded.weightAt(100), 1);
    // Nearer than the gap: ignored.
    EXPECT_EQ(SpineSpan::resolve(false, {47}, 50, 100, 25).lowBound, -INFINITY);
    // On a closed spine a corner across the seam counts on the near side.
    const auto wrapped = SpineSpan::resolve(true, {0}, 380, 400, 100);
    EXPECT_EQ(wrapped.highBound, 400);
    EXPECT_EQ(wrapped.weightAt(10), 0);
    EXPECT_GT(wrapped.weightAt(390), 0);
}

TEST_F(SpinePullTest, CornerBeforeTheGrabKeepsItsJointAndHandles) {
    settings.bendFalloff.setValue(100);
    const Segments base{straightCubic({0, 0}, {50, 0}), straightCubic({50, 0}, {50, 25}),
                        straightCubic({50, 25}, {50, 75}), straightCubic({50, 75}, {50, 200})};
    auto pull = grab(base, {50, 50});
    ASSERT_TRUE(pull);
    EXPECT_EQ(pull->grab().segment, 2);
    pull->update({60, 50});
    const Segments& s = pull->segments();
    EXPECT_EQ(s[0], pull->baseSegments()[0]);
    EXPECT_EQ(s[1].p0, pull->baseSegments()[1].p0);
    EXPECT_EQ(s[1].c1, pull->baseSegments()[1].c1);
    // The far side still reaches the full spread: the end moves.
    EXPECT_GT(s[3].p3.x, 50.5);
    expectNear(s[2].pointAt(0.5), {60, 50});
}

TEST_F(SpinePullTest, GrabbedSegmentEndingAtACornerKeepsTheAngle) {
    const Segments base{straightCubic({0, 0}, {100, 0}), straightCubic({100, 0}, {100, 100})};
    auto pull = grab(base, {50, 0});
    ASSERT_TRUE(pull);
    pull->update({50, -10});
    const Segments& s = pull->segments();
    expectNear(s[0].p3, {100, 0});
    EXPECT_GT(std::abs(angleOf(base[0].p3 - base[0].c2, s[0].p3 - s[0].c2)), 1e-3);
    EXPECT_NEAR(angleOf(s[0].p3 - s[0].c2, s[1].c1 - s[1].p0), M_PI / 2, 1e-9);
}

TEST_F(SpinePullTest, NearbyCornerMovesWithThePull) {
    const Segments base{straightCubic({0, 0}, {53, 0}), straightCubic({53, 0}, {53, 47})};
    auto pull = grab(base, {50, 0});
    ASSERT_TRUE(pull);
    pull->update({50, -10});
    EXPECT_GT(length(pull->segments()[0].p3 - Vec2D{53, 0}), 1);
}

TEST_F(SpinePullTest, GrabAtAJointMovesItByTheFullDelta) {
    auto pull = grab(straightThree(), {100, 0});
    ASSERT_TRUE(pull);
    EXPECT_EQ(pull->grab().segment, 0);
    EXPECT_EQ(pull->grab().t, 1);
    pull->update({100, 10});
    expectNear(pull->segments()[0].p3, {100, 10});
    expectNear(pull->segments()[1].p0, {100, 10});
    expectNear(pull->segments()[2].p3, {300, 0});
}

// Four cubics approximating a circle of radius 100, counter-clockwise from (100, 0).
Segments circleOfFour() {
    const double k = 0.5523 * 100;
    return {{{100, 0}, {100, k}, {k, 100}, {0, 100}},
            {{0, 100}, {-k, 100}, {-100, k}, {-100, 0}},
            {{-100, 0}, {-100, -k}, {-k, -100}, {0, -100}},
            {{0, -100}, {k, -100}, {100, -k}, {100, 0}}};
}

TEST_F(SpinePullTest, FalloffWrapsAcrossTheSeam) {
    const Segments base = circleOfFour();
    auto pull = grab(base, base[3].pointAt(23.0 / 24));
    ASSERT_TRUE(pull);
    EXPECT_EQ(pull->grab().segment, 3);
    pull->update(pull->grabPointer() + Vec2D{10, 0});
    const Segments& s = pull->segments();
    EXPECT_GT(s[0].p0.x, 100.5);
    EXPECT_EQ(s[0].p0, s[3].p3);
    EXPECT_GT(s[0].c1.x, base[0].c1.x);
    EXPECT_EQ(s[1].p3, base[1].p3);
}

TEST_F(SpinePullTest, OneSegmentLoopKeepsItsSeam) {
    const Segments base{{{0, 0}, {100, -80}, {100, 80}, {0, 0}}};
    auto pull = grab(base, {75, 0});
    ASSERT_TRUE(pull);
    pull->update({85, 6});
    const Segments& s = pull->segments();
    EXPECT_NEAR(angleOf(s[0].c1 - s[0].p0, s[0].p3 - s[0].c2),
                angleOf(base[0].c1 - base[0].p0, base[0].p3 - base[0].c2), 1e-9);
}

TEST_F(SpinePullTest, HandlesAreKeptWithinOneAndAHalfChords) {
    auto pull = grab(straightThree(), {150, 0});
    ASSERT_TRUE(pull);
    pull->update({150, 400});
    for (const auto& segment : pull->segments()) {
        const double chord = length(segment.p3 - segment.p0);
        EXPECT_LE(length(segment.c1 - segment.p0), 1.4 * chord + 1e-9);
        EXPECT_LE(length(segment.c2 - segment.p3), 1.4 * chord + 1e-9);
    }
}

TEST_F(SpinePullTest, SpanPolyline) {
    auto pull = grab(straightThree(), {150, 0});
    ASSERT_TRUE(pull);
    const auto chords = pull->spanPolyline();
    ASSERT_FALSE(chords.empty());
    for (const auto& c : chords) {
        EXPECT_GT(c.weight, 0.005);
        EXPECT_GT(c.from.x, 74);
        EXPECT_LT(c.to.x, 226);
    }
    const Segments point{{{5, 5}, {5, 5}, {5, 5}, {5, 5}}};
    EXPECT_TRUE(SpinePullSession::spanPolylineOf(point, 0, point, 0.5, 0.5, 25).empty());
    EXPECT_TRUE(SpinePullSession::spanPolylineOf(straightThree(), 3, straightThree(), 0.5, 0.5, 25).empty());
}

TEST(SpinePullProfileTest, DenseUniformProfile) {
    EXPECT_EQ(SpinePullSession::denseUniformProfile(3, 300).size(), 50u);
    const auto dense = SpinePullSession::denseUniformProfile(3, 300);
    EXPECT_DOUBLE_EQ(dense[2], 12.5);
    EXPECT_EQ(SpinePullSession::denseUniformProfile(3, 10).size(), 18u);
    EXPECT_TRUE(SpinePullSession::isUniformRadius(dense));
    EXPECT_FALSE(SpinePullSession::isUniformRadius({0, 3, 10, 3.1}));
}

}  // namespace
}  // namespace kavo::editor
