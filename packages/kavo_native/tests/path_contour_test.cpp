#include "kavo_native/hit/path_contour.hpp"

#include <gtest/gtest.h>

namespace kavo::native {
namespace {

using Segment = PathContour::Segment;

TEST(PathContour, FlattenCounts) {
    PathContour empty{3, 4, {}};
    EXPECT_EQ(empty.flatten(), (std::vector<Vec2D>{{3, 4}}));
    EXPECT_FALSE(empty.isExplicitlyClosed());

    PathContour lines{0, 0, {Segment::line(1, 0), Segment::line(1, 1), Segment::line(0, 1)}};
    EXPECT_EQ(lines.flatten(), (std::vector<Vec2D>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));

    PathContour curve{0, 0, {Segment::cubic(0, 1, 1, 1, 1, 0)}};
    auto pts = curve.flatten(12);
    ASSERT_EQ(pts.size(), 13u);
    EXPECT_EQ(pts.back(), Vec2D(1, 0));
    EXPECT_EQ(curve.flatten(24).size(), 25u);
}

TEST(PathContour, ExplicitClosingWithinTolerance) {
    PathContour near{0, 0, {Segment::line(5, 5), Segment::line(1e-10, 0)}};
    PathContour far{0, 0, {Segment::line(5, 5), Segment::line(1e-9, 0)}};
    EXPECT_TRUE(near.isExplicitlyClosed());
    EXPECT_FALSE(far.isExplicitlyClosed());
}

TEST(PathContour, FlattenSegmentOfQuadAndLine) {
    PathContour c{0, 0, {Segment::quad(1, 2, 2, 0), Segment::line(4, 0)}};
    EXPECT_EQ(c.flattenSegment(0, 1), (std::vector<Vec2D>{{0, 0}, {2, 0}}));
    auto two = c.flattenSegment(0, 2);
    ASSERT_EQ(two.size(), 3u);
    // The quadratic at t = 0.5: 0.25*s + 0.5*q + 0.25*e.
    EXPECT_NEAR(two[1].x, 1, 1e-12);
    EXPECT_NEAR(two[1].y, 1, 1e-12);
    EXPECT_EQ(c.segmentStart(1), Vec2D(2, 0));
    EXPECT_EQ(c.flattenSegment(1, 4), (std::vector<Vec2D>{{2, 0}, {4, 0}}));
    EXPECT_EQ(c.flattenSegment(1, 2, true), (std::vector<Vec2D>{{2, 0}, {3, 0}, {4, 0}}));
}

TEST(PathContour, EmitsEachKindWithoutAMove) {
    PathContour c{
        0, 0, {Segment::line(1, 2), Segment::quad(3, 4, 5, 6), Segment::cubic(1, 2, 3, 4, 5, 6)}};
    PathOpsPathBuffers b;
    for (std::size_t i = 0; i < 3; ++i) c.emitSegment(b, i);
    EXPECT_EQ(b.verbs(), (std::vector<uint8_t>{1, 2, 4}));
    EXPECT_EQ(b.points(), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace kavo::native
