// Opening addresses outside the editor: which ones go out, and how a refusal is reported.
#include <gtest/gtest.h>

#include <QUrl>

#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/external_links.hpp"
#include "editor/kavo/kavo_exception.hpp"
#include "utilities/tests/qt_event_loop_support.hpp"

namespace kavo::editor {
namespace {

struct LaunchCase {
    const char* name;
    const char* url;
    bool platformAccepts;
    // Whether the platform is asked at all.
    bool offered;
    bool opens;
};

class OpenUrlTest : public ::testing::TestWithParam<LaunchCase> {
protected:
    void SetUp() override {
        setUrlOpener([this](const QUrl& url) {
            offered.push_back(url.toString().toStdString());
            return GetParam().platformAccepts;
        });
    }
    void TearDown() override { setUrlOpener(nullptr); }
    std::vector<std::string> offered;
};

TEST_P(OpenUrlTest, OnlyWebAndMailAddressesGoOutAndRefusalsAreNotCatastrophic) {
    const auto& c = GetParam();
    if (c.opens) {
        EXPECT_NO_THROW(openUrlNow(c.url));
    } else {
        try {
            openUrlNow(c.url);
            ADD_FAILURE() << "no exception";
        } catch (const KavoException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Could not launch ") + c.url);
            EXPECT_FALSE(ErrorPolicy::isCatastrophic(std::current_exception()));
        }
    }
    EXPECT_EQ(offered.size(), c.offered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenUrlTest,
    ::testing::Values(LaunchCase{"Https", "https://help.example.test/doc", true, true, true},
                      LaunchCase{"HttpUpperCaseScheme", "HTTP://example.test/", true, true, true},
                      LaunchCase{"Mail", "mailto:support@example.test", true, true, true},
                      LaunchCase{"PlatformRefuses", "https://example.test/", false, true, false},
                      LaunchCase{"LocalFile", "file:///etc/passwd", true, false, false},
                      LaunchCase{"Script", "javascript:alert(1)", true, false, false},
                      LaunchCase{"OtherScheme", "ssh://example.test", true, false, false},
                      LaunchCase{"NoScheme", "/downloads", true, false, false},
                      LaunchCase{"WebWithoutHost", "https:///path", true, false, false},
                      LaunchCase{"Empty", "", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchUrlTest, ARefusedAddressReachesThePolicyWithoutTheCatastropheScreen) {
    test_support::ensureCoreApplication();
    int catastrophes = 0;
    std::vector<std::string> passedOn;
    ErrorPolicy policy{ErrorPolicyActions{
        .report = [](std::exception_ptr, const std::string&) { return true; },
        .setCatastrophe = [&](std::exception_ptr) { ++catastrophes; },
        .passOn =
            [&](std::exception_ptr error, const std::string&) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    passedOn.emplace_back(e.what());
                }
            }}};
    installErrorPolicy(&policy);
    setUrlOpener([](const QUrl&) { return false; });
    launchUrl("https://example.test/release-notes");
    EXPECT_TRUE(passedOn.empty());  // not before its delay
    EXPECT_TRUE(test_support::processEventsUntil([&] { return !passedOn.empty(); }));
    EXPECT_EQ(passedOn, std::vector<std::string>{"Could not launch https://example.test/release-notes"});
    EXPECT_EQ(catastrophes, 0);
    setUrlOpener(nullptr);
    installErrorPolicy(nullptr);
}

}  // namespace
}  // namespace kavo::editor
