#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavo_core/shapes/composed_path.hpp"
#include "kavo_core/shapes/path_vertices.hpp"

namespace kavo::model {
namespace {

using native::Mat2D;
using native::Vec2D;

// Collects the end point of every command per contour, and the full stream.
class ContourRecorder : public native::PathInterface {
public:
    std::vector<std::vector<VertexPoints>> contours;
    std::vector<bool> closed;
    std::vector<std::string> stream;

    void moveTo(double x, double y) override {
        contours.emplace_back();
        closed.push_back(false);
        at(x, y, "M");
    }
    void lineTo(double x, double y) override { at(x, y, "L"); }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        stream.push_back("C" + text(c1x, c1y) + text(c2x, c2y));
        at(x, y, "");
    }
    void close() override {
        closed.back() = true;
        stream.push_back("Z");
    }

private:
    static std::string text(double x, double y) { return std::to_string(int(x)) + "," + std::to_string(int(y)) + " "; }
    void at(double x, double y, const char* verb) {
        contours.back().push_back(VertexPoints::straight(x, y));
        if (*verb != 0) {
            stream.push_back(verb + text(x, y));
        } else {
            stream.back() += text(x, y);
        }
    }
};

TEST(PathComposer, ReversalOverMirroringWindingAndHoles) {
    struct Case {
        Mat2D toLocal;
        int winding;
        bool isHole;
        bool reversed;
    };
    const Mat2D plain;
    const Mat2D mirrored = Mat2D::fromScale(-1, 1);
    const Mat2D flippedBoth = Mat2D::fromScale(-2, -3);
    const Mat2D collapsed = Mat2D::fromScale(0, 1);
    const Case cases[] = {
        {plain, 1, false, false},     {plain, 1, true, true},     {plain, -1, false, true},
        {plain, -1, true, false},     {mirrored, 1, false, true}, {mirrored, 1, true, false},
        {mirrored, -1, false, false}, {mirrored, -1, true, true}, {flippedBoth, 1, false, false},
        // A zero determinant counts as positive.
        {collapsed, 1, false, false}, {collapsed, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toLocal.toString() + " winding " + std::to_string(c.winding) + (c.isHole ? " hole" : ""));
        EXPECT_EQ(composesReversed(c.toLocal, c.winding, c.isHole), c.reversed);
    }
}

// An outer square and a hole drawn the same way round, composed under a
// mirroring transform: the clockwise path must hold the outer contour
// positive and the hole negative in local space.
TEST(PathComposer, HolesStayNegativeUnderMirroring) {
    const std::vector<VertexPoints> outer = {VertexPoints::straight(0, 0), VertexPoints::straight(100, 0),
                                             VertexPoints::straight(100, 100), VertexPoints::straight(0, 100)};
    const std::vector<VertexPoints> hole = {VertexPoints::straight(25, 25), VertexPoints::straight(75, 25),
                                            VertexPoints::straight(75, 75), VertexPoints::straight(25, 75)};
    for (const Mat2D& toLocal : {Mat2D(), Mat2D::fromScale(-1, 1), Mat2D::fromScale(1, -2)}) {
        SCOPED_TRACE(toLocal.toString());
        ContourRecorder composed;
        ComposedPathBuffer buffer;
        for (const auto* path : {&outer, &hole}) {
            buffer.reset();
            addVertices(buffer, *path, true);
            const bool isHole = path == &hole;
            if (composesReversed(toLocal, 1, isHole)) {
                buffer.addBackwardsTo(composed, toLocal);
            } else {
                buffer.addTo(composed, toLocal);
            }
        }
        ASSERT_EQ(composed.contours.size(), 2u);
        EXPECT_GT(signedArea(composed.contours[0]), 0);
        EXPECT_LT(signedArea(composed.contours[1]), 0);
        EXPECT_TRUE(composed.closed[0] && composed.closed[1]);
    }
}

TEST(PathComposer, BackwardsRunsEverySegmentInReverse) {
    ComposedPathBuffer buffer;
    buffer.moveTo(0, 0);
    buffer.lineTo(10, 0);
    buffer.cubicTo(20, 0, 30, 10, 30, 20);
    buffer.close();
    buffer.moveTo(50, 50);
    buffer.lineTo(60, 50);
    ContourRecorder out;
    buffer.addBackwardsTo(out, Mat2D::fromTranslate(1, 2));
    const std::vector<std::string> expected = {"M31,22 ", "C31,12 21,2 11,2 ", "L1,2 ", "Z", "M61,52 ", "L51,52 "};
    EXPECT_EQ(out.stream, expected);

    // Forwards is the same stream, moved.
    ContourRecorder forwards;
    buffer.addTo(forwards, Mat2D());
    EXPECT_EQ(forwards.stream.front(), "M0,0 ");
    EXPECT_EQ(forwards.stream.size(), 6u);

    // A stream without its opening move is written without reading before it.
    ComposedPathBuffer headless;
    headless.lineTo(5, 5);
    headless.lineTo(6, 6);
    ContourRecorder tolerant;
    headless.addBackwardsTo(tolerant, Mat2D());
    EXPECT_EQ(tolerant.stream.front(), "M6,6 ");
}

}  // namespace
}  // namespace kavo::model
