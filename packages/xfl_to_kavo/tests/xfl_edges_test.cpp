#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "xfl_to_kavo/xfl/xfl_edges.hpp"

namespace kavo::xfl_to_kavo {
namespace {

using Type = PathCommandType;

void expectPoint(const Point& actual, double x, double y, const std::string& context = {}) {
    EXPECT_NEAR(actual.x, x, 1e-9) << context;
    EXPECT_NEAR(actual.y, y, 1e-9) << context;
}

std::vector<Type> typesOf(const std::vector<PathCommand>& commands) {
    std::vector<Type> types;
    for (const auto& c : commands) types.push_back(c.type);
    return types;
}

TEST(XflEdgeGrammarTest, TwipTokens) {
    struct Case {
        const char* token;
        double twips;
    };
    const Case cases[] = {
        {"", 0},           {"20", 20},          {"-40", -40},         {"12.5", 12.5},      {"-.5", -0.5},
        {"#1A.80", 26.5},  {"#FFFFFF.80", -1.5}, {"#FFFF", 65535},   {"#800000", -8388608}, {"#7FFFFF", 8388607},
        {"#12.8", 18.03125}, {"#12.80", 18.5},  {"#-1A", -26},       {"#-1A.80", -26.5},  {"#FFFFFF", -1},
        {"#1000000", 16777216},
    };
    for (const auto& c : cases) EXPECT_EQ(parseTwipValue(c.token), c.twips) << c.token;
    const std::string tooLong = std::string(30, '9');
    for (const std::string& bad : {std::string("-"), std::string("."), std::string("#"), std::string("#.8"),
                                  std::string("#1-2"), std::string("#1.-2"), std::string("1.2.3"),
                                  std::string("#1.2.3"), std::string("#1."), "#" + std::string(20, 'F'), tooLong,
                                  tooLong + std::string(400, '9') + ".5"}) {
        EXPECT_THROW(parseTwipValue(bad), XflFormatException) << bad;
    }
}

TEST(XflEdgeGrammarTest, CommandsInPixels) {
    const auto lines = parseXflEdges(" !0 0|200 0/200 200\n|#C8 #C8.80 ");
    ASSERT_EQ(typesOf(lines), (std::vector<Type>{Type::moveTo, Type::lineTo, Type::lineTo, Type::lineTo}));
    expectPoint(lines[2].point, 10, 10);
    expectPoint(lines[3].point, 10, 10.025);

    const auto quad = parseXflEdges("!0 0[20 40 60 0");
    ASSERT_EQ(typesOf(quad), (std::vector<Type>{Type::moveTo, Type::quadTo}));
    expectPoint(quad[1].control1, 1, 2);
    expectPoint(quad[1].point, 3, 0);
    const auto [c1, c2] = quadToCubic(quad[0].point, quad[1].control1, quad[1].point);
    expectPoint(c1, 2.0 / 3, 4.0 / 3);
    expectPoint(c2, 5.0 / 3, 4.0 / 3);

    for (const char* text : {"!0 0(;10,20 30,40 50,60q1 2Q3 4);", "!0 0(0,0 9 9;10, 20 30 ,40 50,60)",
                             "!0 0(10,20 30,40 50,60)x"}) {
        const auto cubic = parseXflEdges(text);
        ASSERT_EQ(typesOf(cubic), (std::vector<Type>{Type::moveTo, Type::cubicTo})) << text;
        expectPoint(cubic[1].control1, 0.5, 1, text);
        expectPoint(cubic[1].control2, 1.5, 2, text);
        expectPoint(cubic[1].point, 2.5, 3, text);
    }
    // Missing numbers read as 0; stray characters are skipped.
    const auto sparse = parseXflEdges("S1!20|x");
    ASSERT_EQ(typesOf(sparse), (std::vector<Type>{Type::moveTo, Type::lineTo}));
    expectPoint(sparse[0].point, 1, 0);
    expectPoint(sparse[1].point, 0, 0);
    EXPECT_TRUE(parseXflEdges("").empty());
    EXPECT_EQ(toString(PathCommandType::cubicTo), "PathCommandType.cubicTo");
}

TEST(XflEdgeGrammarTest, MalformedNumbersEndTheRead) {
    for (const char* text : {"!- 1", "!0 0|1.2.3 4", "!#1-2 0", "!#"}) {
        EXPECT_THROW(parseEdgeToSegments(text), XflFormatException) << text;
    }
}

TEST(XflEdgeSegmentsTest, MovesAwaySplitSegments) {
    const auto square = parseEdgeToSegments("!0 0|200 0|200 200|0 200|0 0");
    ASSERT_EQ(square.size(), 1u);
    expectPoint(square[0].start, 0, 0);
    expectPoint(square[0].end, 0, 0);
    EXPECT_EQ(square[0].commands.size(), 5u);

    // 10 twips is half a pixel: the move stays inside the segment.
    const auto near = parseEdgeToSegments("!0 0|200 0!210 0|400 0");
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].commands.size(), 4u);
    const auto far = parseEdgeToSegments("!0 0|200 0!220 0|400 0!0 0");
    ASSERT_EQ(far.size(), 3u);
    expectPoint(far[0].end, 10, 0);
    expectPoint(far[1].start, 11, 0);
    expectPoint(far[1].end, 20, 0);
    EXPECT_EQ(typesOf(far[2].commands), (std::vector<Type>{Type::moveTo}));
    // A chain that does not begin with a move starts at the origin.
    const auto bare = parseEdgeToSegments("|200 0");
    ASSERT_EQ(bare.size(), 1u);
    expectPoint(bare[0].start, 0, 0);
    expectPoint(bare[0].end, 10, 0);
    EXPECT_TRUE(parseEdgeToSegments("q Q ;").empty());
}

TEST(XflEdgeSegmentsTest, ReverseRewritesEveryCommandKind) {
    EdgeSegment segment;
    segment.start = {0, 0};
    segment.commands = {PathCommand::moveTo(0, 0),
                        PathCommand::lineTo(1, 0),
                        {Type::quadTo, {2, 0}, {1.5, 1}, {}},
                        {Type::cubicTo, {3, 0}, {2.2, 1}, {2.8, 1}},
                        PathCommand::moveTo(4, 0)};
    segment.end = {4, 0};
    segment.used = true;
    segment.reverse();
    ASSERT_EQ(typesOf(segment.commands),
              (std::vector<Type>{Type::moveTo, Type::lineTo, Type::cubicTo, Type::quadTo, Type::lineTo}));
    expectPoint(segment.commands[0].point, 4, 0);
    expectPoint(segment.commands[1].point, 3, 0);
    expectPoint(segment.commands[2].point, 2, 0);
    expectPoint(segment.commands[2].control1, 2.8, 1);
    expectPoint(segment.commands[2].control2, 2.2, 1);
    expectPoint(segment.commands[3].point, 1, 0);
    expectPoint(segment.commands[3].control1, 1.5, 1);
    expectPoint(segment.commands[4].point, 0, 0);
    expectPoint(segment.start, 4, 0);
    expectPoint(segment.end, 0, 0);
    EXPECT_TRUE(segment.used);

    EdgeSegment empty;
    empty.start = {1, 1};
    empty.reverse();
    expectPoint(empty.start, 1, 1);
}

std::vector<EdgeSegment> segmentsOf(std::initializer_list<const char*> edges) {
    std::vector<EdgeSegment> all;
    for (const char* edge : edges) {
        for (auto& s : parseEdgeToSegments(edge)) all.push_back(std::move(s));
    }
    return all;
}

TEST(XflContourTracingTest, Table) {
    struct Case {
        std::initializer_list<const char*> edges;
        std::vector<std::vector<Type>> contours;
        std::vector<Point> lastPoints;
    };
    const Case cases[] = {
        // Closed square: no extra line.
        {{"!0 0|200 0|200 200|0 200|0 0"},
         {{Type::moveTo, Type::lineTo, Type::lineTo, Type::lineTo, Type::lineTo}},
         {{0, 0}}},
        // A meets B end to end: B is reversed and followed to its start.
        {{"!0 0|200 0", "!200 200|200 0"}, {{Type::moveTo, Type::lineTo, Type::lineTo}}, {{10, 10}}},
        // Ends half a pixel from the start: closed, with a line to the exact start.
        {{"!0 0|200 0|200 200|0 10"},
         {{Type::moveTo, Type::lineTo, Type::lineTo, Type::lineTo, Type::lineTo}},
         {{0, 0}}},
        // 0.005 pixels away: closed, no extra line.
        {{"!0 0|200 0|200 200|0 0.1"}, {{Type::moveTo, Type::lineTo, Type::lineTo, Type::lineTo}}, {{0, 0.005}}},
        // The first segment in list order wins, even when only its end matches.
        {{"!0 0|200 0", "!400 400|200 0", "!200 0|200 200", "!200 200|0 0"},
         {{Type::moveTo, Type::lineTo, Type::lineTo}, {Type::moveTo, Type::lineTo, Type::lineTo}},
         {{20, 20}, {0, 0}}},
        // For one segment whose both ends match, the forward way is taken.
        {{"!0 0|200 0", "!200 0|200 200|210 0"}, {{Type::moveTo, Type::lineTo, Type::lineTo, Type::lineTo}},
         {{10.5, 0}}},
    };
    for (const auto& c : cases) {
        auto segments = segmentsOf(c.edges);
        const auto contours = traceContoursForFill(segments);
        ASSERT_EQ(contours.size(), c.contours.size()) << *c.edges.begin();
        for (std::size_t i = 0; i < contours.size(); ++i) {
            EXPECT_EQ(typesOf(contours[i]), c.contours[i]) << *c.edges.begin() << " #" << i;
            expectPoint(contours[i].back().point, c.lastPoints[i].x, c.lastPoints[i].y, *c.edges.begin());
        }
        for (const auto& s : segments) EXPECT_TRUE(s.used);
        // Traced once: a second pass finds nothing.
        EXPECT_TRUE(traceContoursForFill(segments).empty());
    }
}

// Tracing as a plain scan of the list, the way the cell index must choose.
std::vector<std::vector<PathCommand>> traceByScan(std::vector<EdgeSegment>& segments) {
    std::vector<std::vector<PathCommand>> contours;
    for (auto& seed : segments) {
        if (seed.used || seed.commands.empty()) continue;
        seed.used = true;
        std::vector<PathCommand> contour = seed.commands;
        Point cursor = seed.end;
        bool closed = false;
        while (!(closed = cursor.isNear(seed.start, 1))) {
            EdgeSegment* next = nullptr;
            for (auto& candidate : segments) {
                if (candidate.used || candidate.commands.empty()) continue;
                if (candidate.start.isNear(cursor, 1)) {
                    next = &candidate;
                } else if (candidate.end.isNear(cursor, 1)) {
                    candidate.reverse();
                    next = &candidate;
                }
                if (next) break;
            }
            if (!next) break;
            next->used = true;
            for (const auto& c : next->commands) {
                if (c.type != Type::moveTo) contour.push_back(c);
            }
            cursor = next->end;
        }
        if (closed && !cursor.isNear(seed.start, 0.01)) contour.push_back(PathCommand::lineTo(seed.start.x, seed.start.y));
        contours.push_back(std::move(contour));
    }
    return contours;
}

bool sameCommands(const std::vector<PathCommand>& a, const std::vector<PathCommand>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || !(a[i].point == b[i].point) || !(a[i].control1 == b[i].control1) ||
            !(a[i].control2 == b[i].control2)) {
            return false;
        }
    }
    return true;
}

TEST(XflContourTracingTest, ChoosesLikeAScanInListOrder) {
    std::mt19937 random(90);
    // Ends on a coarse grid with jitter around the 1-pixel tolerance, so
    // many ends compete for one cursor and borders between cells are crossed.
    std::uniform_int_distribution<int> grid(-3, 3);
    std::uniform_real_distribution<double> jitter(-0.7, 0.7);
    // Small fills are scanned, larger ones go through the cell index.
    std::uniform_int_distribution<int> count(1, 120);
    auto point = [&] { return Point{grid(random) * 1.5 + jitter(random), grid(random) * 1.5 + jitter(random)}; };
    for (int round = 0; round < 300; ++round) {
        std::vector<EdgeSegment> segments(static_cast<std::size_t>(count(random)));
        for (auto& s : segments) {
            s.start = point();
            s.end = point();
            if (round % 7 == 0 && &s != &segments.front()) continue;  // some without commands
            const Point middle = point();
            s.commands = {PathCommand::moveTo(s.start.x, s.start.y), {Type::cubicTo, middle, point(), point()},
                          PathCommand::lineTo(s.end.x, s.end.y)};
        }
        std::vector<EdgeSegment> byScan = segments;
        const auto expected = traceByScan(byScan);
        const auto actual = traceContoursForFill(segments);
        ASSERT_EQ(actual.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_TRUE(sameCommands(actual[i], expected[i])) << "round " << round << " contour " << i;
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].used, byScan[i].used) << "round " << round;
            EXPECT_TRUE(segments[i].start == byScan[i].start) << "round " << round;
        }
    }
}

TEST(XflContourTracingTest, FarAwayEndsStillJoin) {
    // Coordinates far beyond any pixel grid: cells saturate, matches stay exact.
    auto segments = segmentsOf({"!#7FFFFFFFFFFFFFFF 0|0 0", "!0 0|#7FFFFFFFFFFFFFFF 10"});
    // Enough unrelated segments, at the far negative end, for the cell index.
    for (int i = 0; i < 40; ++i) {
        const std::string y = std::to_string(i * 100);
        const std::string y2 = std::to_string(i * 100 + 30);
        for (auto& s : parseEdgeToSegments("!#-7FFFFFFFFFFFFFFF " + y + "|#-7FFFFFFFFFFFFFFF " + y2)) {
            segments.push_back(std::move(s));
        }
    }
    const auto contours = traceContoursForFill(segments);
    ASSERT_EQ(contours.size(), 41u);
    EXPECT_EQ(contours[0].size(), 4u);
}

TEST(XflVerticesTest, StraightSquareClosesOnItsStart) {
    auto segments = parseEdgeToSegments("!0 0|200 0|200 200|0 200|0 0");
    const auto contours = traceContoursForFill(segments);
    const auto [vertices, closed] = pathCommandsToKavoVertices(contours.at(0));
    EXPECT_TRUE(closed);
    ASSERT_EQ(vertices.size(), 4u);
    const Point expected[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].type, KavoVertexType::straight);
        expectPoint({vertices[i].x, vertices[i].y}, expected[i].x, expected[i].y);
        EXPECT_EQ(vertices[i].inDistance + vertices[i].outDistance + vertices[i].inRotation + vertices[i].outRotation,
                  0);
    }
}

TEST(XflVerticesTest, FirstCommandEndingOnTheStartClosesButLaterOnesStillAdd) {
    const auto [vertices, closed] = pathCommandsToKavoVertices(parseXflEdges("!0 0|10 0|200 0|200 200"));
    EXPECT_TRUE(closed);
    ASSERT_EQ(vertices.size(), 3u);
    expectPoint({vertices[0].x, vertices[0].y}, 0, 0);
    expectPoint({vertices[1].x, vertices[1].y}, 10, 0);
    expectPoint({vertices[2].x, vertices[2].y}, 10, 10);
    const auto [none, noneClosed] = pathCommandsToKavoVertices({});
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(noneClosed);
    const auto [open, openClosed] = pathCommandsToKavoVertices(parseXflEdges("!0 0|200 0|200 200"));
    EXPECT_FALSE(openClosed);
    EXPECT_EQ(open.size(), 3u);
}

TEST(XflVerticesTest, CubicsGiveDetachedHandles) {
    const double pi = std::numbers::pi;
    // From an empty list: the pen becomes a detached vertex with only an out handle.
    const auto [opened, openClosed] = pathCommandsToKavoVertices(
        {PathCommand::moveTo(0, 0), {Type::cubicTo, {10, 10}, {0, 5}, {5, 10}}});
    EXPECT_FALSE(openClosed);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].type, KavoVertexType::cubicDetached);
    EXPECT_NEAR(opened[0].outRotation, pi / 2, 1e-12);
    EXPECT_NEAR(opened[0].outDistance, 5, 1e-12);
    EXPECT_EQ(opened[0].inDistance, 0);
    EXPECT_NEAR(opened[1].inRotation, pi, 1e-12);
    EXPECT_NEAR(opened[1].inDistance, 5, 1e-12);
    EXPECT_NEAR(opened[1].outRotation, 2 * pi, 1e-12);
    EXPECT_EQ(opened[1].outDistance, 0);

    // A cubic after a straight vertex turns it detached; one ending on the start closes onto the first vertex.
    const auto [closedVertices, isClosed] = pathCommandsToKavoVertices(
        {PathCommand::moveTo(0, 0), PathCommand::lineTo(10, 0), {Type::cubicTo, {0, 0.5}, {10, 5}, {5, 10}}});
    EXPECT_TRUE(isClosed);
    ASSERT_EQ(closedVertices.size(), 2u);
    const auto& first = closedVertices[0];
    EXPECT_EQ(first.type, KavoVertexType::cubicDetached);
    EXPECT_NEAR(first.inRotation, std::atan2(9.5, 5), 1e-12);
    EXPECT_NEAR(first.inDistance, std::hypot(5, 9.5), 1e-12);
    EXPECT_EQ(first.outDistance, 0);
    const auto& corner = closedVertices[1];
    EXPECT_EQ(corner.type, KavoVertexType::cubicDetached);
    EXPECT_NEAR(corner.outRotation, pi / 2, 1e-12);
    EXPECT_NEAR(corner.outDistance, 5, 1e-12);
    EXPECT_NEAR(corner.inRotation, pi / 2 + pi, 1e-12);
    EXPECT_EQ(corner.inDistance, 0);

    // A quadratic is taken as its cubic.
    const auto [quadVertices, quadClosed] = pathCommandsToKavoVertices(parseXflEdges("!0 0[20 40 60 0"));
    EXPECT_FALSE(quadClosed);
    ASSERT_EQ(quadVertices.size(), 2u);
    EXPECT_NEAR(quadVertices[0].outRotation, std::atan2(4.0 / 3, 2.0 / 3), 1e-12);
    EXPECT_NEAR(quadVertices[1].inRotation, std::atan2(4.0 / 3, 5.0 / 3 - 3), 1e-12);
}

}  // namespace
}  // namespace kavo::xfl_to_kavo
