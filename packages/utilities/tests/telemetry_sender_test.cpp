#include "utilities/telemetry/telemetry_sender.hpp"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "local_http_endpoint.hpp"
#include "qt_event_loop_support.hpp"
#include "utilities/telemetry/log_persistence.hpp"

namespace kavo::utilities {
namespace {

using nlohmann::json;
using test_support::LocalHttpEndpoint;
using test_support::processEventsUntil;

LogRecord makeRecord(const std::string& message, Level level = Level::INFO) {
    LogRecord record;
    record.level = level;
    record.message = message;
    record.loggerName = "Test";
    return record;
}

class TelemetrySenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory_.isValid()); }

    TelemetrySenderOptions options() const {
        TelemetrySenderOptions o;
        o.host = endpoint_.baseUrl();
        o.environment = "development";
        o.editorVersion = "0.9.225";
        o.startTimer = false;  // the test plays the timer by calling flush()
        return o;
    }

    std::unique_ptr<TelemetrySender> makeSender(TelemetrySenderOptions o) {
        auto sender = std::make_unique<TelemetrySender>(std::move(o));
        sender->initialize(
            nullptr, [this] { return cookie_; }, dir());
        return sender;
    }
    std::unique_ptr<TelemetrySender> makeSender() { return makeSender(options()); }

    std::string dir() const { return directory_.path().toStdString() + "/support"; }
    std::string logPath() const { return dir() + "/" + kTelemetryLogFileName; }

    std::vector<std::string> fileLines() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool fileExists() const { return std::ifstream(logPath()).good(); }

    void signIn() { cookie_ = SessionCookie{"_vantor_prod", "abc", endpoint_.baseUrl()}; }

    void waitForReplies(const TelemetrySender& sender) {
        ASSERT_TRUE(processEventsUntil([&] { return sender.requestsInFlight() == 0; }));
    }

    static std::vector<std::string> sentMessages(const LocalHttpEndpoint::Request& request) {
        std::vector<std::string> messages;
        const auto batch = json::parse(request.body);
        for (const auto& log : batch.at("logs")) messages.push_back(log.at("message"));
        return messages;
    }

    QTemporaryDir directory_;
    LocalHttpEndpoint endpoint_;
    std::optional<SessionCookie> cookie_;
};

TEST_F(TelemetrySenderTest, IgnoresRecordsBeforeInitialize) {
    TelemetrySender sender(options());
    sender.addLog(makeRecord("early"));
    sender.addException(ErrorInfo{"StateError", "boom"}, "#0");
    EXPECT_EQ(sender.bufferedCount(), 0u);
    EXPECT_FALSE(fileExists());
}

TEST_F(TelemetrySenderTest, SignedOutRecordsStayInBufferAndFileAndNothingIsSent) {
    auto sender = makeSender();
    for (int i = 0; i < 45; ++i) sender->addLog(makeRecord("m" + std::to_string(i)));
    sender->flush();
    EXPECT_EQ(sender->requestsInFlight(), 0u);
    EXPECT_EQ(sender->bufferedCount(), 45u);
    EXPECT_EQ(fileLines().size(), 45u);
    EXPECT_TRUE(endpoint_.requests().empty());
}

TEST_F(TelemetrySenderTest, TwentiethRecordSendsOneBatchWithCookieAndDeletesFile) {
    signIn();
    auto sender = makeSender();
    for (int i = 0; i < 19; ++i) sender->addLog(makeRecord("m" + std::to_string(i)));
    EXPECT_EQ(sender->requestsInFlight(), 0u) << "19 records wait for the timer";
    sender->addLog(makeRecord("m19"));
    EXPECT_EQ(sender->requestsInFlight(), 1u);
    EXPECT_EQ(sender->bufferedCount(), 0u);
    waitForReplies(*sender);

    ASSERT_EQ(endpoint_.requests().size(), 1u);
    const auto& request = endpoint_.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/logs");
    EXPECT_EQ(request.headers.at("cookie"), "_vantor_prod=abc");
    EXPECT_EQ(request.headers.at("content-type"), "text/plain");
    const auto batch = json::parse(request.body);
    EXPECT_EQ(batch.at("kavoEnvironment"), "development");
    EXPECT_EQ(batch.at("editorVersion"), "0.9.225");
    EXPECT_EQ(batch.at("platform"), "linux");
    EXPECT_TRUE(batch.at("batchTimestamp").get<std::string>().ends_with("Z"));
    const auto messages = sentMessages(request);
    ASSERT_EQ(messages.size(), 20u);
    EXPECT_EQ(messages.front(), "m0");
    EXPECT_EQ(messages.back(), "m19");
    EXPECT_FALSE(fileExists());
}

TEST_F(TelemetrySenderTest, TimerFlushSendsFewerThanABatch) {
    signIn();
    auto sender = makeSender();
    sender->addLog(makeRecord("one"));
    sender->flush();
    waitForReplies(*sender);
    ASSERT_EQ(endpoint_.requests().size(), 1u);
    EXPECT_EQ(sentMessages(endpoint_.requests()[0]), std::vector<std::string>{"one"});
    sender->flush();  // nothing left: no empty batch
    EXPECT_EQ(sender->requestsInFlight(), 0u);
}

TEST_F(TelemetrySenderTest, FailedStatusKeepsFileAndReturnsRecordsBehindNewOnes) {
    signIn();
    auto sender = makeSender();
    endpoint_.queueResponse(500, "overloaded");
    sender->addLog(makeRecord("a"));
    sender->addLog(makeRecord("b"));
    sender->flush();
    sender->addLog(makeRecord("c"));  // arrives while the request is out
    waitForReplies(*sender);

    const auto buffer = sender->buffer();
    ASSERT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer[0].message, "c");
    EXPECT_EQ(buffer[1].message, "a");
    EXPECT_EQ(buffer[2].message, "b");
    EXPECT_EQ(fileLines().size(), 3u);

    endpoint_.queueResponse(204);
    sender->flush();
    waitForReplies(*sender);
    EXPECT_EQ(sender->bufferedCount(), 0u);
    EXPECT_FALSE(fileExists());
}

TEST_F(TelemetrySenderTest, UnreachableEndpointReturnsRecords) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const auto port = closed.serverPort();
    closed.close();
    auto o = options();
    o.host = "http://127.0.0.1:" + std::to_string(port);
    cookie_ = SessionCookie{"_vantor_prod", "abc", o.host};
    auto sender = makeSender(o);
    sender->addLog(makeRecord("kept"));
    sender->flush();
    EXPECT_EQ(sender->requestsInFlight(), 1u);
    waitForReplies(*sender);
    ASSERT_EQ(sender->bufferedCount(), 1u);
    EXPECT_EQ(fileLines().size(), 1u);
}

TEST_F(TelemetrySenderTest, RecordsArrivingDuringASuccessfulSendStayOnDisk) {
    signIn();
    auto sender = makeSender();
    endpoint_.holdResponses(true);
    sender->addLog(makeRecord("sent"));
    sender->flush();
    ASSERT_TRUE(processEventsUntil([&] { return endpoint_.requests().size() == 1; }));
    sender->addLog(makeRecord("late"));
    endpoint_.release();
    waitForReplies(*sender);
    // The file keeps the record that is still unsent instead of being deleted whole.
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0]).at("message"), "late");
}

TEST_F(TelemetrySenderTest, CookieGoesOnlyToItsOwnOrigin) {
    struct Case {
        std::string origin;
        bool sent;
    };
    const std::string base = endpoint_.baseUrl();
    const std::string port = std::to_string(endpoint_.port());
    for (const Case& c :
         {Case{"http://127.0.0.1:1", false}, Case{"https://127.0.0.1:" + port, false},
          Case{"http://localhost:" + port, false}, Case{"", false}, Case{base + "/", true}}) {
        const auto before = endpoint_.requests().size();
        cookie_ = SessionCookie{"_vantor_prod", "abc", c.origin};
        auto o = options();
        TelemetrySender sender(o);
        sender.initialize(
            nullptr, [this] { return cookie_; }, std::nullopt);
        sender.addLog(makeRecord("x"));
        sender.flush();
        waitForReplies(sender);
        EXPECT_EQ(endpoint_.requests().size() - before, c.sent ? 1u : 0u) << c.origin;
        EXPECT_EQ(sender.bufferedCount(), c.sent ? 0u : 1u) << c.origin;
    }
}

TEST_F(TelemetrySenderTest, ThrowingCookieProviderKeepsBuffer) {
    TelemetrySender sender(options());
    sender.initialize(
        nullptr,
        []() -> std::optional<SessionCookie> { throw std::runtime_error("keychain locked"); },
        std::nullopt);
    sender.addLog(makeRecord("x"));
    sender.flush();
    EXPECT_EQ(sender.requestsInFlight(), 0u);
    EXPECT_EQ(sender.bufferedCount(), 1u);
}

TEST_F(TelemetrySenderTest, PersistedRecordsComeBackAfterRestartAndAreSentOnce) {
    {
        auto sender = makeSender();
        sender->addLog(makeRecord("before restart", Level::WARNING));
        sender->addException(ErrorInfo{"StateError", "bad state"}, "#0 main");
    }
    EXPECT_EQ(fileLines().size(), 2u);

    signIn();
    auto sender = makeSender();
    const auto buffer = sender->buffer();
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[0].message, "before restart");
    EXPECT_EQ(buffer[0].level, Level::WARNING);
    EXPECT_EQ(buffer[1].loggerName, "exception");
    EXPECT_EQ(buffer[1].level, Level::SEVERE);
    EXPECT_EQ(fileLines().size(), 2u) << "reloaded records are not written again";

    sender->flush();
    waitForReplies(*sender);
    ASSERT_EQ(endpoint_.requests().size(), 1u);
    const auto logs = json::parse(endpoint_.requests()[0].body).at("logs");
    EXPECT_EQ(logs[0].at("level"), "warn");
    EXPECT_EQ(logs[1].at("level"), "error");
    EXPECT_EQ(logs[1].at("error"), "bad state");
    EXPECT_EQ(logs[1].at("stackTrace"), "#0 main");
    EXPECT_FALSE(fileExists());
}

TEST_F(TelemetrySenderTest, LoadSkipsBadLinesAndMapsLevels) {
    std::filesystem::create_directories(dir());
    {
        std::ofstream out(logPath());
        out << "\n   \n[1,2]\nnot json\n"
            << R"({"message":"no level","timestamp":"2024-05-01T10:20:30.000Z"})"
            << "\n"
            << R"({"message":"chatty","level":"debug","loggerName":"Core"})"
            << "\n"
            << R"({"message":"bad time","timestamp":"yesterday"})"
            << "\n"
            << R"({"message":7})"
            << "\n";
    }
    signIn();
    auto sender = makeSender();
    const auto buffer = sender->buffer();
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[0].level, Level::INFO);
    EXPECT_EQ(buffer[1].level, Level::FINE);
    EXPECT_EQ(buffer[1].loggerName, "Core");

    sender->flush();
    waitForReplies(*sender);
    ASSERT_EQ(endpoint_.requests().size(), 1u);
    const auto logs = json::parse(endpoint_.requests()[0].body).at("logs");
    EXPECT_EQ(logs[0].at("level"), "info");
    EXPECT_EQ(logs[0].at("timestamp"), "2024-05-01T10:20:30.000Z");
    EXPECT_EQ(logs[1].at("level"), "debug");
}

TEST_F(TelemetrySenderTest, AbsentDirectorySendsWithoutPersisting) {
    signIn();
    TelemetrySender sender(options());
    sender.initialize(
        nullptr, [this] { return cookie_; }, std::nullopt);
    sender.addLog(makeRecord("x"));
    sender.flush();
    waitForReplies(sender);
    EXPECT_EQ(endpoint_.requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir()));
}

TEST_F(TelemetrySenderTest, InitializeStartsTheFlushTimerEvenWithoutDirectory) {
    signIn();
    auto o = options();
    o.startTimer = true;
    o.flushInterval = std::chrono::milliseconds(1);
    TelemetrySender sender(o);
    sender.initialize(
        nullptr, [this] { return cookie_; }, std::nullopt);
    sender.addLog(makeRecord("by the timer"));
    ASSERT_TRUE(processEventsUntil([&] { return endpoint_.requests().size() == 1; }));
    waitForReplies(sender);
    EXPECT_EQ(sentMessages(endpoint_.requests()[0]), std::vector<std::string>{"by the timer"});
}

TEST_F(TelemetrySenderTest, BufferAndFileAreCappedDroppingOldest) {
    auto o = options();
    o.maxBufferedRecords = 5;
    o.maxPersistedLines = 8;
    auto sender = makeSender(o);
    for (int i = 0; i < 30; ++i) sender->addLog(makeRecord("m" + std::to_string(i)));
    const auto buffer = sender->buffer();
    ASSERT_EQ(buffer.size(), 5u);
    EXPECT_EQ(buffer.front().message, "m25");
    EXPECT_EQ(buffer.back().message, "m29");
    EXPECT_EQ(sender->droppedCount(), 25u);

    const auto lines = fileLines();
    EXPECT_LE(lines.size(), 8u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(json::parse(lines.back()).at("message"), "m29");

    // After a restart the cap still holds.
    sender.reset();
    auto restarted = makeSender(o);
    EXPECT_EQ(restarted->bufferedCount(), 5u);
    EXPECT_EQ(restarted->buffer().back().message, "m29");
}

TEST_F(TelemetrySenderTest, RecordsFromAnotherThreadArriveOnTheSendersThread) {
    auto sender = makeSender();
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) sender->addLog(makeRecord("from worker"));
    });
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return sender->bufferedCount() == 3; }));
    EXPECT_EQ(fileLines().size(), 3u);
}

TEST(TelemetryRecordTest, LevelNames) {
    struct Case {
        int value;
        const char* name;
    };
    for (const Case& c :
         {Case{1200, "error"}, Case{1000, "error"}, Case{999, "warn"}, Case{900, "warn"},
          Case{800, "info"}, Case{799, "debug"}, Case{0, "debug"}}) {
        EXPECT_EQ(telemetryLevelName(Level{"X", c.value}), c.name) << c.value;
    }
}

TEST(TelemetryRecordTest, OptionalKeysOnlyWhenPresent) {
    LogRecord record = makeRecord("plain");
    const auto plain = TelemetrySender::recordToJson(record);
    EXPECT_FALSE(plain.contains("error"));
    EXPECT_FALSE(plain.contains("stackTrace"));
    EXPECT_EQ(plain.at("loggerName"), "Test");
}

}  // namespace
}  // namespace kavo::utilities
