#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "local_http_endpoint.hpp"
#include "qt_event_loop_support.hpp"
#include "utilities/logging/configure_logger.hpp"
#include "utilities/logging/error_logger.hpp"
#include "utilities/logging/error_report_limiter.hpp"
#include "utilities/logging/error_reporting_client.hpp"
#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/logging/logger.hpp"
#include "utilities/telemetry/telemetry.hpp"
#include "utilities/telemetry/telemetry_sender.hpp"

namespace kavo::utilities {
namespace {

class RecordingSender : public ErrorReportSender {
public:
    explicit RecordingSender(std::shared_ptr<std::vector<ErrorEvent>> events)
        : events_(std::move(events)) {}
    void send(const ErrorEvent& event) override { events_->push_back(event); }

private:
    std::shared_ptr<std::vector<ErrorEvent>> events_;
};

class RecordingSink : public IdentitySink {
public:
    explicit RecordingSink(std::shared_ptr<std::vector<std::string>> calls)
        : calls_(std::move(calls)) {}
    void applyIdentity(const std::optional<ErrorLogUser>& user) override {
        calls_->push_back("identity " + (user ? user->toString() : std::string("none")));
    }
    void applySessionId(const std::string& id) override { calls_->push_back("session " + id); }

private:
    std::shared_ptr<std::vector<std::string>> calls_;
};

// The error-reporting client started with a recording sender and the real event filter,
// plus a signed-out telemetry sender that keeps what it is given.
class ErrorReportingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ensureCoreApplication();
        ASSERT_TRUE(initializeSentry("release-1", "test", "https://0123@errors.test/42",
                                     std::make_unique<RecordingSender>(events_)));
        TelemetrySenderOptions options;
        options.host = "http://127.0.0.1:1";
        options.startTimer = false;
        sender_ = std::make_unique<TelemetrySender>(options);
        sender_->initialize(
            nullptr, [] { return std::optional<SessionCookie>(); }, std::nullopt);
    }
    void TearDown() override { ErrorReportingClient::instance().close(); }

    LogRouter router(LogRoutingLevels levels) {
        return LogRouter(levels, limiter_, errorLogger_, *sender_,
                         [this](const std::string& line) { console_.push_back(line); });
    }

    static LogRecord record(Level level, std::string message) {
        LogRecord r;
        r.level = level;
        r.message = std::move(message);
        r.loggerName = "Test";
        return r;
    }

    std::shared_ptr<std::vector<ErrorEvent>> events_ = std::make_shared<std::vector<ErrorEvent>>();
    std::vector<std::string> console_;
    ErrorReportLimiter limiter_;
    SentryLogger errorLogger_;
    std::unique_ptr<TelemetrySender> sender_;
};

TEST_F(ErrorReportingTest, NetworkErrorGoesToTelemetryOnlyAndBypassesLimiter) {
    Telemetry telemetry(limiter_, errorLogger_, *sender_);
    EXPECT_TRUE(telemetry.reportException(ErrorInfo{"SocketException", "Connection reset"}, "#0"));
    EXPECT_TRUE(events_->empty());
    EXPECT_EQ(limiter_.total(), 0);
    ASSERT_EQ(sender_->bufferedCount(), 1u);
    EXPECT_EQ(sender_->buffer()[0].loggerName, "exception");
    EXPECT_EQ(sender_->buffer()[0].level, Level::SEVERE);
}

TEST_F(ErrorReportingTest, ReportedExceptionReachesBothUntilLimited) {
    Telemetry telemetry(limiter_, errorLogger_, *sender_);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(telemetry.reportException(std::logic_error("broken")));
    EXPECT_FALSE(telemetry.reportException(std::logic_error("broken")));
    ASSERT_EQ(events_->size(), 5u);
    EXPECT_EQ(sender_->bufferedCount(), 5u);
    const auto& event = events_->front();
    ASSERT_EQ(event.exceptions.size(), 1u);
    EXPECT_EQ(event.exceptions[0].type, "logic_error");
    EXPECT_EQ(event.exceptions[0].value, "broken");
    EXPECT_EQ(event.release, "release-1");
    EXPECT_EQ(event.environment, "test");
    EXPECT_EQ(event.eventId.size(), 32u);
}

TEST_F(ErrorReportingTest, RouterByLevel) {
    // Warning with SENTRY_LEVEL=info: captured as a message, dropped by the filter.
    router({Level::INFO, Level::INFO}).handle(record(Level::WARNING, "careful"));
    EXPECT_TRUE(events_->empty());
    EXPECT_EQ(limiter_.total(), 1);
    EXPECT_EQ(sender_->bufferedCount(), 1u);

    // Below the telemetry level nothing is buffered; the console always prints.
    router({Level::SEVERE, Level::WARNING}).handle(record(Level::INFO, "quiet"));
    EXPECT_EQ(sender_->bufferedCount(), 1u);
    EXPECT_EQ(console_.size(), 2u);

    // SEVERE without a stack trace is a message, not an exception.
    auto severe = record(Level::SEVERE, "failed to save");
    severe.error = ErrorInfo{"StateError", "disk full"};
    router({Level::SEVERE, Level::INFO}).handle(severe);
    ASSERT_EQ(events_->size(), 1u);
    EXPECT_TRUE(events_->back().exceptions.empty());
    EXPECT_EQ(events_->back().message, "failed to save");
    EXPECT_EQ(events_->back().level, ErrorReportLevel::error);

    // With error and stack trace it is an exception.
    severe.stackTrace = "#0 save";
    router({Level::SEVERE, Level::INFO}).handle(severe);
    ASSERT_EQ(events_->size(), 2u);
    EXPECT_EQ(events_->back().exceptions.at(0).type, "StateError");
    EXPECT_EQ(events_->back().exceptions.at(0).stackTrace, "#0 save");
}

TEST_F(ErrorReportingTest, RouterKeysLimiterByErrorDescription) {
    auto r = router({Level::SEVERE, Level::OFF});
    for (int i = 0; i < 7; ++i) {
        auto rec = record(Level::SEVERE, "message " + std::to_string(i));
        rec.error = ErrorInfo{"StateError", "same cause"};
        rec.stackTrace = "#0";
        r.handle(rec);
    }
    EXPECT_EQ(events_->size(), 5u);
}

TEST_F(ErrorReportingTest, RouterSendsNetworkErrorsPastLimiterButFilterDropsThem) {
    auto r = router({Level::SEVERE, Level::OFF});
    auto rec = record(Level::SEVERE, "offline");
    rec.error = ErrorInfo{"HttpException", "Connection failed"};
    rec.stackTrace = "#0";
    r.handle(rec);
    EXPECT_EQ(limiter_.total(), 0);
    EXPECT_TRUE(events_->empty());
}

TEST_F(ErrorReportingTest, NamedLoggerRecordsFlowThroughTheRouter) {
    const Level previous = LogDispatch::rootLevel();
    LogDispatch::setRootLevel(Level::INFO);
    const auto r = std::make_shared<LogRouter>(router({Level::SEVERE, Level::INFO}));
    const auto id = LogDispatch::addListener([r](const LogRecord& record) { r->handle(record); });
    Logger::get("AssetManager").fine("below the root level");
    Logger::get("AssetManager").info("imported");
    Logger::get("AssetManager").severe("upload failed");
    LogDispatch::removeListener(id);
    LogDispatch::setRootLevel(previous);

    EXPECT_EQ(console_.size(), 2u);
    ASSERT_EQ(sender_->bufferedCount(), 2u);
    EXPECT_EQ(sender_->buffer()[0].loggerName, "AssetManager");
    ASSERT_EQ(events_->size(), 1u);
    EXPECT_EQ(events_->front().message, "upload failed");
}

TEST_F(ErrorReportingTest, ConsoleLineFormat) {
    auto r = record(Level::SEVERE, "failed");
    r.error = ErrorInfo{"StateError", "disk full"};
    r.stackTrace = "#0 main";
    const auto line = formatConsoleLine(r);
    EXPECT_TRUE(line.starts_with("SEVERE: ")) << line;
    EXPECT_TRUE(line.ends_with(": failed: disk full: #0 main")) << line;
    // Date, a blank, time with microseconds.
    EXPECT_EQ(line.find(' ', 8), 18u) << line;
    EXPECT_EQ(line.substr(line.find('.', 8), 8).size(), 8u);
    EXPECT_TRUE(formatConsoleLine(record(Level::INFO, "hi")).ends_with(": hi: : ")) << line;
}

TEST_F(ErrorReportingTest, IdentityReachesSinksAndClientScope) {
    auto calls = std::make_shared<std::vector<std::string>>();
    errorLogger_.setUser(ErrorLogUser{"u1"});
    errorLogger_.setSessionId("s1");
    EXPECT_EQ(ErrorReportingClient::instance().userId(), "u1");
    EXPECT_EQ(ErrorReportingClient::instance().tags().at("kavo.session_id"), "s1");

    // A late sink gets both at once, session first.
    errorLogger_.registerIdentitySink(std::make_unique<RecordingSink>(calls));
    EXPECT_EQ(*calls, (std::vector<std::string>{"session s1", "identity ErrorLogUser(u1)"}));

    calls->clear();
    errorLogger_.setUser(ErrorLogUser{"u1"});  // equal: nothing
    errorLogger_.setSessionId("");             // empty: ignored
    errorLogger_.setSessionId("s1");           // same: nothing
    EXPECT_TRUE(calls->empty());
    errorLogger_.setUser(std::nullopt);
    EXPECT_EQ(*calls, std::vector<std::string>{"identity none"});
    EXPECT_EQ(ErrorReportingClient::instance().userId(), std::nullopt);
}

TEST_F(ErrorReportingTest, CrumbsAreAttachedToLaterEvents) {
    Telemetry telemetry(limiter_, errorLogger_, *sender_);
    telemetry.dropCrumb("websocket", "connected", CrumbSeverity::warning, {{"k", "v"}});
    telemetry.reportException(std::runtime_error("later"));
    ASSERT_EQ(events_->size(), 1u);
    ASSERT_EQ(events_->back().breadcrumbs.size(), 1u);
    const auto& crumb = events_->back().breadcrumbs[0];
    EXPECT_EQ(crumb.category, "websocket");
    EXPECT_EQ(crumb.message, "connected");
    EXPECT_EQ(crumb.type, "default");
    EXPECT_EQ(crumb.level, ErrorReportLevel::warning);
    EXPECT_EQ(crumb.data.at("k"), "v");
}

TEST(ErrorEventFilterTest, Table) {
    struct Case {
        const char* name;
        std::optional<ErrorReportLevel> level;
        const char* exceptionType;  // null: no exception entry
        bool disabled;
        bool kept;
    };
    for (const Case& c : {
             Case{"error message", ErrorReportLevel::error, nullptr, false, true},
             Case{"fatal message", ErrorReportLevel::fatal, nullptr, false, true},
             Case{"warning message", ErrorReportLevel::warning, nullptr, false, false},
             Case{"message without level", std::nullopt, nullptr, false, false},
             Case{"exception at info", ErrorReportLevel::info, "StateError", false, true},
             Case{"network exception", ErrorReportLevel::error, "IOException", false, false},
             Case{"subtype name is not network", ErrorReportLevel::error, "MyIOException", false,
                  true},
             Case{"disabled", ErrorReportLevel::fatal, "StateError", true, false},
         }) {
        ErrorEvent event;
        event.level = c.level;
        if (c.exceptionType) event.exceptions.push_back({c.exceptionType, "x", std::nullopt});
        EXPECT_EQ(filterErrorEvent(event, c.disabled).has_value(), c.kept) << c.name;
    }
}

TEST(ErrorReportLevelTest, FromLogLevels) {
    EXPECT_EQ(errorReportLevelOf(Level::INFO), ErrorReportLevel::info);
    EXPECT_EQ(errorReportLevelOf(Level::WARNING), ErrorReportLevel::warning);
    EXPECT_EQ(errorReportLevelOf(Level::SEVERE), ErrorReportLevel::error);
    EXPECT_EQ(errorReportLevelOf(Level::SHOUT), ErrorReportLevel::fatal);
    EXPECT_EQ(errorReportLevelOf(Level::FINE), ErrorReportLevel::debug);
}

TEST(HttpErrorReportSenderTest, EndpointAddressParsing) {
    struct Case {
        const char* address;
        const char* storeUrl;  // empty: unusable
    };
    for (const Case& c : {
             Case{"https://abcdef@errors.test/42", "https://errors.test/api/42/store/"},
             Case{"http://key@127.0.0.1:9000/sub/7", "http://127.0.0.1:9000/sub/api/7/store/"},
             Case{"https://errors.test/42", ""},
             Case{"https://key@errors.test/", ""},
             Case{"ftp://key@errors.test/1", ""},
             Case{"", ""},
         }) {
        HttpErrorReportSender sender(c.address);
        EXPECT_EQ(sender.storeUrl(), c.storeUrl) << c.address;
    }
}

TEST(HttpErrorReportSenderTest, PostsEventWithKeyInAuthHeaderOnly) {
    test_support::LocalHttpEndpoint endpoint;
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string address =
        "http://" + key + "@127.0.0.1:" + std::to_string(endpoint.port()) + "/5";
    HttpErrorReportSender sender(address);
    ASSERT_TRUE(sender.valid());
    ErrorEvent event;
    event.eventId = "e1";
    event.level = ErrorReportLevel::error;
    event.exceptions.push_back({"StateError", "bad", "#0"});
    sender.send(event);
    ASSERT_TRUE(test_support::processEventsUntil([&] { return endpoint.requests().size() == 1; }));
    const auto& request = endpoint.requests()[0];
    EXPECT_EQ(request.path, "/api/5/store/");
    EXPECT_NE(request.headers.at("x-sentry-auth").find("sentry_key=" + key), std::string::npos);
    EXPECT_EQ(request.body.find(key), std::string::npos);
    const auto body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body.at("exception").at("values").at(0).at("type"), "StateError");
    EXPECT_EQ(body.at("level"), "error");
}

TEST(InitializeSentryTest, StaysOffWithoutAnAddress) {
    EXPECT_FALSE(initializeSentry("r", "e", ""));
    EXPECT_FALSE(initializeSentry("r", "e", "not an address"));
    EXPECT_FALSE(ErrorReportingClient::instance().enabled());
}

}  // namespace
}  // namespace kavo::utilities
