#include <gtest/gtest.h>

#include "../src/objects.hpp"
#include "kavo_native/kavo_native_abi.h"
#include "native_test_support.hpp"

namespace {

using kavo::native::testing::PaintUpdate;

class RenderPaint : public ::testing::Test {
protected:
    void TearDown() override { deleteRenderPaint(paint_); }
    KavoRenderPaint* paint_ = makeRenderPaint(kavoFactory());
};

TEST_F(RenderPaint, FixedFieldsInTheirOrder) {
    PaintUpdate()
        .style(0)
        .color(0x80112233)
        .thickness(4.5f)
        .join(2)
        .cap(1)
        .blend(24)
        .strokePosition(2)
        .feather(3)
        .send(paint_);
    EXPECT_TRUE(paint_->stroke);
    EXPECT_EQ(paint_->color, 0x80112233u);
    EXPECT_FLOAT_EQ(paint_->thickness, 4.5f);
    EXPECT_EQ(paint_->join, 2);
    EXPECT_EQ(paint_->cap, 1);
    EXPECT_EQ(paint_->blendMode, 24);
    EXPECT_EQ(paint_->strokePosition, 2);
    EXPECT_FLOAT_EQ(paint_->feather, 3);
    // Fields whose bits are clear keep their values.
    PaintUpdate().thickness(1).send(paint_);
    EXPECT_EQ(paint_->color, 0x80112233u);
    EXPECT_TRUE(paint_->stroke);
}

TEST_F(RenderPaint, GradientReplacedAndRemoved) {
    PaintUpdate().stop(0, 1).stop(1, 2).count(2).linear(1, 2, 3, 4).send(paint_);
    ASSERT_NE(paint_->gradient, nullptr);
    EXPECT_FALSE(paint_->gradient->radial);
    EXPECT_EQ(paint_->gradient->stops.size(), 2u);
    EXPECT_FLOAT_EQ(paint_->gradient->ey, 4);
    // Any later update re-sends the whole gradient: it replaces, not appends.
    PaintUpdate().thickness(2).stop(0, 5).count(1).radial(7, 8, 9).send(paint_);
    ASSERT_NE(paint_->gradient, nullptr);
    EXPECT_TRUE(paint_->gradient->radial);
    EXPECT_EQ(paint_->gradient->stops.size(), 1u);
    EXPECT_FLOAT_EQ(paint_->gradient->radius, 9);
    // Count 0 without gradient data leaves it; 0xFFFF removes it.
    PaintUpdate().color(1).send(paint_);
    EXPECT_NE(paint_->gradient, nullptr);
    PaintUpdate()
        .flags(KAVO_PAINT_GRADIENT_CHANGED)
        .count(KAVO_PAINT_GRADIENT_REMOVED)
        .send(paint_);
    EXPECT_EQ(paint_->gradient, nullptr);
}

TEST_F(RenderPaint, ThreeHundredStopsInChunks) {
    auto chunk = [](uint16_t flags, int from, int n) {
        PaintUpdate u;
        u.flags(flags);
        for (int i = from; i < from + n; ++i) u.stop(i / 299.0f, static_cast<uint32_t>(i));
        return u.count(static_cast<uint16_t>(n));
    };
    chunk(0x8040, 0, 126).send(paint_);
    chunk(0x0040, 126, 126).send(paint_);
    EXPECT_EQ(paint_->gradient, nullptr);  // not complete yet
    auto last = chunk(0x00C0, 252, 48);
    last.radial(0, 0, 10).flags(0x00C0).send(paint_);
    ASSERT_NE(paint_->gradient, nullptr);
    ASSERT_EQ(paint_->gradient->stops.size(), 300u);
    EXPECT_EQ(paint_->gradient->stops[299].second, 299u);
}

TEST_F(RenderPaint, UpdateThatWouldReadPastTheBufferChangesNothing) {
    PaintUpdate().color(0xFF00FF00).send(paint_);
    // 200 stops of 8 bytes do not fit in 1024 bytes.
    PaintUpdate()
        .color(0xFFFF0000)
        .flags(KAVO_PAINT_COLOR | KAVO_PAINT_GRADIENT_DATA)
        .count(200)
        .send(paint_);
    EXPECT_EQ(paint_->color, 0xFF00FF00u);
    EXPECT_EQ(paint_->gradient, nullptr);
    updatePaint(kavoFactory(), paint_, KAVO_PAINT_COLOR, nullptr, 0);
    EXPECT_EQ(paint_->color, 0xFF00FF00u);
    updatePaint(kavoFactory(), nullptr, 0, nullptr, 0);
}

TEST_F(RenderPaint, OutOfRangeEnumerationsFallBack) {
    PaintUpdate().blend(200).strokePosition(9).send(paint_);
    EXPECT_EQ(paint_->blendMode, 3);
    EXPECT_EQ(paint_->strokePosition, 1);
}

}  // namespace
