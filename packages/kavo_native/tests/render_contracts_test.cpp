#include "kavo_native/render/render_contracts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kavo::native {
namespace {

// Records what the helpers append.
class RecordingPath : public RenderPath {
public:
    struct Command {
        char verb;
        std::vector<double> values;
    };
    std::vector<Command> commandsSeen;

    void moveTo(double x, double y) override { commandsSeen.push_back({'M', {x, y}}); }
    void lineTo(double x, double y) override { commandsSeen.push_back({'L', {x, y}}); }
    void cubicTo(double a, double b, double c, double d, double x, double y) override {
        commandsSeen.push_back({'C', {a, b, c, d, x, y}});
    }
    void close() override { commandsSeen.push_back({'Z', {}}); }
    void setFillType(PathFillType) override {}
    PathFillType fillType() const override { return PathFillType::nonZero; }
    void reset() override {}
    void addPath(RenderPath&, const Mat2D&) override {}
    AABB computeBounds(const Mat2D&) override { return {}; }
    bool hitTest(const Vec2D&, double, const Mat2D&) override { return false; }
    std::vector<PathCommand> commands() override { return {}; }

    std::string verbs() const {
        std::string s;
        for (const auto& c : commandsSeen) s += c.verb;
        return s;
    }
};

struct AlignmentCase {
    const char* name;
    Fit fit;
    AABB frame, content;
    double scaleX, scaleY;
};

TEST(ComputeAlignment, ScalesByFit) {
    const AlignmentCase cases[] = {
        {"fill scales independently", Fit::fill, {0, 0, 200, 100}, {0, 0, 100, 100}, 2, 1},
        {"contain", Fit::contain, {0, 0, 200, 100}, {0, 0, 100, 100}, 1, 1},
        {"cover 100x50 into 200x200", Fit::cover, {0, 0, 200, 200}, {0, 0, 100, 50}, 4, 4},
        {"fitWidth", Fit::fitWidth, {0, 0, 200, 100}, {0, 0, 100, 100}, 2, 2},
        {"fitHeight", Fit::fitHeight, {0, 0, 200, 300}, {0, 0, 100, 100}, 3, 3},
        {"none", Fit::none, {0, 0, 200, 300}, {0, 0, 100, 100}, 1, 1},
        {"scaleDown of smaller content", Fit::scaleDown, {0, 0, 200, 200}, {0, 0, 100, 50}, 1, 1},
        {"scaleDown of larger content",
         Fit::scaleDown,
         {0, 0, 50, 100},
         {0, 0, 100, 100},
         0.5,
         0.5},
    };
    for (const auto& c : cases) {
        Mat2D m = Renderer::computeAlignment(c.fit, {}, c.frame, c.content);
        EXPECT_DOUBLE_EQ(m[0], c.scaleX) << c.name;
        EXPECT_DOUBLE_EQ(m[3], c.scaleY) << c.name;
        // Centre lands on centre.
        Vec2D centre = m * c.content.center();
        EXPECT_NEAR(centre.x, c.frame.center().x, 1e-4) << c.name;
        EXPECT_NEAR(centre.y, c.frame.center().y, 1e-4) << c.name;
    }
}

TEST(ComputeAlignment, IdentityCases) {
    for (Fit fit : {Fit::fill, Fit::contain, Fit::cover, Fit::layout}) {
        EXPECT_TRUE(Mat2D::areEqual(
            Renderer::computeAlignment(fit, {}, AABB(0, 0, 100, 100), AABB(0, 0, 0, 50)), Mat2D()));
    }
    EXPECT_TRUE(Mat2D::areEqual(
        Renderer::computeAlignment(Fit::layout, {1, 1}, AABB(10, 10, 300, 100), AABB(0, 0, 5, 5)),
        Mat2D()));
}

TEST(ComputeAlignment, AlignmentPointsCoincide) {
    AABB frame(10, 20, 110, 220), content(0, 0, 50, 50);
    Mat2D m = Renderer::computeAlignment(Fit::none, {1, -1}, frame, content);
    Vec2D topRight = m * content.topRight();
    EXPECT_NEAR(topRight.x, 110, 1e-4);
    EXPECT_NEAR(topRight.y, 20, 1e-4);
}

TEST(RenderPathHelpers, RectAndOval) {
    RecordingPath p;
    p.addRect({1, 2, 3, 4});
    EXPECT_EQ(p.verbs(), "MLLLZ");
    EXPECT_EQ(p.commandsSeen[2].values, (std::vector<double>{3, 4}));

    RecordingPath o;
    o.addOval({0, 0, 20, 10});
    EXPECT_EQ(o.verbs(), "MCCCCZ");
    // Starts at the rightmost point and runs towards positive y first.
    EXPECT_EQ(o.commandsSeen[0].values, (std::vector<double>{20, 5}));
    EXPECT_GT(o.commandsSeen[1].values[1], 5);
    EXPECT_EQ(o.commandsSeen[4].values[4], 20);
    EXPECT_EQ(o.commandsSeen[4].values[5], 5);
}

TEST(RenderPathHelpers, ArcSegments) {
    struct Case {
        double sweep;
        std::string verbs;
    };
    const Case cases[] = {
        {0, "MLZ"},
        {std::numbers::pi / 2, "MLCCCZ"},  // three segments of 30 degrees
        {-std::numbers::pi / 2, "MLCZ"},   // negative: one segment
        {std::numbers::pi / 8, "MLCCZ"},   // n = round(0.5) = 1: two segments
        {std::numbers::pi / 10, "MLCZ"},   // n = 0: one segment
    };
    for (const auto& c : cases) {
        RecordingPath p;
        p.addArc({10, 10}, 5, 0, c.sweep);
        EXPECT_EQ(p.verbs(), c.verbs) << c.sweep;
        // The last curve ends exactly at start + sweep.
        if (c.sweep != 0) {
            const auto& last = p.commandsSeen[p.commandsSeen.size() - 2].values;
            EXPECT_NEAR(last[4], 10 + 5 * std::cos(c.sweep), 1e-12);
            EXPECT_NEAR(last[5], 10 + 5 * std::sin(c.sweep), 1e-12);
        }
    }
    // A 30 degree piece stays on the circle at its middle, within a hair.
    RecordingPath p;
    p.addArc({0, 0}, 100, 0, std::numbers::pi / 2);
    const auto& c = p.commandsSeen[2].values;
    double mx = 0.125 * 100 + 0.375 * c[0] + 0.375 * c[2] + 0.125 * c[4];
    double my = 0.125 * 0 + 0.375 * c[1] + 0.375 * c[3] + 0.125 * c[5];
    EXPECT_NEAR(std::hypot(mx, my), 100, 0.01);
}

}  // namespace
}  // namespace kavo::native
