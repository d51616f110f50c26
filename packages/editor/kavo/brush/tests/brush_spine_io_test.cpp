#include "editor/kavo/brush/brush_spine_io.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/brush_nib.hpp"
#include "kavo_core/shapes/brush_spine.hpp"
#include "kavo_core/shapes/float_list_codec.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {
namespace {

using model::decodeF32;
using model::encodeF32;

std::vector<uint8_t> floatBytes(std::initializer_list<float> values, uint8_t count) {
    std::vector<uint8_t> out{count};
    for (float v : values) {
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(bits >> s));
    }
    return out;
}

TEST(FitCubicTest, TangentsFallBackPastCollapsedHandles) {
    const FitCubic full{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(full.startTangent(), Vec2D(1, 0));
    EXPECT_EQ(full.endTangent(), Vec2D(1, 0));
    const FitCubic collapsedStart{{0, 0}, {0, 0}, {2, 2}, {3, 0}};
    EXPECT_EQ(collapsedStart.startTangent(), Vec2D(2, 2));
    const FitCubic allCollapsed{{0, 0}, {0, 0}, {0, 0}, {4, 0}};
    EXPECT_EQ(allCollapsed.startTangent(), Vec2D(4, 0));
    EXPECT_EQ(allCollapsed.endTangent(), Vec2D(4, 0));
    EXPECT_EQ(full.pointAt(0), full.p0);
    EXPECT_EQ(full.pointAt(1), full.p3);
}

TEST(RadiusProfileTest, RadiusAtClampsInterpolatesAndTakesTheLaterOfEqualArcs) {
    const RadiusProfile profile{{0, 10, 10, 20}, {1, 2, 5, 6}};
    struct Case {
        double at, radius;
    } cases[] = {{-5, 1}, {0, 1}, {5, 1.5}, {10, 5}, {15, 5.5}, {20, 6}, {99, 6}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(profile.radiusAt(c.at), c.radius) << c.at;
    EXPECT_EQ(RadiusProfile{}.radiusAt(3), 0);
    EXPECT_EQ(RadiusProfile{}.totalArc(), 0);
    EXPECT_EQ(RadiusProfile{}.maxRadius(), 0);
}

TEST(RadiusProfileTest, ScaledAndRescaled) {
    const RadiusProfile profile{{0, 5, 10}, {1, 2, 3}};
    EXPECT_EQ(profile.scaled(2), (RadiusProfile{{0, 10, 20}, {2, 4, 6}}));
    EXPECT_EQ(profile.rescaled(20), (RadiusProfile{{0, 10, 20}, {1, 2, 3}}));
    const RadiusProfile flat{{0, 0}, {1, 2}};
    EXPECT_EQ(flat.rescaled(20), flat);
    EXPECT_EQ(profile.rescaled(0), profile);
}

TEST(RadiusProfileTest, FromSamplesUsesArcLengthAndMinimumWidth) {
    const auto profile = RadiusProfile::fromSamples({{{0, 0}, 1}, {{3, 4}, 0.01}, {{3, 6}, 0.5}}, 20, 0.1);
    EXPECT_EQ(profile.arcs, (std::vector<double>{0, 5, 7}));
    EXPECT_EQ(profile.radii, (std::vector<double>{10, 1, 5}));
    EXPECT_TRUE(RadiusProfile::fromSamples({}, 20, 0.1).arcs.empty());
}

TEST(RadiusProfileTest, DeTremoredWindowAndLimits) {
    struct Case {
        int count;
        bool changes;
    } cases[] = {{59, false}, {60, true}, {601, true}};
    for (const auto& c : cases) {
        std::mt19937 rng(c.count);
        std::uniform_real_distribution<double> noise(0, 10);
        RadiusProfile profile;
        for (int i = 0; i < c.count; ++i) {
            profile.arcs.push_back(i);
            profile.radii.push_back(noise(rng));
        }
        const RadiusProfile out = profile.deTremored(0.5);
        EXPECT_EQ(out != profile, c.changes) << c.count;
        EXPECT_EQ(out.arcs, profile.arcs);
        EXPECT_EQ(out.radii.front(), profile.radii.front());
        EXPECT_EQ(out.radii.back(), profile.radii.back());
        for (std::size_t i = 0; i < out.radii.size(); ++i) {
            // Two passes, each moving a radius by at most the strength.
            EXPECT_LE(std::abs(out.radii[i] - profile.radii[i]), 1.0 + 1e-12);
        }
    }
    // A window of 1 at 60 radii: one spike spreads to its direct neighbours only.
    RadiusProfile spike{std::vector<double>(60), std::vector<double>(60, 1)};
    spike.radii[30] = 4;
    const auto out = spike.deTremored(100);
    EXPECT_DOUBLE_EQ(out.radii[27], 1);
    EXPECT_GT(out.radii[28], 1);
    EXPECT_GT(out.radii[29], 1);
    EXPECT_LT(out.radii[30], 4);
}

TEST(SpineConversionTest, GroupsAndPairsIgnoreIncompleteTails) {
    std::vector<double> twelve{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const auto segments = spineToSegments(twelve);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], (FitCubic{{0, 1}, {2, 3}, {4, 5}, {6, 7}}));
    EXPECT_EQ(segmentsToSpine(segments), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    const auto profile = widthsToProfile({0, 1, 2, 3, 4});
    EXPECT_EQ(profile.arcs, (std::vector<double>{0, 2}));
    EXPECT_EQ(profile.radii, (std::vector<double>{1, 3}));
    EXPECT_EQ(profileToWidths(profile), (std::vector<double>{0, 1, 2, 3}));
}

TEST(SpineConversionTest, CentreTranslationTransformAndScale) {
    EXPECT_EQ(centerOfSegments({}), Vec2D(0, 0));
    const Segments s{{{0, 0}, {10, -4}, {2, 2}, {6, 8}}};
    EXPECT_EQ(centerOfSegments(s), Vec2D(5, 2));
    EXPECT_EQ(translateSegments(s, {1, 1})[0].c1, Vec2D(9, -5));
    const native::Mat2D m(2, 0, 0, 3, 1, 1);
    EXPECT_EQ(transformSegments(s, m)[0].p3, Vec2D(13, 25));
    EXPECT_DOUBLE_EQ(uniformScaleOf(native::Mat2D(4, 0, 0, 1, 0, 0)), 2);
    EXPECT_EQ(uniformScaleOf(native::Mat2D(0, 0, 0, 0, 0, 0)), 1);
}

TEST(MarkOpenSpineTest, NudgesAlongTheFinerAxis) {
    struct Case {
        const char* name;
        Vec2D start, end, expected;
    } cases[] = {
        {"returns to the origin: along x", {0, 0}, {0, 0}, {0.002, 0}},
        {"returns to (1000, 5): along y", {1000, 5}, {1000, 5}, {1000, 5.002}},
        {"0.0005 apart: nudged along y, the smaller coordinate", {0, 0}, {0.0005, 0}, {0.0005, 0.002}},
        {"0.002 apart: unchanged", {0, 0}, {0, 0.002}, {0, 0.002}},
    };
    for (const auto& c : cases) {
        const Segments s{testing::straightCubic(c.start, {50, 50}), testing::straightCubic({50, 50}, c.end)};
        const Segments out = markOpenSpine(s);
        EXPECT_EQ(out[0], s[0]) << c.name;
        EXPECT_EQ(out[1].c2, s[1].c2) << c.name;
        EXPECT_NEAR(out[1].p3.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(out[1].p3.y, c.expected.y, 1e-9) << c.name;
    }
    EXPECT_TRUE(markOpenSpine({}).empty());
}

// What the stroke record will hold: every number rounded to float32.
Segments roundTripped(const Segments& s) {
    return spineToSegments(decodeF32(encodeF32(segmentsToSpine(s))));
}

TEST(MarkOpenSpineTest, NeverReadsClosedAfterFloat32Rounding) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-70000, 70000);
    std::uniform_real_distribution<double> near(-0.0011, 0.0011);
    for (int i = 0; i < 20000; ++i) {
        const Vec2D start{coordinate(rng), coordinate(rng)};
        // Ends within a rounding step or two of the closing limit, on every side.
        const Vec2D end = start + Vec2D{near(rng), near(rng)};
        const Segments s{testing::straightCubic(start, start + Vec2D{30, 40}),
                         testing::straightCubic(start + Vec2D{30, 40}, end)};
        const Segments stored = roundTripped(markOpenSpine(s));
        ASSERT_FALSE(isClosedSpine(stored)) << start.x << "," << start.y << " -> " << end.x << "," << end.y;
    }
}

TEST(FloatListCodecTest, RoundTripsThroughFloat32) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    for (int count : {0, 1, 127, 128, 20000}) {
        std::vector<double> values(static_cast<std::size_t>(count));
        for (double& v : values) v = value(rng);
        const auto bytes = encodeF32(values);
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(count) * 4 + (count < 128 ? 1 : count < 16384 ? 2 : 3));
        const auto decoded = decodeF32(bytes);
        ASSERT_EQ(decoded.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(decoded[i], static_cast<float>(values[i]));
        }
        EXPECT_EQ(encodeF32(decoded), bytes);
    }
}

TEST(FloatListCodecTest, MalformedOrNonFiniteBytesDecodeEmpty) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::size_t count;
    } cases[] = {
        {"empty", {}, 0},
        {"unfinished count", {0x80}, 0},
        {"count beyond the bytes", floatBytes({1, 2}, 3), 0},
        {"eleven-byte count", std::vector<uint8_t>(11, 0x80), 0},
        {"NaN", floatBytes({1, nan}, 2), 0},
        {"infinity", floatBytes({-inf, 1}, 2), 0},
        {"trailing bytes ignored", [] { auto b = floatBytes({1, 2}, 2); b.push_back(9); return b; }(), 2},
        {"largest finite float", floatBytes({std::numeric_limits<float>::max()}, 1), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeF32(c.bytes).size(), c.count) << c.name;
}

TEST(BrushSpineRecordTest, DecodedListsFollowTheBytesAndDecideValidity) {
    model::BrushSpine record;
    EXPECT_FALSE(record.isValid());
    record.setSpineBytes(encodeF32(segmentsToSpine({testing::straightCubic({0, 0}, {30, 0})})));
    EXPECT_FALSE(record.isValid());
    record.setWidthBytes(encodeF32({0, 5, 30, 5}));
    EXPECT_TRUE(record.isValid());
    EXPECT_EQ(record.spine().size(), 8u);
    record.setWidthBytes(encodeF32({0, 7}));
    EXPECT_EQ(record.widthProfile(), (std::vector<double>{0, 7}));
    // A collaborator's NaN makes the record draw nothing, like malformed bytes.
    record.setSpineBytes(floatBytes({0, 0, 1, 1, 2, 2, std::numeric_limits<float>::quiet_NaN(), 3}, 8));
    EXPECT_TRUE(record.spine().empty());
    EXPECT_FALSE(record.isValid());
}

TEST(BrushSpineRecordTest, StrokeKindIsClamped) {
    model::BrushSpine record;
    struct Case {
        int64_t stored;
        model::BrushSpineKind kind;
    } cases[] = {{0, model::BrushSpineKind::brush},
                 {2, model::BrushSpineKind::eraser},
                 {3, model::BrushSpineKind::fill},
                 {9, model::BrushSpineKind::fill}};
    for (const auto& c : cases) {
        record.setStrokeKindValue(c.stored);
        EXPECT_EQ(record.strokeKind(), c.kind) << c.stored;
    }
}

TEST(BrushNibTest, TableAndSupportPoints) {
    EXPECT_EQ(BrushNib::byValue(9).labelKey, "nib_round");
    EXPECT_EQ(BrushNib::byValue(-1).labelKey, "nib_round");
    EXPECT_EQ(BrushNib::byValue(7).labelKey, "nib_diagonal");
    EXPECT_DOUBLE_EQ(BrushNib::byValue(7).aspect, 0.22);
    const Vec2D round = BrushNib::byValue(0).supportPoint({0, 1}, 5);
    EXPECT_NEAR(round.x, 0, 1e-12);
    EXPECT_NEAR(round.y, 5, 1e-12);
    EXPECT_EQ(BrushNib::byValue(3).supportPoint({1, 0}, 5), Vec2D(5, 5));
    // A wide ellipse is 0.3 as tall as wide, whatever the direction's length.
    const Vec2D wide = BrushNib::byValue(2).supportPoint({0, 10}, 5);
    EXPECT_NEAR(wide.y, 1.5, 1e-12);
    EXPECT_EQ(BrushNib::byValue(0).supportPoint({0, 0}, 5), Vec2D(0, 0));
    EXPECT_EQ(BrushNib::byValue(0).outline(5).size(), 32u);
    const auto square = BrushNib::byValue(3).outline(2);
    ASSERT_EQ(square.size(), 4u);
    EXPECT_EQ(square[0], Vec2D(2, 2));
    EXPECT_EQ(square[2], Vec2D(-2, -2));
}

}  // namespace
}  // namespace kavo::editor
