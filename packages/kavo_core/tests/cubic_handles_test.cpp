#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kavo_core/shapes/cubic_handles.hpp"

namespace kavo::model {
namespace {

using native::Vec2D;

TEST(CubicHandles, PointsAndPolarRoundTrip) {
    const HandlePolar out = handleFromPoint({0, 0}, {3, 4});
    EXPECT_DOUBLE_EQ(out.distance, 5);
    EXPECT_NEAR(out.rotation, 0.9273, 1e-4);
    // The mirrored in point lies opposite at the same distance.
    const Vec2D in = handlePoint({0, 0}, out.rotation, -out.distance);
    EXPECT_NEAR(in.x, -3, 1e-12);
    EXPECT_NEAR(in.y, -4, 1e-12);

    const Vec2D moved = handlePoint({10, 10}, out.rotation, out.distance);
    EXPECT_NEAR(moved.x, 13, 1e-12);
    EXPECT_NEAR(moved.y, 14, 1e-12);

    // A handle on the vertex has no length; its direction is 0.
    const HandlePolar none = handleFromPoint({2, 2}, {2, 2});
    EXPECT_EQ(none.distance, 0);
    EXPECT_EQ(none.rotation, 0);
}

TEST(CubicHandles, ContinuousRotationStaysWithinHalfATurn) {
    struct Case {
        double previous;
        double next;
        double expected;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {3.0, -3.0, -3.0 + 2 * pi},
        {-3.0, 3.0, 3.0 - 2 * pi},
        {0.5, 0.7, 0.7},
        {4 * pi, 0.1, 4 * pi + 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous);
        EXPECT_NEAR(continuousRotation(c.previous, c.next), c.expected, 1e-12);
    }
}

}  // namespace
}  // namespace kavo::model
