#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utilities/environment/session_cookie.hpp"
#include "utilities/logging/log_record.hpp"

class QNetworkAccessManager;

namespace kavo::utilities {

class LogPersistence;

struct TelemetrySenderOptions {
    // Base address of the telemetry endpoint (default: the local server); "/api/logs" is appended.
    std::string host;
    std::string environment;
    std::string editorVersion;
    std::chrono::milliseconds flushInterval{5000};
    // Tests drive flushes themselves instead of waiting for the timer.
    bool startTimer = true;
    // A flush starts as soon as this many records wait.
    std::size_t batchSize = 20;
    // Signed out or with a failing endpoint records pile up; beyond these the oldest go.
    std::size_t maxBufferedRecords = 1000;
    std::size_t maxPersistedLines = 2000;
    // A request that hangs longer than this counts as failed and its records return.
    std::chrono::milliseconds requestTimeout{30000};

    // Host, environment and version from the process configuration.
    static TelemetrySenderOptions fromEnvironment();
};

// Streams log records to the telemetry endpoint. Records are buffered, appended to the
// on-disk log, and posted as one JSON batch every flush interval or as soon as batchSize
// wait, but only while a session cookie for the endpoint's origin exists. A successful
// send removes the sent records from the file; what it still holds is read back at the
// next start. Lives on the thread that calls initialize (the UI thread); addLog may be
// called from any thread.
class TelemetrySender {
public:
    using CookieProvider = std::function<std::optional<SessionCookie>()>;

    static TelemetrySender& instance();

    explicit TelemetrySender(
        TelemetrySenderOptions options = TelemetrySenderOptions::fromEnvironment());
    ~TelemetrySender();
    TelemetrySender(const TelemetrySender&) = delete;
    TelemetrySender& operator=(const TelemetrySender&) = delete;

    // Only the first call has an effect. client may be null (a private one is made); it must
    // outlive the sender or be destroyed first, which the sender notices.
    void initialize(QNetworkAccessManager* client, CookieProvider cookieProvider,
                    std::optional<std::string> directory);
    // Same, with a persistence of the caller's choosing.
    void initialize(QNetworkAccessManager* client, CookieProvider cookieProvider,
                    std::unique_ptr<LogPersistence> persistence);

    void addLog(const LogRecord& record);
    void addException(const ErrorInfo& error, std::optional<std::string> stackTrace);

    // Sends what is buffered, when a cookie allows it. Called by the timer.
    void flush();

    bool initialized() const { return initialized_.load(); }
    std::vector<LogRecord> buffer() const { return buffer_; }
    std::size_t bufferedCount() const { return buffer_.size(); }
    std::size_t requestsInFlight() const;
    // Records dropped because a cap was reached.
    std::size_t droppedCount() const { return dropped_; }

    // Record and batch JSON shapes.
    static nlohmann::json recordToJson(const LogRecord& record);
    // A persisted record back; absent (and a console line) when it does not parse.
    static std::optional<LogRecord> recordFromJson(const nlohmann::json& map);
    nlohmann::json buildBatch(const std::vector<LogRecord>& records) const;

private:
    struct Impl;

    void initializeWith(QNetworkAccessManager* client, CookieProvider cookieProvider,
                        std::unique_ptr<LogPersistence> persistence);
    void addLogOnOwnerThread(const LogRecord& record);
    void persist(const LogRecord& record);
    void enforceBufferCap();
    void finishSend(int flushId, bool success);
    std::vector<LogRecord> unsentRecords() const;
    void rewritePersisted();

    TelemetrySenderOptions options_;
    std::atomic<bool> initialized_{false};
    CookieProvider cookieProvider_;
    std::vector<LogRecord> buffer_;
    std::unique_ptr<LogPersistence> persistence_;
    std::size_t dropped_ = 0;
    bool reportedDropping_ = false;
    std::unique_ptr<Impl> impl_;
};

// Level name of the record JSON: "error", "warn", "info" or "debug".
std::string telemetryLevelName(Level level);

}  // namespace kavo::utilities
