#include "editor/kavo/brush/spine_structure.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "brush_test_support.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {
namespace {

using S = SpineStructure;
using testing::distance;
using testing::straightCubic;

// Segments between the points with collapsed handles (every joint a corner).
Segments cornered(std::vector<Vec2D> points) {
    Segments out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) out.push_back({points[i], points[i], points[i + 1], points[i + 1]});
    return out;
}

// A closed triangle-ish loop of three straight segments.
Segments closedTriangle() {
    return {straightCubic({0, 0}, {90, 0}), straightCubic({90, 0}, {45, 60}), straightCubic({45, 60}, {0, 0})};
}

TEST(SpineStructureTest, JointsAndHandles) {
    const Segments open = cornered({{0, 0}, {10, 0}, {20, 0}});
    EXPECT_EQ(S::jointCount(open), 3);
    EXPECT_EQ(S::jointCount({}), 0);
    EXPECT_EQ(S::jointAt(open, 2), Vec2D(20, 0));
    EXPECT_FALSE(S::inHandleAt(open, 0));
    EXPECT_FALSE(S::outHandleAt(open, 2));
    const Segments closed = closedTriangle();
    EXPECT_EQ(S::inSegIndex(closed, 0), 2);
    EXPECT_EQ(S::outSegIndex(closed, 3), 0);
}

TEST(SpineStructureTest, IsCornerAtTheCollapseLimit) {
    Segments s = cornered({{0, 0}, {10, 0}, {20, 0}});
    s[0].c2 = {10 - 0.0009, 0};
    s[1].c1 = {10 + 0.0009, 0};
    EXPECT_TRUE(S::isCorner(s, 1));
    s[1].c1 = {10.002, 0};
    EXPECT_FALSE(S::isCorner(s, 1));
}

TEST(SpineStructureTest, ToggleJoint) {
    // Neighbours at 30 and 90 along a line: handles of length 10 on it.
    const Segments line = cornered({{0, 0}, {30, 0}, {120, 0}});
    const Segments smooth = S::toggleJoint(line, 1);
    EXPECT_EQ(smooth[0].c2, Vec2D(20, 0));
    EXPECT_EQ(smooth[1].c1, Vec2D(40, 0));
    const Segments back = S::toggleJoint(smooth, 1);
    EXPECT_EQ(back[0].c2, Vec2D(30, 0));
    EXPECT_EQ(back[1].c1, Vec2D(30, 0));

    // The first joint of an open spine: one handle, towards its one neighbour.
    const Segments first = S::toggleJoint(line, 0);
    EXPECT_EQ(first[0].c1, Vec2D(10, 0));

    // Joint 0 of a closed spine uses joints N-1 and 1.
    Segments loop = cornered({{0, 0}, {90, 0}, {45, 60}, {0, 0}});
    const Segments toggled = S::toggleJoint(loop, 0);
    const Vec2D dir = Vec2D{90 - 45, 0 - 60} * (1 / distance({90, 0}, {45, 60}));
    const double length = std::min(90.0, distance({0, 0}, {45, 60})) / 3;
    EXPECT_NEAR(toggled[0].c1.x, dir.x * length, 1e-9);
    EXPECT_NEAR(toggled[2].c2.y, -dir.y * length, 1e-9);

    // Neighbours on top of each other: nothing can change.
    const Segments fold = cornered({{0, 0}, {10, 0}, {0, 0}, {0, 0.5}});
    const Segments same = S::toggleJoint(fold, 1);
    EXPECT_EQ(same, fold);
}

TEST(SpineStructureTest, CollapseHandle) {
    const Segments s{straightCubic({0, 0}, {30, 0}), straightCubic({30, 0}, {60, 0})};
    EXPECT_EQ(S::collapseHandle(s, 1, true)[1].c1, Vec2D(30, 0));
    EXPECT_EQ(S::collapseHandle(s, 1, false)[0].c2, Vec2D(30, 0));
    EXPECT_EQ(S::collapseHandle(s, 0, false), s);
}

TEST(SpineStructureTest, DeleteJoint) {
    const Segments one{straightCubic({0, 0}, {30, 0})};
    EXPECT_FALSE(S::deleteJoint(one, 0));
    const Segments two{{{0, 0}, {5, 5}, {10, 5}, {15, 0}}, {{15, 0}, {20, -5}, {25, -5}, {30, 0}}};
    const auto merged = S::deleteJoint(two, 1);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), 1u);
    EXPECT_EQ((*merged)[0], (FitCubic{{0, 0}, {5, 5}, {25, -5}, {30, 0}}));
    EXPECT_EQ(S::deleteJoint(two, 0)->front(), two[1]);
    EXPECT_EQ(S::deleteJoint(two, 2)->back(), two[0]);

    const Segments loop = closedTriangle();
    const auto fromOne = S::deleteJoint(loop, 0);
    ASSERT_TRUE(fromOne);
    ASSERT_EQ(fromOne->size(), 2u);
    EXPECT_EQ(fromOne->front().p0, Vec2D(90, 0));
    EXPECT_TRUE(isClosedSpine(*fromOne));
}

TEST(SpineStructureTest, RemapWidthsForDeletedJoints) {
    const Segments s = cornered({{0, 0}, {10, 0}, {20, 0}, {50, 0}});
    const std::vector<double> profile{0, 1, 5, 2, 15, 3, 30, 4, 50, 5};
    // A three-sample profile comes back unchanged.
    EXPECT_EQ(S::remapWidthsForDeletedJoint(s, 1, *S::deleteJoint(s, 1), {0, 1, 5, 2, 10, 3}),
              (std::vector<double>{0, 1, 5, 2, 10, 3}));

    // Middle joint 2 of joints at 0, 10, 20, 50: the merged stretch 10..50 is
    // straight, so it keeps its length and every sample keeps its arc; a
    // sample is added where the merged stretch begins.
    const auto middle = S::remapWidthsForDeletedJoint(s, 2, *S::deleteJoint(s, 2), profile);
    const std::vector<double> expected{0, 1, 5, 2, 10, 2.5, 15, 3, 30, 4, 50, 5};
    ASSERT_EQ(middle.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(middle[i], expected[i], 1e-9) << i;

    // A merged corner that is shortened: samples after it shift by the change.
    const Segments bent = cornered({{0, 0}, {10, 0}, {10, 10}, {30, 10}});
    const auto shorter = S::deleteJoint(bent, 2);
    const auto remapped = S::remapWidthsForDeletedJoint(bent, 2, *shorter, {0, 1, 5, 2, 25, 3, 40, 4});
    const double change = S::jointArcs(bent).back() - S::jointArcs(*shorter).back();
    ASSERT_EQ(remapped.size(), 10u);  // a sample added where the merged stretch begins
    EXPECT_EQ(remapped[0], 0);
    EXPECT_EQ(remapped[2], 5);
    EXPECT_NEAR(remapped[remapped.size() - 2], 40 - change, 1e-9);

    // Open ends.
    const auto firstGone = S::remapWidthsForDeletedJoint(s, 0, *S::deleteJoint(s, 0), profile);
    EXPECT_EQ(firstGone, (std::vector<double>{0, S::profileRadiusAt(profile, 10), 5, 3, 20, 4, 40, 5}));
    const auto lastGone = S::remapWidthsForDeletedJoint(s, 3, *S::deleteJoint(s, 3), profile);
    EXPECT_EQ(lastGone, (std::vector<double>{0, 1, 5, 2, 15, 3, 20, S::profileRadiusAt(profile, 20)}));
}

TEST(SpineStructureTest, RemapForDeletedSeamJointStartsAtOldJointOne) {
    const Segments loop = closedTriangle();
    const auto arcs = S::jointArcs(loop);
    std::vector<double> profile;
    for (int i = 0; i <= 10; ++i) {
        profile.push_back(arcs.back() * i / 10);
        profile.push_back(1 + i);
    }
    const auto updated = *S::deleteJoint(loop, 0);
    const auto remapped = S::remapWidthsForDeletedJoint(loop, 0, updated, profile);
    const double atJointOne = S::profileRadiusAt(profile, arcs[1]);
    EXPECT_EQ(remapped[0], 0);
    EXPECT_DOUBLE_EQ(remapped[1], atJointOne);
    EXPECT_DOUBLE_EQ(remapped[remapped.size() - 2], S::jointArcs(updated).back());
    EXPECT_DOUBLE_EQ(remapped.back(), atJointOne);
    for (std::size_t i = 2; i < remapped.size(); i += 2) EXPECT_LE(remapped[i - 2], remapped[i]);
}

TEST(SpineStructureTest, ProfileRadiusAt) {
    EXPECT_EQ(S::profileRadiusAt({}, 3), 0);
    EXPECT_EQ(S::profileRadiusAt({0, 2, 10, 4}, -1), 2);
    EXPECT_EQ(S::profileRadiusAt({0, 2, 10, 4}, 5), 3);
    EXPECT_EQ(S::profileRadiusAt({0, 2, 10, 4, 11}, 50), 4);
}

TEST(SpineStructureTest, MoveJointKeepsAClosedSeamTogether) {
    const Segments loop = closedTriangle();
    const Segments moved = S::moveJoint(loop, 3, {-5, -5});
    EXPECT_EQ(moved[0].p0, Vec2D(-5, -5));
    EXPECT_EQ(moved[2].p3, Vec2D(-5, -5));
    EXPECT_EQ(moved[0].c1, loop[0].c1 + Vec2D(-5, -5));
    const Segments single{{{0, 0}, {50, -30}, {50, 30}, {0, 0}}};
    const Segments shifted = S::moveJoint(single, 0, {1, 1});
    EXPECT_EQ(shifted[0], (FitCubic{{1, 1}, {51, -29}, {51, 31}, {1, 1}}));
}

TEST(SpineStructureTest, MoveHandleMirrors) {
    const Segments s{straightCubic({0, 0}, {30, 0}), straightCubic({30, 0}, {90, 0})};
    const Segments mirrored = S::moveHandle(s, 1, true, {30, 10}, true);
    EXPECT_EQ(mirrored[1].c1, Vec2D(30, 10));
    EXPECT_NEAR(mirrored[0].c2.x, 30, 1e-12);
    EXPECT_NEAR(mirrored[0].c2.y, -10, 1e-12);  // keeps its length of 10
    EXPECT_EQ(S::moveHandle(s, 1, true, {30, 10}, false)[0].c2, s[0].c2);
    Segments collapsed = s;
    collapsed[0].c2 = {30, 0};
    EXPECT_EQ(S::moveHandle(collapsed, 1, true, {30, 10}, true)[0].c2, Vec2D(30, 0));
    const Segments pulled = S::pullMirroredHandles(collapsed, 1, {40, 5});
    EXPECT_EQ(pulled[1].c1, Vec2D(40, 5));
    EXPECT_EQ(pulled[0].c2, Vec2D(20, -5));
}

TEST(SpineStructureTest, ConstrainToAxes) {
    const Vec2D p = S::constrainToAxes({1, 1}, {1 + 10 * std::cos(M_PI / 6), 1 + 10 * std::sin(M_PI / 6)});
    EXPECT_NEAR(p.x, 1 + 10 * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(p.y, 1 + 10 * std::sin(M_PI / 4), 1e-9);
    EXPECT_EQ(S::constrainToAxes({1, 1}, {1, 1}), Vec2D(1, 1));
}

TEST(SpineStructureTest, HitTests) {
    const Segments loop = closedTriangle();
    const native::Mat2D scale2(2, 0, 0, 2, 0, 0);
    const auto seam = S::hitJoint(loop, scale2, {1, 1}, 8);
    ASSERT_TRUE(seam);
    EXPECT_EQ(seam->joint, 0);
    EXPECT_FALSE(S::hitJoint(loop, scale2, {100, 100}, 8));
    const auto handle = S::hitHandle(loop, scale2, {60, 0}, 8);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->joint, 0);
    EXPECT_TRUE(handle->out);
    EXPECT_FALSE(S::hitHandle(cornered({{0, 0}, {10, 0}}), native::Mat2D(), {0, 0}, 8));
}

}  // namespace
}  // namespace kavo::editor
