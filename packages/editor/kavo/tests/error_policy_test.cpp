// The top-level error policy and the view layer's error hook, as one table of error kinds.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo_exception.hpp"
#include "kavo_api/api/api_exception.hpp"

namespace kavo::editor {
namespace {

struct PolicyRecord {
    int signOuts = 0;
    std::vector<std::string> reported;
    std::vector<std::string> analytics;
    std::vector<std::string> catastrophes;
    std::vector<std::string> passedOn;
};

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "non-exception";
    }
}

ErrorPolicy recordingPolicy(PolicyRecord& record, bool reportGoesOut = true) {
    return ErrorPolicy({
        .signOut = [&record] { ++record.signOuts; },
        .report =
            [&record, reportGoesOut](std::exception_ptr error, const std::string&) {
                record.reported.push_back(describe(error));
                return reportGoesOut;
            },
        .analyticsException = [&record](const std::string& d) { record.analytics.push_back(d); },
        .setCatastrophe = [&record](std::exception_ptr e) { record.catastrophes.push_back(describe(e)); },
        .passOn = [&record](std::exception_ptr e, const std::string&) { record.passedOn.push_back(describe(e)); },
    });
}

struct PolicyCase {
    const char* name;
    std::function<std::exception_ptr()> make;
    int signOuts;
    std::vector<std::string> reported;
    std::vector<std::string> catastrophes;
    std::vector<std::string> passedOn;
};

std::vector<PolicyCase> policyCases() {
    auto wrapped = [](bool catastrophic) {
        return std::make_exception_ptr(KavoException(
            "wrapper", catastrophic, std::make_exception_ptr(std::runtime_error("original"))));
    };
    return {
        {"401", [] { return std::make_exception_ptr(api::ApiException(401, "unauthorized")); }, 1, {}, {}, {}},
        {"401 flagged catastrophic",
         [] { return std::make_exception_ptr(api::ApiException(401, "unauthorized", true)); }, 1, {}, {}, {}},
        {"api 500 not catastrophic",
         [] { return std::make_exception_ptr(api::ApiException(500, "server")); }, 0, {"server"}, {}, {"server"}},
        {"api 500 catastrophic",
         [] { return std::make_exception_ptr(api::ApiException(500, "server", true)); }, 0, {"server"}, {"server"}, {"server"}},
        {"transport", [] { return std::make_exception_ptr(api::HttpException("refused")); }, 0, {}, {}, {}},
        {"socket", [] { return std::make_exception_ptr(api::SocketException("reset")); }, 0, {}, {}, {}},
        {"web socket channel",
         [] { return std::make_exception_ptr(api::WebSocketChannelException("closed")); }, 0, {}, {}, {}},
        {"file",
         [] {
             return std::make_exception_ptr(std::filesystem::filesystem_error(
                 "missing", std::make_error_code(std::errc::no_such_file_or_directory)));
         },
         0, {}, {}, {}},
        {"kavo catastrophic without original",
         [] { return std::make_exception_ptr(KavoException("broken", true)); }, 0, {"broken"}, {"broken"}, {"broken"}},
        {"kavo not catastrophic without original",
         [] { return std::make_exception_ptr(KavoException("minor", false)); }, 0, {"minor"}, {}, {"minor"}},
        // The original is reported; the catastrophe screen and the default handler get the wrapper.
        {"kavo catastrophic wrapping", [wrapped] { return wrapped(true); }, 0, {"original"}, {"wrapper"}, {"wrapper"}},
        {"kavo not catastrophic wrapping", [wrapped] { return wrapped(false); }, 0, {"original"}, {}, {"wrapper"}},
        {"program error", [] { return std::make_exception_ptr(std::logic_error("bug")); }, 0, {"bug"}, {"bug"}, {"bug"}},
        // Not a standard exception: reported and shown, but not passed on.
        {"other thrown value", [] { return std::make_exception_ptr(42); }, 0, {"non-exception"}, {"non-exception"}, {}},
    };
}

TEST(ErrorPolicyTest, TopLevelRulesByKindFlagAndWrappedOriginal) {
    for (const auto& c : policyCases()) {
        PolicyRecord record;
        recordingPolicy(record).handle(c.make(), "trace");
        EXPECT_EQ(record.signOuts, c.signOuts) << c.name;
        EXPECT_EQ(record.reported, c.reported) << c.name;
        EXPECT_EQ(record.catastrophes, c.catastrophes) << c.name;
        EXPECT_EQ(record.passedOn, c.passedOn) << c.name;
        // The analytics event follows every report that went out.
        EXPECT_EQ(record.analytics.size(), c.reported.size()) << c.name;
    }
}

TEST(ErrorPolicyTest, AnalyticsEventDescribesTheReportedError) {
    PolicyRecord record;
    recordingPolicy(record).handle(
        std::make_exception_ptr(KavoException(
            "wrapper", false, std::make_exception_ptr(std::runtime_error("original")))),
        "");
    EXPECT_EQ(record.analytics, std::vector<std::string>{"original"});
}

TEST(ErrorPolicyTest, NoAnalyticsEventWhenTheLimiterHeldTheReportBack) {
    PolicyRecord record;
    recordingPolicy(record, false).handle(std::make_exception_ptr(std::logic_error("bug")), "");
    EXPECT_EQ(record.reported, std::vector<std::string>{"bug"});
    EXPECT_TRUE(record.analytics.empty());
    EXPECT_EQ(record.catastrophes, std::vector<std::string>{"bug"});
}

TEST(ErrorPolicyTest, FrameworkErrorsDropIoThenReportAndHandOnToTheTopLevel) {
    struct FrameworkCase {
        const char* name;
        std::exception_ptr error;
        int signOuts;
        std::vector<std::string> reported;
        std::vector<std::string> catastrophes;
    };
    std::vector<FrameworkCase> cases = {
        {"socket", std::make_exception_ptr(api::SocketException("reset")), 0, {}, {}},
        // Reported by the hook, then the top level signs out without a second report.
        {"401", std::make_exception_ptr(api::ApiException(401, "unauthorized")), 1, {"unauthorized"}, {}},
        // The hook and then the top level each report and show it.
        {"program error", std::make_exception_ptr(std::logic_error("bug")), 0, {"bug", "bug"}, {"bug", "bug"}},
        {"kavo not catastrophic", std::make_exception_ptr(KavoException("minor", false)), 0, {"minor", "minor"}, {}},
    };
    for (const auto& c : cases) {
        PolicyRecord record;
        recordingPolicy(record).handleFrameworkError(c.error, std::nullopt);
        EXPECT_EQ(record.signOuts, c.signOuts) << c.name;
        EXPECT_EQ(record.reported, c.reported) << c.name;
        EXPECT_EQ(record.catastrophes, c.catastrophes) << c.name;
    }
}

TEST(ErrorPolicyTest, AFailingActionDoesNotEscapeThePolicy) {
    ErrorPolicy policy({.report = [](std::exception_ptr, const std::string&) -> bool {
        throw std::runtime_error("telemetry broke");
    }});
    EXPECT_NO_THROW(policy.handle(std::make_exception_ptr(std::logic_error("bug")), ""));
    EXPECT_NO_THROW(policy.handleFrameworkError(std::make_exception_ptr(std::logic_error("bug")), ""));
}

TEST(ErrorPolicyTest, GuardedCallbacksHandTheirErrorsToTheInstalledPolicy) {
    PolicyRecord record;
    ErrorPolicy policy = recordingPolicy(record);
    installErrorPolicy(&policy);
    guarded([] { throw api::ApiException(401, "gone"); });
    guarded([] { throw std::logic_error("bug"); });
    guarded([] {});
    installErrorPolicy(nullptr);
    EXPECT_EQ(record.signOuts, 1);
    EXPECT_EQ(record.catastrophes, std::vector<std::string>{"bug"});
    // Without a policy the error is only printed.
    EXPECT_NO_THROW(guarded([] { throw std::logic_error("printed"); }));
}

}  // namespace
}  // namespace kavo::editor
