#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "kavo_native/binary/binary_errors.hpp"
#include "kavo_native/math/aabb.hpp"
#include "kavo_native/math/double_text.hpp"
#include "kavo_native/math/mat2d.hpp"
#include "kavo_native/math/segment2d.hpp"
#include "kavo_native/math/vec2d.hpp"

namespace kavo::native {
namespace {

constexpr double kPi = std::numbers::pi;

void expectMat(const Mat2D& m, std::vector<double> expected, double tolerance = 1e-6) {
    for (int i = 0; i < 6; i++) EXPECT_NEAR(m[i], expected[i], tolerance) << "index " << i;
}

TEST(Vec2DTest, IndexingAndErrors) {
    Vec2D v(3, 4);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 4);
    v[1] = 7;
    EXPECT_EQ(v.y, 7);
    try {
        (void)v[2];
        FAIL();
    } catch (const RangeError& e) {
        EXPECT_STREQ(e.what(), "index out of range");
    }
}

TEST(Vec2DTest, Normalisation) {
    Vec2D out(9, 9);
    Vec2D::normalize(out, Vec2D(0, 0));
    EXPECT_EQ(out, Vec2D(9, 9));

    Vec2D zero;
    EXPECT_EQ(zero.normalizeLength(), 0);
    EXPECT_EQ(zero, Vec2D(0, 0));

    Vec2D v(3, 4);
    EXPECT_EQ(v.normalizeLength(), 5);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);

    Vec2D w(0, -2);
    w.norm();
    EXPECT_EQ(w, Vec2D(0, -1));
}

TEST(Vec2DTest, EqualityAndHash) {
    EXPECT_EQ(Vec2D(1, 2), Vec2D(1, 2));
    EXPECT_NE(Vec2D(NAN, 0), Vec2D(NAN, 0));
    EXPECT_EQ(Vec2D(0.0, 1).hashCode(), Vec2D(-0.0, 1).hashCode());
    std::unordered_set<Vec2D> set{{1, 2}, {1, 2}, {2, 1}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Vec2DTest, StaticHelpers) {
    Vec2D out;
    EXPECT_EQ(Vec2D::lerp(out, {0, 0}, {10, 20}, 0.5), Vec2D(5, 10));
    EXPECT_EQ(Vec2D::negate(out, {1, -2}), Vec2D(-1, 2));
    EXPECT_EQ(Vec2D::scaleAndAdd(out, {1, 1}, {2, 3}, 2), Vec2D(5, 7));
    EXPECT_EQ(Vec2D::distance({0, 0}, {3, 4}), 5);
    Mat2D m(2, 0, 0, 2, 10, 20);
    EXPECT_EQ(Vec2D::transformMat2D(out, {1, 1}, m), Vec2D(12, 22));
    EXPECT_EQ(Vec2D::transformMat2(out, {1, 1}, m), Vec2D(2, 2));
    Vec2D p(1, 1);
    EXPECT_EQ(p.apply(m), Vec2D(12, 22));
}

TEST(Vec2DTest, SegmentHelpers) {
    EXPECT_EQ(Vec2D::onSegment({1, 1}, {1, 1}, {5, 5}), 0);
    EXPECT_EQ(Vec2D::segmentSquaredDistance({1, 1}, {1, 1}, {4, 5}), 25);
    EXPECT_EQ(Vec2D::onSegment({0, 0}, {10, 0}, {5, 3}), 0.5);
    struct Case {
        Vec2D p;
        double expected;
    };
    for (const Case& c : {Case{{5, 3}, 9}, Case{{-3, 4}, 25}, Case{{13, -4}, 25}}) {
        EXPECT_EQ(Vec2D::segmentSquaredDistance({0, 0}, {10, 0}, c.p), c.expected);
    }
}

TEST(Vec2DTest, Text) {
    EXPECT_EQ(Vec2D(1, 0.5).toString(), "1.0, 0.5");
    EXPECT_EQ(doubleToText(1e21), "1e+21");
    EXPECT_EQ(doubleToText(1e-7), "1e-7");
    EXPECT_EQ(doubleToText(-0.0), "-0.0");
    EXPECT_EQ(doubleToText(NAN), "NaN");
    EXPECT_EQ(doubleToText(-INFINITY), "-Infinity");
}

TEST(Mat2DTest, ConstructorsAndMapping) {
    expectMat(Mat2D(), {1, 0, 0, 1, 0, 0});
    expectMat(Mat2D::fromScale(2, 3), {2, 0, 0, 3, 0, 0});
    expectMat(Mat2D::fromTranslation({4, 5}), {1, 0, 0, 1, 4, 5});
    expectMat(Mat2D::fromScaleAndTranslation(2, 3, 4, 5), {2, 0, 0, 3, 4, 5});
    Mat2D m(1, 2, 3, 4, 5, 6);
    expectMat(Mat2D::fromMat4(m.mat4()), {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m * Vec2D(1, 1), Vec2D(9, 12));
    EXPECT_EQ(m.translation(), Vec2D(5, 6));
    EXPECT_EQ(m.toString(), "[1.0, 2.0, 3.0, 4.0, 5.0, 6.0]");
}

TEST(Mat2DTest, StoresFloats) {
    Mat2D m;
    m[4] = 0.1;
    EXPECT_EQ(m[4], static_cast<double>(0.1f));
    EXPECT_THROW((void)m[6], RangeError);
}

TEST(Mat2DTest, MultiplyAliasesSafely) {
    Mat2D m(1, 2, 3, 4, 5, 6);
    Mat2D n(0.5, 1, -1, 2, 3, -4);
    Mat2D separate;
    Mat2D::multiply(separate, m, n);
    Mat2D aliasedLeft = m;
    Mat2D::multiply(aliasedLeft, aliasedLeft, n);
    Mat2D aliasedRight = n;
    Mat2D::multiply(aliasedRight, m, aliasedRight);
    EXPECT_TRUE(Mat2D::areEqual(separate, aliasedLeft));
    EXPECT_TRUE(Mat2D::areEqual(separate, aliasedRight));
    expectMat(separate, {3.5, 5, 5, 6, -4, -4});
    EXPECT_TRUE(Mat2D::areEqual(m.mul(n), separate));
}

TEST(Mat2DTest, Invert) {
    Mat2D out(7, 7, 7, 7, 7, 7);
    EXPECT_FALSE(Mat2D::invert(out, Mat2D(2, 0, 0, 0, 5, 5)));
    expectMat(out, {7, 7, 7, 7, 7, 7});
    EXPECT_TRUE(Mat2D::invert(out, Mat2D(2, 0, 0, 4, 10, 20)));
    expectMat(out, {0.5, 0, 0, 0.25, -5, -5});
}

TEST(Mat2DTest, IdentityIsShared) {
    const Mat2D& identity = Mat2D::identity();
    EXPECT_EQ(&identity, &Mat2D::identity());
    expectMat(identity, {1, 0, 0, 1, 0, 0});
    // Writes into it do not compile: it is only handed out as const.
    static_assert(!std::is_assignable_v<decltype(Mat2D::identity()), Mat2D>);
}

TEST(Mat2DTest, ScaleAndTranslation) {
    Vec2D scale;
    Mat2D::getScale(Mat2D(0, 1, -1, 0, 0, 0), scale);
    EXPECT_EQ(scale, Vec2D(0, 0));
    Mat2D::getScale(Mat2D(-2, 0, 0, 3, 0, 0), scale);
    EXPECT_EQ(scale, Vec2D(-2, 3));

    Mat2D m(1, 2, 3, 4, 5, 6);
    Mat2D::scaleByValues(m, 2, 3);
    expectMat(m, {2, 4, 9, 12, 5, 6});
    Mat2D t;
    Mat2D::translate(t, m, {1, 1});
    expectMat(t, {2, 4, 9, 12, 6, 7});
}

TEST(Mat2DTest, DecomposeAndCompose) {
    Mat2D rotation;
    Mat2D::fromRotation(rotation, kPi / 2);
    TransformComponents c;
    Mat2D::decompose(rotation, c);
    EXPECT_NEAR(c.rotation(), kPi / 2, 1e-6);
    EXPECT_NEAR(c.scaleX(), 1, 1e-6);
    EXPECT_NEAR(c.scaleY(), 1, 1e-6);
    EXPECT_NEAR(c.skew(), 0, 1e-6);

    Mat2D::decompose(Mat2D(0, 0, 0, 1, 0, 0), c);
    EXPECT_EQ(c.scaleX(), 0);
    EXPECT_EQ(c.scaleY(), 0);

    // Round trip of a general transform.
    TransformComponents in = TransformComponents::identity();
    in.setX(10);
    in.setY(-4);
    in.setScaleX(2);
    in.setScaleY(0.5);
    in.setRotation(0.3);
    Mat2D composed(9, 9, 9, 9, 9, 9);
    Mat2D::compose(composed, in);
    TransformComponents out;
    Mat2D::decompose(composed, out);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(out[i], in[i], 1e-5) << i;

    // Rotation 0 starts from the identity, whatever the target held.
    Mat2D a(5, 5, 5, 5, 5, 5), b;
    Mat2D::compose(a, TransformComponents::identity());
    Mat2D::compose(b, TransformComponents::identity());
    EXPECT_TRUE(Mat2D::areEqual(a, b));

    // Skew applies its value as the factor.
    TransformComponents skewed = TransformComponents::identity();
    skewed.setSkew(0.5);
    Mat2D s;
    Mat2D::compose(s, skewed);
    expectMat(s, {1, 0, 0.5, 1, 0, 0});
}

TEST(Mat2DTest, AreEqualTreatsNaNAsEqual) {
    EXPECT_TRUE(Mat2D::areEqual(Mat2D(NAN, 0, 0, 1, 0, 0), Mat2D(NAN, 0, 0, 1, 0, 0)));
    EXPECT_FALSE(Mat2D::areEqual(Mat2D(NAN, 0, 0, 1, 0, 0), Mat2D(1, 0, 0, 1, 0, 0)));
}

TEST(TransformComponentsTest, DefaultsAndText) {
    TransformComponents fresh;
    TransformComponents identity = TransformComponents::identity();
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(fresh[i], (std::vector<double>{1, 0, 0, 1, 0, 0})[i]);
        EXPECT_EQ(identity[i], (std::vector<double>{0, 0, 1, 1, 0, 0})[i]);
    }
    identity.setRotation(kPi);
    EXPECT_EQ(identity.toString(), "TransformComponents(x: 0.0 y: 0.0 sx: 1.0 sy: 1.0 r: " +
                                       doubleToText(static_cast<float>(kPi) / kPi * 180) +
                                       " s: 0.0)");
}

TEST(AABBTest, FromPoints) {
    AABB none = AABB::fromPoints({});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none, AABB::emptyAccumulator());

    const Vec2D p[] = {{3, 4}};
    AABB one = AABB::fromPoints(p);
    EXPECT_TRUE(one.isValid());
    EXPECT_EQ(one, AABB(3, 4, 3, 4));
    EXPECT_EQ(AABB::fromPoints(p, 10), AABB(-2, -1, 8, 9));

    const Vec2D many[] = {{1, 5}, {-2, 3}, {4, -1}};
    EXPECT_EQ(AABB::fromPoints(many), AABB(-2, -1, 4, 5));
    Mat2D twice = Mat2D::fromScale(2, 2);
    EXPECT_EQ(AABB::fromPoints(many, 0, &twice), AABB(-4, -2, 8, 10));
}

TEST(AABBTest, ValidityRules) {
    struct Case {
        AABB box;
        bool valid;
    };
    const Case cases[] = {
        {AABB(0, 0, 1, 1), true},         {AABB(0, 0, 0, 0), true},
        {AABB(1, 0, 0, 1), false},        {AABB(0, NAN, 1, 1), false},
        {AABB(0, 0, INFINITY, 1), false}, {AABB(-INFINITY, 0, 1, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.box.isValid(), c.valid) << c.box.toString();
}

TEST(AABBTest, ExpandPadAndIndexing) {
    AABB box(0, 0, 4, 20);
    AABB expanded = AABB::expand(box, 10);
    EXPECT_EQ(expanded.width(), 14);
    EXPECT_EQ(expanded.height(), 20);
    EXPECT_EQ(AABB::pad(box, 1), AABB(-1, -1, 5, 21));
    EXPECT_EQ(box[2], 4);
    try {
        (void)box[4];
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "bad index");
    }
    EXPECT_EQ(box * 2, AABB(0, 0, 8, 40));
    EXPECT_EQ(box.toString(), "0.0 0.0 4.0 20.0");
}

TEST(AABBTest, PointsAndFactors) {
    AABB box(0, 0, 10, 20);
    EXPECT_EQ(box.center(), Vec2D(5, 10));
    EXPECT_EQ(box.topCenter(), Vec2D(5, 0));
    EXPECT_EQ(box.rightCenter(), Vec2D(10, 10));
    EXPECT_EQ(box.factorFrom({5, 10}), Vec2D(0, 0));
    EXPECT_EQ(box.factorFrom({0, 20}), Vec2D(-1, 1));
    EXPECT_EQ(box.pointAt(-1, 1), Vec2D(0, 20));
    EXPECT_EQ(AABB(3, 0, 3, 10).factorFrom({7, 5}), Vec2D(0, 0));

    AABB grow = AABB::emptyAccumulator();
    grow.expandToPoint({1, 2});
    grow.expandToPoint({NAN, 5});
    EXPECT_EQ(grow, AABB(1, 2, 1, 5));
    EXPECT_EQ(grow.includePoint({1, 1}, Mat2D::fromTranslate(2, 0)), Vec2D(3, 1));
    EXPECT_EQ(grow, AABB(1, 1, 3, 5));
}

TEST(AABBTest, TransformAndCombine) {
    Mat2D rotation;
    Mat2D::fromRotation(rotation, kPi / 4);
    AABB rotated = AABB(0, 0, 1, 1).transform(rotation);
    EXPECT_NEAR(rotated.width(), std::sqrt(2.0), 1e-6);

    AABB out;
    AABB::combine(out, AABB(0, 0, 1, 1), AABB(-1, 2, 0.5, 3));
    EXPECT_EQ(out, AABB(-1, 0, 1, 3));
    AABB::combine(out, AABB(NAN, 0, 1, 1), AABB(-1, 2, 0.5, 3));
    EXPECT_TRUE(std::isnan(out.minX()));
    EXPECT_EQ(out.minY(), 0);
}

TEST(Segment2DTest, Projection) {
    Segment2D segment({0, 0}, {10, 0});
    EXPECT_EQ(segment.diff(), Vec2D(-10, 0));
    auto mid = segment.projectPoint({5, 3});
    EXPECT_EQ(mid.t, 0.5);
    EXPECT_EQ(mid.point, Vec2D(5, 0));
    auto clamped = segment.projectPoint({15, 0});
    EXPECT_EQ(clamped.t, 1);
    EXPECT_EQ(clamped.point, Vec2D(10, 0));
    auto free = segment.projectPoint({15, 0}, false);
    EXPECT_EQ(free.t, 1.5);
    EXPECT_EQ(free.point, Vec2D(15, 0));
    EXPECT_EQ(segment.projectPoint({-5, 1}).point, Vec2D(0, 0));

    Segment2D point({2, 2}, {2, 2});
    auto degenerate = point.projectPoint({7, 7});
    EXPECT_EQ(degenerate.t, 0);
    EXPECT_EQ(degenerate.point, Vec2D(2, 2));

    Segment2D moved = segment.transform(Mat2D::fromTranslate(1, 1));
    EXPECT_EQ(moved.start(), Vec2D(1, 1));
    EXPECT_EQ(moved.end(), Vec2D(11, 1));
}

}  // namespace
}  // namespace kavo::native
