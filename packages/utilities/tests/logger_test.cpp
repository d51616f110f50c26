#include "utilities/logging/logger.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "utilities/logging/log_dispatch.hpp"
#include "utilities/logging/log_record.hpp"
#include "utilities/logging/log_redaction.hpp"

namespace kavo::api {
// Stands in for a network error type of another package: only its unqualified name matters.
struct SocketException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace kavo::api

namespace kavo::utilities {
namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = LogDispatch::rootLevel();
        id_ = LogDispatch::addListener([this](const LogRecord& r) { records_.push_back(r); });
    }
    void TearDown() override {
        LogDispatch::removeListener(id_);
        LogDispatch::setRootLevel(previous_);
    }
    std::vector<LogRecord> records_;
    LogDispatch::ListenerId id_ = 0;
    Level previous_;
};

TEST_F(LoggerTest, SameNameGivesSameLogger) {
    EXPECT_EQ(&Logger::get("Core"), &Logger::get("Core"));
    EXPECT_NE(&Logger::get("Core"), &Logger::get("CoopClient"));
    EXPECT_EQ(Logger::get("CoopClient").name(), "CoopClient");
}

TEST_F(LoggerTest, RootLevelFiltersRecords) {
    LogDispatch::setRootLevel(Level::WARNING);
    const auto& log = Logger::get("LoggerTest");
    log.info("dropped");
    log.warning("kept");
    log.severe("kept too");
    ASSERT_EQ(records_.size(), 2u);
    EXPECT_EQ(records_[0].message, "kept");
    EXPECT_EQ(records_[0].level, Level::WARNING);
    EXPECT_EQ(records_[0].loggerName, "LoggerTest");
    EXPECT_EQ(records_[1].level, Level::SEVERE);
}

TEST_F(LoggerTest, RecordsCarryErrorTypeAndStack) {
    LogDispatch::setRootLevel(Level::ALL);
    Logger::get("LoggerTest")
        .severe("failed", kavo::api::SocketException("reset by peer"), "#0 main");
    ASSERT_EQ(records_.size(), 1u);
    ASSERT_TRUE(records_[0].error.has_value());
    EXPECT_EQ(records_[0].error->typeName, "SocketException");
    EXPECT_EQ(records_[0].error->description, "reset by peer");
    EXPECT_EQ(records_[0].stackTrace, "#0 main");
}

TEST_F(LoggerTest, ListenerThatLogsDoesNotRecurse) {
    LogDispatch::setRootLevel(Level::ALL);
    int calls = 0;
    const auto id = LogDispatch::addListener([&](const LogRecord&) {
        ++calls;
        Logger::get("Inner").severe("from a listener");
    });
    Logger::get("LoggerTest").info("outer");
    LogDispatch::removeListener(id);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(records_.size(), 1u);
}

TEST(ErrorInfoTest, FromExceptionPointer) {
    const auto info =
        ErrorInfo::fromExceptionPtr(std::make_exception_ptr(std::out_of_range("index 4")));
    EXPECT_EQ(info.typeName, "out_of_range");
    EXPECT_EQ(info.description, "index 4");
    EXPECT_EQ(ErrorInfo::fromExceptionPtr(std::make_exception_ptr(42)).typeName,
              "UnknownException");
}

TEST(LogRedactionTest, RedactUrlDropsSecrets) {
    struct Case {
        const char* url;
        const char* expected;
    };
    for (const Case& c : {
             Case{"https://host.test/s/abc?share=XYZ&q=secret", "https://host.test/s/abc"},
             Case{"wss://user:pw@coop.test:443/file/1#frag", "wss://coop.test:443/file/1"},
             Case{"http://127.0.0.1:80", "http://127.0.0.1:80"},
             Case{"/api/search?text=private", "/api/search"},
         }) {
        EXPECT_EQ(redactUrl(c.url), c.expected) << c.url;
    }
}

TEST(LogRedactionTest, TruncateKeepsShortTextAndCutsLongOnCharacterBoundary) {
    EXPECT_EQ(truncateForLog("short", 10), "short");
    EXPECT_EQ(truncateForLog(std::string(300, 'a'), 5), "aaaaa... (300 bytes)");
    // "é" is two bytes; a cut inside it backs off to the boundary.
    EXPECT_EQ(truncateForLog("a\xC3\xA9"
                             "bc",
                             2),
              "a... (5 bytes)");
}

}  // namespace
}  // namespace kavo::utilities
