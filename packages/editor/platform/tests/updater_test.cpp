// The update check: reading the feed, comparing versions, and what the user is told.
#include <gtest/gtest.h>

#include "editor/platform/updater.hpp"

namespace kavo::editor {
namespace {

constexpr const char* kFeed = R"(<?xml version="1.0"?>
<rss xmlns:k="urn:example:feed"><channel>
  <item><title>old</title><k:version>0.9.100</k:version></item>
  <item><title>new</title><enclosure url="x" k:version="0.10.2"/></item>
  <item><title>mid</title><version>0.9.300</version></item>
</channel></rss>)";

TEST(UpdaterFeed, TheHighestListedVersionWins) {
    EXPECT_EQ(UpdaterNative::latestVersionInFeed(kFeed), "0.10.2");
    EXPECT_EQ(UpdaterNative::latestVersionInFeed("<rss><channel/></rss>"), std::nullopt);
    EXPECT_EQ(UpdaterNative::latestVersionInFeed("not <xml"), std::nullopt);
}

TEST(UpdaterFeed, VersionsCompareAsNumbers) {
    EXPECT_GT(UpdaterNative::compareVersions("0.10.0", "0.9.225"), 0);
    EXPECT_LT(UpdaterNative::compareVersions("0.9.2", "0.9.225"), 0);
    EXPECT_EQ(UpdaterNative::compareVersions("1.0", "1.0.0"), 0);
}

struct CheckCase {
    const char* name;
    const char* environment;
    const char* feedUrl;
    std::optional<std::string> body;
    bool inBackground;
    int fetches;
    std::vector<std::string> told;
};

class UpdaterCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(UpdaterCheck, AsksTheFeedOnlyWhereThereIsOneAndTellsOnlyWhenAsked) {
    const auto& c = GetParam();
    int fetches = 0;
    std::vector<std::string> told;
    UpdaterNative updater({.environment = c.environment,
                           .feedUrl = c.feedUrl,
                           .currentVersion = "0.9.225",
                           .downloadsUrl = "https://example.test/downloads",
                           .fetch =
                               [&](const std::string& url, auto done) {
                                   ++fetches;
                                   EXPECT_EQ(url, c.feedUrl);
                                   done(c.body);
                               },
                           .tell = [&](const std::string& message) { told.push_back(message); }});
    updater.checkUpdates(c.inBackground);
    EXPECT_EQ(fetches, c.fetches);
    EXPECT_EQ(told, c.told);
}

const std::string kNewer = "<rss><item><version>0.9.300</version></item></rss>";
const std::string kSame = "<rss><item><version>0.9.225</version></item></rss>";

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterCheck,
    ::testing::Values(
        CheckCase{"Development", "development", "https://feed.test/a.xml", kNewer, false, 0, {}},
        CheckCase{"NoFeed", "prod", "", kNewer, false, 0, {}},
        CheckCase{"Newer", "prod", "https://feed.test/a.xml", kNewer, false, 1,
                  {"Version 0.9.300 is available (you have 0.9.225). Download it from "
                   "https://example.test/downloads"}},
        CheckCase{"UpToDate", "uat", "https://feed.test/a.xml", kSame, false, 1,
                  {"You have the latest version (0.9.225)."}},
        CheckCase{"Unreadable", "prod", "https://feed.test/a.xml", std::nullopt, false, 1,
                  {"Could not check for updates."}},
        CheckCase{"BackgroundTellsNothing", "prod", "https://feed.test/a.xml", kNewer, true, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavo::editor
