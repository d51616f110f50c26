#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "xfl_to_kavo/xfl/xfl_values.hpp"

namespace kavo::xfl_to_kavo {
namespace {

TEST(XflMatrixTest, DecomposeGivesRotationScalesAndMirroring) {
    struct Case {
        XflMatrix matrix;
        double rotation, scaleX, scaleY;
    };
    const Case cases[] = {
        {{0, 1, -1, 0, 5, 6}, std::numbers::pi / 2, 1, 1},
        {{-1, 0, 0, 1, 0, 0}, std::numbers::pi, 1, -1},
        {{2, 0, 0, 3, 0, 0}, 0, 2, 3},
        {{1, 0, 0, -1, 0, 0}, 0, 1, -1},
    };
    for (const auto& c : cases) {
        const auto d = c.matrix.decompose();
        EXPECT_NEAR(d.rotation, c.rotation, 1e-12) << c.matrix.toString();
        EXPECT_NEAR(d.scaleX, c.scaleX, 1e-12) << c.matrix.toString();
        EXPECT_NEAR(d.scaleY, c.scaleY, 1e-12) << c.matrix.toString();
        EXPECT_EQ(d.x, c.matrix.tx);
        EXPECT_EQ(d.y, c.matrix.ty);
    }
    // A NaN determinant does not flip the vertical scale.
    EXPECT_GT((XflMatrix{NAN, 0, 0, 1, 0, 0}).decompose().scaleY, 0);
}

TEST(XflMatrixTest, MultiplyAppliesTheArgumentFirst) {
    const XflMatrix translate{1, 0, 0, 1, 10, 0};
    const XflMatrix scale{2, 0, 0, 2, 0, 0};
    const XflMatrix m{1.5, 0.25, -0.5, 2, 3, 4};
    EXPECT_EQ(m.multiply(XflMatrix{}), m);
    EXPECT_EQ(XflMatrix{}.multiply(m), m);
    EXPECT_EQ(translate.multiply(scale).transformPoint({1, 0}), (Point{12, 0}));
    EXPECT_EQ(scale.multiply(translate).transformPoint({1, 0}), (Point{22, 0}));
}

TEST(XflMatrixTest, TextForms) {
    EXPECT_EQ(XflMatrix{}.toString(), "XflMatrix(a: 1.0, b: 0.0, c: 0.0, d: 1.0, tx: 0.0, ty: 0.0)");
    EXPECT_EQ((Point{1.5, -2}).toString(), "Point(1.5, -2.0)");
}

TEST(XflColorTest, ParseTable) {
    struct Case {
        const char* text;
        XflColor expected;
    };
    const Case cases[] = {
        {"#FF8000", {255, 128, 0, 255}}, {"FF8000", {255, 128, 0, 255}}, {"#ff8000", {255, 128, 0, 255}},
        {"#FF8000CC", {255, 128, 0, 255}}, {"#FFF", {0, 0, 0, 255}},      {"", {0, 0, 0, 255}},
        {"#", {0, 0, 0, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(XflColor::parse(c.text), c.expected) << c.text;
    for (const char* bad : {"#GG0000", "#12345Z", "#-10000", "#+10000", "# 10000"}) {
        EXPECT_THROW(XflColor::parse(bad), XflFormatException) << bad;
    }
}

TEST(XflColorTest, PacksArgbWithEveryChannelInItsOwnByte) {
    EXPECT_EQ((XflColor{255, 128, 0, 255}).toArgbInt(), 0xFFFF8000u);
    EXPECT_EQ((XflColor{1, 2, 3, 0}).toArgbInt(), 0x00010203u);
    // Stray channels set by hand saturate instead of spilling into a neighbour.
    EXPECT_EQ((XflColor{300, -4, 7, 256}).toArgbInt(), 0xFFFF0007u);
    EXPECT_EQ((XflColor{1, 2, 3, -1}).toArgbInt(), 0x00010203u);
}

TEST(XflColorTest, AlphaIsClampedToAByte) {
    const XflColor red{255, 0, 0, 255};
    struct Case {
        int alpha;
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{128, 128}, Case{255, 255}, Case{256, 255}, Case{-1, 0}, Case{1 << 30, 255}}) {
        EXPECT_EQ(red.withAlpha(c.alpha).a, c.expected) << c.alpha;
    }
    struct FractionCase {
        double fraction;
        int expected;
    };
    for (const FractionCase c : {FractionCase{0.5, 128}, FractionCase{1, 255}, FractionCase{0, 0},
                                 FractionCase{1.5, 255}, FractionCase{-0.25, 0}, FractionCase{1e300, 255},
                                 FractionCase{NAN, 0}}) {
        const XflColor packed = red.withAlphaFraction(c.fraction);
        EXPECT_EQ(packed.a, c.expected) << c.fraction;
        EXPECT_EQ(packed.toArgbInt() & 0xFFFFFFu, 0xFF0000u) << c.fraction;
    }
}

TEST(PointTest, IsNearIsStrictOnBothAxes) {
    EXPECT_FALSE((Point{0, 0}).isNear({0.5, 0}, 0.5));
    EXPECT_TRUE((Point{0, 0}).isNear({0.5, 0}, 0.51));
    EXPECT_FALSE((Point{0, 0}).isNear({0, 1}, 1));
    EXPECT_FALSE((Point{0, 0}).isNear({NAN, 0}, 1));
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
