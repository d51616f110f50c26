#include "kavo_native/hit/hit_tester.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace kavo::native {
namespace {

// The 4 x 4 box a pointer at (10, 10) tests.
const IAABB kBox{8, 8, 12, 12};

void rect(PathInterface& p, double l, double t, double r, double b) {
    p.moveTo(l, t);
    p.lineTo(r, t);
    p.lineTo(r, b);
    p.lineTo(l, b);
    p.close();
}

TEST(HitTester, RectanglesAroundTheBox) {
    struct Case {
        const char* name;
        double l, t, r, b;
        bool hit;
    };
    const Case cases[] = {
        {"encloses the box", 0, 0, 20, 20, true},
        {"wholly left", 0, 0, 5, 20, false},
        {"wholly right", 15, 0, 20, 20, false},
        {"wholly above", 0, 0, 20, 5, false},
        {"wholly below", 0, 15, 20, 20, false},
        {"covers one pixel centre", 9, 9, 9.8, 9.8, true},
        {"sliver between centres", 9.6, 0, 10.4, 20, false},
        {"sliver over a centre", 10.3, 0, 10.7, 20, true},
        {"right edge past int64's range", 20, 0, 1e19, 20, false},
    };
    for (const auto& c : cases) {
        HitTester tester(kBox);
        rect(tester, c.l, c.t, c.r, c.b);
        EXPECT_EQ(tester.test(), c.hit) << c.name;
    }
}

TEST(HitTester, HorizontalEdgesChangeNothing) {
    HitTester tester(kBox);
    tester.moveTo(0, 10);
    tester.lineTo(20, 10);
    tester.lineTo(0, 10);
    EXPECT_FALSE(tester.test());
    for (auto c : tester.cells()) EXPECT_EQ(c, 0);
}

TEST(HitTester, OpenContoursAreClosed) {
    // An unclosed triangle over the box still covers it at test().
    HitTester tester(kBox);
    tester.moveTo(0, 0);
    tester.lineTo(30, 0);
    tester.lineTo(0, 30);
    EXPECT_TRUE(tester.test());

    // moveTo closes the previous contour: two triangles that cancel when
    // closed back to their starts leave the box uncovered.
    HitTester twice(kBox);
    twice.moveTo(0, 0);
    twice.lineTo(30, 0);
    twice.lineTo(0, 30);
    twice.moveTo(0, 0);
    twice.lineTo(0, 30);
    twice.lineTo(30, 0);
    EXPECT_FALSE(twice.test());
}

TEST(HitTester, CubicsAboveTheBoxOnlyMoveThePen) {
    HitTester tester(kBox);
    tester.moveTo(0, 0);
    tester.cubicTo(5, 1, 10, 2, 20, 0);  // all of it above y = 8
    tester.lineTo(20, 20);
    tester.lineTo(0, 20);
    EXPECT_TRUE(tester.test());
}

TEST(HitTester, CubicChordCounts) {
    // A straight, evenly spaced cubic is one chord: same as a line.
    HitTester straight(kBox);
    straight.moveTo(10.5, 0);
    straight.cubicTo(10.5, 10, 10.5, 20, 10.5, 30);
    HitTester line(kBox);
    line.moveTo(10.5, 0);
    line.lineTo(10.5, 30);
    EXPECT_EQ(straight.cells(), line.cells());

    // A curve whose n is 2 adds two chords meeting at t = 0.5.
    // dx = |0 - 2*0 + 0| ... choose control points giving d = 1 => n = ceil(sqrt 3) = 2.
    HitTester bent(IAABB{0, 0, 4, 40});
    bent.moveTo(0, 0);
    bent.cubicTo(1, 10, 1, 20, 0, 30);
    HitTester chords(IAABB{0, 0, 4, 40});
    chords.moveTo(0, 0);
    chords.lineTo(0.75, 15);
    chords.lineTo(0, 30);
    EXPECT_EQ(bent.cells(), chords.cells());
}

TEST(HitTester, NonFiniteCoordinatesThrow) {
    HitTester tester(kBox);
    tester.moveTo(0, 0);
    EXPECT_THROW(tester.lineTo(NAN, 20), std::domain_error);
    HitTester inf(kBox);
    inf.moveTo(0, -INFINITY);
    EXPECT_THROW(inf.lineTo(10, 20), std::domain_error);
}

TEST(TransformingHitTester, DeformsEveryPoint) {
    TransformingHitTester tester(kBox);
    // Content far away, moved onto the box by the deform function.
    tester.setDeform([](const Vec2D& p) { return Vec2D(p.x + 1000, p.y); });
    rect(tester, -1000, 0, -980, 20);
    EXPECT_TRUE(tester.test());
    TransformingHitTester plain(kBox);
    rect(plain, -1000, 0, -980, 20);
    EXPECT_FALSE(plain.test());
}

}  // namespace
}  // namespace kavo::native
