// The in-app router: route patterns against paths, and the desktop history of trips.
#include <gtest/gtest.h>

#include "editor/platform/vizir.hpp"

namespace kavo::editor {
namespace {

using Params = std::map<std::string, TripValue>;
using List = std::vector<std::string>;

struct PatternCase {
    const char* name;
    const char* pattern;
    const char* path;
    bool matches;
    Params parameters;
};

class RoutePatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(RoutePatternTest, MatchesPathsAndReadsTheirParameters) {
    const auto& c = GetParam();
    auto route = Route::fromPath(c.pattern, {});
    auto trip = route->attemptTravel(c.path, std::any(7), "q=1");
    ASSERT_EQ(trip.has_value(), c.matches) << route->expression();
    if (!trip) return;
    EXPECT_EQ(trip->parameters, c.parameters);
    EXPECT_EQ(trip->path, c.path);
    EXPECT_EQ(trip->route, route.get());
    EXPECT_EQ(trip->query, "q=1");
    EXPECT_EQ(std::any_cast<int>(trip->data), 7);
}

constexpr const char* kProjects = "/browser/projects/:projectid/:folderid?";

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutePatternTest,
    ::testing::Values(
        PatternCase{"OptionalMissing", kProjects, "browser/projects/12", true, {{"projectid", "12"}}},
        PatternCase{"OptionalGiven", kProjects, "browser/projects/12/34", true,
                    {{"projectid", "12"}, {"folderid", "34"}}},
        PatternCase{"ParameterNeeded", kProjects, "browser/projects", false, {}},
        PatternCase{"ParameterSpansNoSlash", "/lobby/:panel", "lobby/a/b", false, {}},
        PatternCase{"LandmarksAreCaseSensitive", kProjects, "Browser/projects/12", false, {}},
        PatternCase{"ValuesKeepTheirCase", "/file/:name/:fileId", "file/MyFile/9", true,
                    {{"name", "MyFile"}, {"fileid", "9"}}},
        PatternCase{"LeadingSlashesAndQueryIgnored", kProjects, "///browser/projects/5?tab=x", true,
                    {{"projectid", "5"}}},
        PatternCase{"EmptyParameterValue", "/lobby/:panel", "lobby/", true, {{"panel", ""}}},
        PatternCase{"ArrayParameter", "/files/:path*", "files/a/b/c", true, {{"path", List{"a", "b", "c"}}}},
        PatternCase{"ArrayParameterMissing", "/files/:path*", "files", true, {}},
        PatternCase{"FirstSegmentOptional", "/:panel?", "", true, {}},
        PatternCase{"WildcardLandmark", "/shared*/:id", "shared-link/4", true, {{"id", "4"}}},
        PatternCase{"EmptyPatternEmptyPath", "", "/", true, {}},
        PatternCase{"EmptyPatternOtherPath", "", "home", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoutePatternTest, WaypointsWriteBackTheirNotation) {
    auto lobby = Route::fromPath("/lobby/:panel/:token?", {});
    EXPECT_EQ(lobby->waypoints().back().toString(), ":token?");
    auto admin = Route::fromPath("/browser/:ownerId/admin", {});
    EXPECT_EQ(admin->waypoints()[1].toString(), ":ownerid");
    EXPECT_EQ(admin->waypoints().back().toString(), "admin");
    auto files = Route::fromPath("/files/:path*", {});
    EXPECT_EQ(files->waypoints().back(), (Waypoint{"path", WaypointType::arrayParameter, 2}));
}

class VizirTest : public ::testing::Test {
protected:
    void SetUp() override {
        vizir->route("/a", [this](const Trip& t) { ran.push_back("a:" + t.path); });
        vizir->route("/:any", [this](const Trip& t) { ran.push_back("any:" + t.path); });
        subscription = vizir->listen([this] { ++notified; });
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> result;
        for (const auto& trip : vizir->history()) result.push_back(trip.path);
        return result;
    }
    std::unique_ptr<VizirNative> vizir = makeVizir();
    std::vector<std::string> ran;
    int notified = 0;
    utilities::Subscription subscription;
};

TEST_F(VizirTest, TheFirstRegisteredRouteWins) {
    vizir->travel("/a");
    vizir->travel("/b");
    EXPECT_EQ(ran, (List{"a:/a", "any:/b"}));
    EXPECT_EQ(notified, 2);
}

TEST_F(VizirTest, ReplacingDropsTheCurrentAndForwardEntries) {
    vizir->travel("/x", {.replace = true});  // on an empty history it appends
    EXPECT_EQ(vizir->position(), 1u);
    vizir->travel("/b");
    vizir->travel("/c");
    vizir->travel("/d", {.replace = true});
    EXPECT_EQ(paths(), (List{"/x", "/b", "/d"}));
    EXPECT_EQ(vizir->position(), 3u);
    EXPECT_EQ(vizir->currentTrip()->path, "/d");
}

TEST_F(VizirTest, AnUnmatchedPathChangesNothing) {
    vizir->travel("/a");
    EXPECT_FALSE(vizir->travel("/a/b/c").has_value());
    EXPECT_EQ(paths(), List{"/a"});
    EXPECT_EQ(vizir->currentTrip()->path, "/a");
    EXPECT_EQ(notified, 1);
}

TEST_F(VizirTest, AHandlerErrorReachesTheCallerAfterTheTripIsRecorded) {
    auto failing = makeVizir();
    failing->route("/boom", [](const Trip&) { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(failing->travel("/boom?x=1"), std::runtime_error);
    ASSERT_TRUE(failing->currentTrip().has_value());
    EXPECT_EQ(failing->currentTrip()->query, "x=1");
    EXPECT_EQ(failing->history().size(), 1u);
}

}  // namespace
}  // namespace kavo::editor
