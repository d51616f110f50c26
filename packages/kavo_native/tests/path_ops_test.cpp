#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kavo_native/ffi/kavo_pathops_ffi.hpp"
#include "built_library.hpp"


namespace kavo::native {
namespace {

// An engine whose answer the test sets, counting calls and frees.
struct ScriptedEngine {
    static inline KavoPathOpsResult answer{};
    static inline std::vector<void*> deleted;
    static inline int engineCalls = 0;
    static inline std::vector<uint32_t> verbCounts;

    static KavoPathOpsResult simplify(const float*, const uint8_t*, uint32_t n, uint32_t) {
        ++engineCalls;
        verbCounts.push_back(n);
        return answer;
    }
    static KavoPathOpsResult combine(uint32_t, const float*, const uint8_t*, uint32_t na, uint32_t,
                                     const float*, const uint8_t*, uint32_t nb, uint32_t) {
        ++engineCalls;
        verbCounts.push_back(na);
        verbCounts.push_back(nb);
        return answer;
    }
    static void free(void* handle) { deleted.push_back(handle); }
};

class ScriptedSource : public SymbolSource {
public:
    ScriptedSource() {
        ScriptedEngine::answer = {};
        ScriptedEngine::deleted.clear();
        ScriptedEngine::engineCalls = 0;
        ScriptedEngine::verbCounts.clear();
    }
    void* lookup(const char* name) override {
        const std::string n = name;
        if (!withDelete && n == "deletePathOpsResult") return nullptr;
        if (n == "simplifyPath") return reinterpret_cast<void*>(&ScriptedEngine::simplify);
        if (n == "combinePaths") return reinterpret_cast<void*>(&ScriptedEngine::combine);
        if (n == "deletePathOpsResult") return reinterpret_cast<void*>(&ScriptedEngine::free);
        return nullptr;
    }
    bool withDelete = true;
};

// A closed polygon appended to the buffers.
void addPolygon(PathOpsPathBuffers& p, std::initializer_list<Vec2D> points) {
    bool first = true;
    for (const Vec2D& v : points) {
        if (first) {
            p.moveTo(v.x, v.y);
        } else {
            p.lineTo(v.x, v.y);
        }
        first = false;
    }
    p.close();
}

PathOpsPathBuffers square(double l, double t, double r, double b) {
    PathOpsPathBuffers p;
    addPolygon(p, {{l, t}, {r, t}, {r, b}, {l, b}});
    return p;
}

// Shoelace area of the closed contours of a walked path.
double signedArea(const PathOpsRawPath& path) {
    double total = 0;
    std::vector<Vec2D> poly;
    auto it = path.iterator();
    while (it.moveNext()) {
        const auto c = it.current();
        if (c.verb == RawPathVerb::move) poly.push_back(c.point(0));
        if (c.verb == RawPathVerb::line) poly.push_back(c.point(1));
        if (c.verb != RawPathVerb::close) continue;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vec2D& u = poly[i];
            const Vec2D& v = poly[(i + 1) % poly.size()];
            total += u.x * v.y - v.x * u.y;
        }
        poly.clear();
    }
    return total / 2;
}

double area(const PathOpsRawPath& path) {
    return std::abs(signedArea(path));
}

TEST(PathOpsBuffers, PointsRequiredAndConsistency) {
    EXPECT_EQ(pointsRequiredForVerbs({}), 0);
    EXPECT_EQ(pointsRequiredForVerbs({0, 1, 2, 4, 5}), 14);
    EXPECT_EQ(pointsRequiredForVerbs({0, 3, 1}), -1);

    PathOpsPathBuffers empty;
    EXPECT_TRUE(empty.isConsistent());

    PathOpsPathBuffers p;
    p.moveTo(1, 2);
    const std::vector<float> before = p.points();
    p.lineTo(3, 4);
    EXPECT_EQ(before, (std::vector<float>{1, 2}));
    EXPECT_EQ(p.points(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(p.verbs(), (std::vector<uint8_t>{0, 1}));
    EXPECT_TRUE(p.isConsistent());
}

TEST(PathOpsBinding, EmptyBuffersReachTheEngine) {
    ScriptedSource source;
    PathOpsBindings bindings(source);
    ScriptedEngine::answer = {nullptr, nullptr, nullptr, 0, 0, 0, 0};
    EXPECT_FALSE(simplifyRawPath(PathOpsPathBuffers{}, PathFillType::nonZero, bindings));
    EXPECT_EQ(ScriptedEngine::engineCalls, 1);
    EXPECT_EQ(ScriptedEngine::verbCounts, (std::vector<uint32_t>{0}));
    EXPECT_TRUE(ScriptedEngine::deleted.empty()) << "a failure leaves nothing to free";
}

// The record the engine returns, over arrays the test owns.
struct RecordCase {
    const char* name;
    std::vector<uint8_t> verbs;
    std::vector<float> points;
    uint32_t pointCount;
    uint32_t fillRule;
    uint32_t success;
    bool nullPoints;
    bool expectResult;
    bool expectFreed;
};

class PathOpsRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PathOpsRecordTest, ReadsOrRejectsAndFreesOnce) {
    const RecordCase& c = GetParam();
    ScriptedSource source;
    PathOpsBindings bindings(source);
    int handle = 0;
    ScriptedEngine::answer = {&handle,
                              c.nullPoints ? nullptr : c.points.data(),
                              c.verbs.data(),
                              static_cast<uint32_t>(c.verbs.size()),
                              c.pointCount,
                              c.fillRule,
                              c.success};
    auto result = combineRawPaths(PathBooleanOp::join, square(0, 0, 1, 1), PathFillType::nonZero,
                                  square(2, 2, 3, 3), PathFillType::evenOdd, bindings);
    EXPECT_EQ(result.has_value(), c.expectResult);
    EXPECT_EQ(ScriptedEngine::deleted.size(), c.expectFreed ? 1u : 0u);
    if (c.expectFreed) {
        EXPECT_EQ(ScriptedEngine::deleted.at(0), &handle);
    }
    if (result) {
        EXPECT_EQ(result->path.verbs(), c.verbs);
        EXPECT_EQ(result->path.points().size(), 2 * std::size_t{c.pointCount});
        EXPECT_EQ(static_cast<uint32_t>(result->fillType), c.fillRule);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, PathOpsRecordTest,
    ::testing::Values(
        RecordCase{"Triangle", {0, 1, 1, 5}, {0, 0, 1, 0, 1, 1}, 3, 0, 1, false, true, true},
        RecordCase{"ClockwiseRule", {0, 5}, {4, 4}, 1, 2, 1, false, true, true},
        RecordCase{"FailedIsNotFreed", {0, 5}, {4, 4}, 1, 0, 0, false, false, false},
        RecordCase{"FillRuleOutOfRange", {0, 5}, {4, 4}, 1, 3, 1, false, false, true},
        // The verbs need three points; the record claims one: reading on
        // would run past the point copy.
        RecordCase{"FewerPointsThanVerbsNeed", {0, 1, 1, 5}, {0, 0}, 1, 0, 1, false, false, true},
        RecordCase{"MorePointsThanVerbsNeed", {0, 5}, {0, 0, 1, 1}, 2, 0, 1, false, false, true},
        RecordCase{"UnknownVerb", {0, 3, 5}, {0, 0}, 1, 0, 1, false, false, true},
        RecordCase{"NullPointsWithCount", {0, 5}, {0, 0}, 1, 0, 1, true, false, true},
        RecordCase{"Empty", {}, {}, 0, 1, 1, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathOpsBinding, AvailabilityFollowsTheDeleteSymbol) {
    ScriptedSource with;
    PathOpsBindings present(with);
    EXPECT_TRUE(pathOpsAvailable(present));

    ScriptedSource without;
    without.withDelete = false;
    PathOpsBindings missing(without);
    EXPECT_FALSE(pathOpsAvailable(missing));
}

TEST(PathOpsRawPathWalk, CommandsSeeTheCurrentPoint) {
    // move P0, quad P1 P2, line P3, close
    PathOpsRawPath path({0, 0, 1, 1, 2, 2, 3, 3}, {0, 2, 1, 5});
    auto it = path.iterator();
    ASSERT_TRUE(it.moveNext());
    EXPECT_EQ(it.current().verb, RawPathVerb::move);
    EXPECT_EQ(it.current().point(0), Vec2D(0, 0));
    ASSERT_TRUE(it.moveNext());
    EXPECT_EQ(it.current().verb, RawPathVerb::quad);
    EXPECT_EQ(it.current().point(0), Vec2D(0, 0));
    EXPECT_EQ(it.current().point(1), Vec2D(1, 1));
    EXPECT_EQ(it.current().point(2), Vec2D(2, 2));
    ASSERT_TRUE(it.moveNext());
    EXPECT_EQ(it.current().verb, RawPathVerb::line);
    EXPECT_EQ(it.current().point(0), Vec2D(2, 2));
    EXPECT_EQ(it.current().point(1), Vec2D(3, 3));
    ASSERT_TRUE(it.moveNext());
    EXPECT_EQ(it.current().verb, RawPathVerb::close);
    EXPECT_EQ(it.current().point(0), Vec2D(3, 3));
    EXPECT_FALSE(it.moveNext());
}

TEST(PathOpsRawPathWalk, UnknownVerbAndShortPointsAreErrors) {
    PathOpsRawPath bad({0, 0}, {0, 3});
    auto it = bad.iterator();
    ASSERT_TRUE(it.moveNext());
    try {
        it.moveNext();
        FAIL() << "expected an error";
    } catch (const UnexpectedPathVerb& e) {
        EXPECT_STREQ(e.what(), "Unexpected path verb 3");
    }
    // A path made by hand with too few points fails its read, not memory.
    PathOpsRawPath shortPath({0, 0}, {0, 4});
    auto walk = shortPath.iterator();
    ASSERT_TRUE(walk.moveNext());
    ASSERT_TRUE(walk.moveNext());
    EXPECT_THROW(walk.current().point(3), std::out_of_range);
}

// Our library's engine, through the binding.
class PathOpsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = testing::openBuiltLibrary();
        ASSERT_NE(library, nullptr);
        bindings = std::make_unique<PathOpsBindings>(*library);
        ASSERT_TRUE(pathOpsAvailable(*bindings));
    }

    std::unique_ptr<NativeLibrary> library;
    std::unique_ptr<PathOpsBindings> bindings;
};

TEST_F(PathOpsLibraryTest, BooleanOperationsOfTwoSquares) {
    const auto a = square(0, 0, 10, 10);
    const auto b = square(5, 5, 15, 15);
    const std::map<PathBooleanOp, double> expected{
        {PathBooleanOp::join, 175}, {PathBooleanOp::intersect, 25}, {PathBooleanOp::difference, 75}};
    for (const auto& [op, want] : expected) {
        auto r = combineRawPaths(op, a, PathFillType::nonZero, b, PathFillType::nonZero, *bindings);
        ASSERT_TRUE(r) << static_cast<int>(op);
        EXPECT_NEAR(area(r->path), want, 1e-3) << static_cast<int>(op);
        EXPECT_EQ(pointsRequiredForVerbs(r->path.verbs()),
                  static_cast<int64_t>(r->path.points().size()));
    }
}

TEST_F(PathOpsLibraryTest, SimplifyAppliesTheFillRule) {
    // Two nested squares wound the same way: non-zero fills the inner one,
    // even-odd makes it a hole, and the clockwise rule depends on winding.
    PathOpsPathBuffers p = square(0, 0, 10, 10);
    addPolygon(p, {{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    auto nonZero = simplifyRawPath(p, PathFillType::nonZero, *bindings);
    auto evenOdd = simplifyRawPath(p, PathFillType::evenOdd, *bindings);
    ASSERT_TRUE(nonZero && evenOdd);
    EXPECT_NEAR(area(nonZero->path), 100, 1e-3);
    EXPECT_NEAR(area(evenOdd->path), 64, 1e-3);

    // Clockwise in screen space (y down) is positive area here.
    auto cw = simplifyRawPath(p, PathFillType::clockWise, *bindings);
    ASSERT_TRUE(cw);
    EXPECT_NEAR(area(cw->path), 100, 1e-3);
    PathOpsPathBuffers reversed;
    addPolygon(reversed, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    auto none = simplifyRawPath(reversed, PathFillType::clockWise, *bindings);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->path.verbs().empty());
}

TEST_F(PathOpsLibraryTest, CurvesAreFlattenedCloseToTheOutline) {
    // A circle of radius 10 from four cubics.
    const double k = 10 * 0.5522847498;
    PathOpsPathBuffers c;
    c.moveTo(10, 0);
    c.cubicTo(10, k, k, 10, 0, 10);
    c.cubicTo(-k, 10, -10, k, -10, 0);
    c.cubicTo(-10, -k, -k, -10, 0, -10);
    c.cubicTo(k, -10, 10, -k, 10, 0);
    c.close();
    auto r = simplifyRawPath(c, PathFillType::nonZero, *bindings);
    ASSERT_TRUE(r);
    EXPECT_NEAR(area(r->path), M_PI * 100, 0.5);
}

TEST_F(PathOpsLibraryTest, EngineRejectsBadArgumentsWithoutAResultToFree) {
    const auto a = square(0, 0, 1, 1);
    EXPECT_FALSE(combineRawPaths(static_cast<PathBooleanOp>(9), a, PathFillType::nonZero, a,
                                 PathFillType::nonZero, *bindings));
    EXPECT_FALSE(simplifyRawPath(a, static_cast<PathFillType>(7), *bindings));
    PathOpsPathBuffers huge;
    huge.moveTo(0, 0);
    huge.lineTo(1e30, 0);
    huge.lineTo(0, 1);
    EXPECT_FALSE(simplifyRawPath(huge, PathFillType::nonZero, *bindings));
    auto empty = simplifyRawPath(PathOpsPathBuffers{}, PathFillType::nonZero, *bindings);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->path.verbs().empty());
}

}  // namespace
}  // namespace kavo::native
