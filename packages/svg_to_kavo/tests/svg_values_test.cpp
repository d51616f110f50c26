#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "svg_to_kavo/svg_parser/svg_values.hpp"

namespace kavo::svg_to_kavo {
namespace {

struct ColorCase {
    std::string text;
    std::optional<uint32_t> expected;
};

TEST(SvgValuesTest, ReadsEveryColourNotation) {
    const std::vector<ColorCase> cases = {
        {"#f00", 0xFFFF0000u},           {"#F00A", 0xAAFF0000u},         {"#336699", 0xFF336699u},
        {"#33669980", 0x80336699u},      {"rgb(255, 0, 0)", 0xFFFF0000u}, {"rgb(100%,50%,0%)", 0xFFFF8000u},
        {"rgba(0,0,255,0.5)", 0x800000FFu}, {"rgb(0 128 0 / 50%)", 0x80008000u},
        {"hsl(120, 100%, 50%)", 0xFF00FF00u}, {"cornflowerblue", 0xFF6495EDu}, {"RED", 0xFFFF0000u},
        {"transparent", 0x00000000u},    {"currentColor", 0xFF123456u},  {"#12", std::nullopt},
        {"#ggg", std::nullopt},          {"notacolour", std::nullopt},   {"rgb(1,2)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSvgColor(c.text, 0xFF123456u), c.expected) << c.text;
}

TEST(SvgValuesTest, ReadsAbsoluteAndRelativeLengths) {
    const SvgLengthContext context{200, 100, 10};
    struct Case {
        std::string text;
        SvgAxis axis;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"12", SvgAxis::x, 12},         {"12px", SvgAxis::x, 12},        {"3pt", SvgAxis::x, 4},
        {"1pc", SvgAxis::x, 16},        {"25.4mm", SvgAxis::x, 96},      {"2.54cm", SvgAxis::x, 96},
        {"1in", SvgAxis::x, 96},        {"2em", SvgAxis::x, 20},         {"50%", SvgAxis::x, 100},
        {"50%", SvgAxis::y, 50},        {"1e1", SvgAxis::x, 10},         {" 5 ", SvgAxis::x, 5},
        {"5furlongs", SvgAxis::x, std::nullopt}, {"px", SvgAxis::x, std::nullopt},
        {"1e999", SvgAxis::x, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parseSvgLength(c.text, context, c.axis);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-9) << c.text;
        }
    }
}

TEST(SvgValuesTest, ComposesTransformListsLeftToRight) {
    struct Case {
        std::string text;
        std::optional<std::array<double, 6>> expected;  // a b c d e f
    };
    const std::vector<Case> cases = {
        {"translate(10,20)", std::array<double, 6>{1, 0, 0, 1, 10, 20}},
        {"translate(10) scale(2)", std::array<double, 6>{2, 0, 0, 2, 10, 0}},
        {"scale(2 3)", std::array<double, 6>{2, 0, 0, 3, 0, 0}},
        {"rotate(90)", std::array<double, 6>{0, 1, -1, 0, 0, 0}},
        {"rotate(90 10 10)", std::array<double, 6>{0, 1, -1, 0, 20, 0}},
        {"matrix(1 2 3 4 5 6)", std::array<double, 6>{1, 2, 3, 4, 5, 6}},
        {"skewX(45)", std::array<double, 6>{1, 0, 1, 1, 0, 0}},
        {"", std::array<double, 6>{1, 0, 0, 1, 0, 0}},
        {"translate(10", std::nullopt},
        {"wobble(3)", std::nullopt},
        {"scale(1,2,3)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto m = parseSvgTransform(c.text);
        ASSERT_EQ(m.has_value(), c.expected.has_value()) << c.text;
        if (!m) continue;
        const std::array<double, 6> got{(*m)[0], (*m)[1], (*m)[4], (*m)[5], (*m)[12], (*m)[13]};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], (*c.expected)[i], 1e-9) << c.text << " entry " << i;
    }
}

std::string kinds(const SvgRecordedPath& path) {
    std::string out;
    for (const auto& c : path.commands) out += "orRMLCZ"[static_cast<int>(c.kind)];
    return out;
}

TEST(SvgValuesTest, PathDataRecordsMovesLinesCubicsAndCloses) {
    struct Case {
        std::string d;
        std::string kinds;
        SvgPoint last;  // the last command's end point
    };
    const std::vector<Case> cases = {
        {"M0 0 L10 0 L10 10 Z", "MLLZ", {0, 0}},
        {"M0,0 10,0 10,10", "MLL", {10, 10}},
        {"m5 5 l5 0 h5 v5 H0 V0", "MLLLLL", {0, 0}},
        {"M0 0 C1 1 2 2 3 3 S5 5 6 6", "MCC", {6, 6}},
        {"M0 0 Q5 10 10 0 T20 0", "MCC", {20, 0}},
        {"M0 0 c1 1 2 2 3 3 s1 1 2 2", "MCC", {5, 5}},
        {"M0 0 L1 1 Z L5 5", "MLZML", {5, 5}},
        {"M1.5.5.5 2-3 4", "MLL", {-3, 4}},
        // Drawn up to the first error.
        {"M0 0 L10 10 L20 x L30 30", "ML", {10, 10}},
        {"M0 0 L10", "M", {0, 0}},
        {"L10 10", "", {0, 0}},
        {"M 0 0 A 10 10 0 0 1", "M", {0, 0}},
        {"M0 0 A 5 5 0 0 1 10 0 #", "MCC", {10, 0}},
        // Zero radii make a line; the same end point makes nothing.
        {"M0 0 A 0 5 0 0 1 10 0", "ML", {10, 0}},
        {"M0 0 A 5 5 0 0 1 0 0", "M", {0, 0}},
        // Flags may run into the next number.
        {"M0 0 a5 5 0 1010 0", "MCC", {10, 0}},
    };
    for (const auto& c : cases) {
        const auto path = parseSvgPathData(c.d);
        EXPECT_EQ(kinds(path), c.kinds) << c.d;
        if (path.commands.empty()) continue;
        const auto& last = path.commands.back();
        const SvgPoint end = last.kind == SvgPathCommandKind::cubic ? last.p2 : last.p0;
        if (last.kind != SvgPathCommandKind::close) {
            EXPECT_NEAR(end.x, c.last.x, 1e-9) << c.d;
            EXPECT_NEAR(end.y, c.last.y, 1e-9) << c.d;
        }
    }
}

TEST(SvgValuesTest, QuadraticBecomesTheExactCubic) {
    const auto path = parseSvgPathData("M0 0 Q30 60 60 0");
    ASSERT_EQ(kinds(path), "MC");
    const auto& c = path.commands[1];
    EXPECT_NEAR(c.p0.x, 20, 1e-9);
    EXPECT_NEAR(c.p0.y, 40, 1e-9);
    EXPECT_NEAR(c.p1.x, 40, 1e-9);
    EXPECT_NEAR(c.p1.y, 40, 1e-9);
}

// Every point of the arc's cubics lies on the circle within a small error.
TEST(SvgValuesTest, ArcsBecomeQuarterTurnCubicsOnTheEllipse) {
    struct Case {
        std::string d;
        std::size_t cubics;
        SvgPoint centre;
        double radius;
    };
    const std::vector<Case> cases = {
        {"M0 0 A10 10 0 0 1 20 0", 2, {10, 0}, 10},         // half turn, clockwise (y down)
        {"M0 0 A10 10 0 1 1 10 10", 3, {10, 0}, 10},        // three quarters
        {"M0 0 A10 10 0 0 0 10 10", 1, {10, 0}, 10},        // quarter the other way
        {"M0 0 A5 5 0 0 1 40 0", 2, {20, 0}, 20},           // radii scaled up to fit
    };
    for (const auto& c : cases) {
        const auto path = parseSvgPathData(c.d);
        ASSERT_EQ(path.commands.size(), c.cubics + 1) << c.d;
        SvgPoint from = path.commands[0].p0;
        for (std::size_t i = 1; i < path.commands.size(); ++i) {
            const auto& cmd = path.commands[i];
            ASSERT_EQ(cmd.kind, SvgPathCommandKind::cubic);
            for (double t : {0.25, 0.5, 0.75}) {
                const double u = 1 - t;
                const double x = u * u * u * from.x + 3 * u * u * t * cmd.p0.x + 3 * u * t * t * cmd.p1.x + t * t * t * cmd.p2.x;
                const double y = u * u * u * from.y + 3 * u * u * t * cmd.p0.y + 3 * u * t * t * cmd.p1.y + t * t * t * cmd.p2.y;
                EXPECT_NEAR(std::hypot(x - c.centre.x, y - c.centre.y), c.radius, c.radius * 1e-3) << c.d;
            }
            from = cmd.p2;
        }
    }
}

TEST(SvgValuesTest, PathBoundsAreTightAroundCurves) {
    const auto bounds = svgPathBounds(parseSvgPathData("M0 0 C0 -40 40 -40 40 0"));
    EXPECT_NEAR(bounds.top, -30, 1e-9) << "the curve's extremum, not its control points";
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 40);
    EXPECT_EQ(bounds.bottom, 0);
}

}  // namespace
}  // namespace kavo::svg_to_kavo
