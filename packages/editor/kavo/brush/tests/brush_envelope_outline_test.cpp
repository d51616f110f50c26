#include <gtest/gtest.h>

#include <cmath>

#include "brush_test_support.hpp"
#include "editor/kavo/brush/brush_envelope.hpp"
#include "kavo_native/hit/path_interface.hpp"
#include "kavo_native/math/mat2d.hpp"

namespace kavo::editor {
namespace {

using testing::straightCubic;

class RecordingPath : public native::PathInterface {
public:
    void moveTo(double x, double y) override { log.push_back("M" + text(x, y)); }
    void lineTo(double x, double y) override { log.push_back("L" + text(x, y)); }
    void cubicTo(double, double, double, double, double x, double y) override {
        log.push_back("C" + text(x, y));
    }
    void close() override { log.push_back("Z"); }
    std::vector<std::string> log;

private:
    static std::string text(double x, double y) {
        return std::to_string(static_cast<int>(std::lround(x))) + "," + std::to_string(static_cast<int>(std::lround(y)));
    }
};

// A rectangle as four straight cubics, counter-clockwise.
Segments box(double x0, double y0, double x1, double y1) {
    return {straightCubic({x0, y0}, {x1, y0}), straightCubic({x1, y0}, {x1, y1}),
            straightCubic({x1, y1}, {x0, y1}), straightCubic({x0, y1}, {x0, y0})};
}

double shoelace(const Polygon& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2D a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s;
}

TEST(ContoursOfTest, JoinsWithinAMillionth) {
    const FitCubic a = straightCubic({0, 0}, {10, 0});
    const FitCubic b = straightCubic({10, 1e-6}, {10, 10});
    const FitCubic c = straightCubic({10, 10 + 2e-6}, {0, 0});
    const auto contours = BrushEnvelope::contoursOf({a, b, c});
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[0].size(), 2u);
    EXPECT_TRUE(BrushEnvelope::contoursOf({}).empty());
}

TEST(OutlineIntoTest, WritesTransformedContoursEachClosedOnce) {
    Segments cubics = box(0, 0, 10, 10);
    const Segments second = box(20, 0, 30, 10);
    cubics.insert(cubics.end(), second.begin(), second.end());
    const BrushEnvelope e(cubics, {}, {});
    RecordingPath path;
    EXPECT_EQ(&e.outlineInto(path, native::Mat2D::fromTranslate(10, 0)), &path);
    EXPECT_EQ(path.log, (std::vector<std::string>{"M10,0", "C20,0", "C20,10", "C10,10", "C10,0", "Z",
                                                  "M30,0", "C40,0", "C40,10", "C30,10", "C30,0", "Z"}));
}

TEST(WindingAtTest, Table) {
    const Polygon ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Polygon cw(ccw.rbegin(), ccw.rend());
    EXPECT_EQ(BrushEnvelope::windingAt(ccw, {0.5, 0.5}), 1);
    EXPECT_EQ(BrushEnvelope::windingAt(cw, {0.5, 0.5}), -1);
    EXPECT_EQ(BrushEnvelope::windingAt(ccw, {2, 0.5}), 0);
    EXPECT_LE(shoelace(BrushEnvelope::sameWound(ccw)), 0);
    EXPECT_EQ(BrushEnvelope::sameWound(cw), cw);
}

TEST(StepsForTest, OnePerEightUnitsWithinLimits) {
    EXPECT_EQ(BrushEnvelope::stepsFor(straightCubic({0, 0}, {8, 0})), 4);
    EXPECT_EQ(BrushEnvelope::stepsFor(straightCubic({0, 0}, {80, 0})), 10);
    EXPECT_EQ(BrushEnvelope::stepsFor(straightCubic({0, 0}, {1e6, 0})), 96);
    // Control polygons too long for a double stay at the limit.
    EXPECT_EQ(BrushEnvelope::stepsFor({{-3e38, 0}, {3e38, 0}, {-3e38, 0}, {3e38, 0}}), 96);
    EXPECT_EQ(BrushEnvelope::stepsFor({{1e308, 0}, {-1e308, 0}, {1e308, 0}, {-1e308, 0}}), 96);
    EXPECT_EQ(BrushEnvelope::flattenSegments(box(0, 0, 8, 8)).size(), 16u);
}

TEST(CoversSpineTest, Cases) {
    const Segments spine{straightCubic({0, 0}, {100, 0})};
    const RadiusProfile wide{{0, 100}, {5, 5}};
    EXPECT_TRUE(BrushEnvelope({}, spine, wide).coversSpine());

    EXPECT_TRUE(BrushEnvelope(box(-5, -5, 105, 5), spine, wide).coversSpine());
    Segments holed = box(-5, -5, 30, 5);
    const Segments tail = box(70, -5, 105, 5);
    holed.insert(holed.end(), tail.begin(), tail.end());
    EXPECT_FALSE(BrushEnvelope(holed, spine, wide).coversSpine());
    // A hairline middle may fall outside.
    const RadiusProfile waist{{0, 28, 32, 68, 72, 100}, {5, 5, 0.5, 0.5, 5, 5}};
    EXPECT_TRUE(BrushEnvelope(holed, spine, waist).coversSpine());
}

TEST(SweepPiecesTest, StraightSpine) {
    const BrushEnvelope e({}, {straightCubic({0, 0}, {80, 0})}, {{0, 80}, {6, 6}});
    const auto pieces = e.sweepPieces();
    int discs = 0, quads = 0;
    for (const auto& p : pieces) {
        discs += p.size() == 32;
        quads += p.size() == 4;
        EXPECT_LE(shoelace(p), 0);
    }
    EXPECT_EQ(discs, 2);
    EXPECT_EQ(quads, 10);
}

TEST(SweepPiecesTest, SharpBendInsideASegmentAddsADisc) {
    // A cubic that doubles back: its tangent turns sharply near the middle.
    const FitCubic hairpin{{0, 0}, {120, 0}, {120, 4}, {0, 4}};
    const auto count = [&](double radius) {
        const BrushEnvelope e({}, {hairpin}, {{0, 300}, {radius, radius}});
        int discs = 0;
        for (const auto& p : e.sweepPieces()) discs += p.size() == 32;
        return discs;
    };
    EXPECT_GT(count(20), 2);
    EXPECT_EQ(count(0.3), 2);
}

TEST(ExtremeRecordTest, LargestFloatsAndInfiniteSizesBuildWithoutFailing) {
    // What a decoded record can hold at the edge: the largest float32 values
    // (their differences overflow to infinity) and an infinite brush size.
    const double m = 3.4e38;
    const Segments spine{{{-m, 0}, {m, m}, {-m, -m}, {m, 0}}, {{m, 0}, {0, m}, {0, -m}, {-m, m}}};
    const RadiusProfile profile{{0, 1, m}, {m, 0, m}};
    for (int nib : {0, 5}) {
        for (double size : {24.0, double(INFINITY), -double(INFINITY), 1e308}) {
            const auto e = BrushEnvelope::buildFromCenterline(spine, profile, BrushNib::byValue(nib), size,
                                                              smoothingToMaxError(size));
            ASSERT_TRUE(e) << nib << " " << size;
            std::size_t cubics = 0;
            for (const auto& c : e->contours()) cubics += c.size();
            EXPECT_EQ(cubics, e->cubics().size());
            (void)e->coversSpine();
            EXPECT_LE(e->sweepPieces().size(), 2u * 97 * 2 + 4);
        }
    }
}

}  // namespace
}  // namespace kavo::editor
